// The current track: set from anywhere (an example, a file, the editor, a drawing, a link), and
// what follows each change: the editor, the link, the kept copy, Back, the check.
import { scheduleCheck } from './check.js';
import { showBest } from './drive.js';
import { markChosen } from './gallery.js';
import { page } from './state.js';
import { describeCanvas } from './status.js';
import { forgetUnkept, keep, updateLink } from './storage.js';
import { $, latin1 } from './util.js';

export function setTrack(bytes, example, options = {}) {
  page.track = { bytes, example };
  $('track-text').value = latin1(bytes);
  $('example').value = example;
  trackChanged(options);
  scheduleCheck(0);
}

// After every change of the track: the link, the kept copy, Back.
export function trackChanged(options = {}) {
  updateLink();
  if (options.keep !== false) keep();
  else forgetUnkept();
  const back = page.addressExample || 'twist';
  const revert = $('revert');
  revert.hidden = page.track.example === back;
  revert.textContent = `Back to the example ${back}`;
  describeCanvas();
  markChosen();
  showBest();
}
