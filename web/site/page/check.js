// The track check beside the editor: the program with --check on the current track, a moment
// after each change.
import { showBest } from './drive.js';
import { showFindings } from './drawing.js';
import { instance, outputText } from './program.js';
import { page } from './state.js';
import { statusState } from './status.js';
import { $ } from './util.js';

let checkTimer = 0;
let checks = 0;

export function scheduleCheck(delay, deferred = 0) {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(() => {
    // A run that is starting goes first (for two seconds at most): its map is on the screen
    // sooner.
    if (page.run && !page.run.ended && statusState() === 'loading' && deferred < 100) {
      scheduleCheck(20, deferred + 1);
      return;
    }
    const number = ++checks;
    instance(['--check'], page.track.bytes, {
      exit: (code, out) => {
        if (number !== checks) return;
        $('check').textContent = outputText(out);
        if (page.drawing) showFindings($('check').textContent);
        showBest();
      },
    });
  }, delay);
}
