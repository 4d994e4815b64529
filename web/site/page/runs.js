// The runs on the canvas and the modes they run in: a trace (plain, shortest or watched) or a
// drive; the route offered, the results, the status while it runs.
import { driveEnded, driveFinished, driveLine, driveStarts, driveState, raceArguments } from './drive.js';
import { leaveDrawing } from './drawing.js';
import { exitMeaning, instance, outputText, routeFile } from './program.js';
import { LinkLimit, page } from './state.js';
import { notice, setStatus, statusState } from './status.js';
import { unkept } from './storage.js';
import { $, latin1, moveWord, routeMoves } from './util.js';

const screen = $('screen');

export function offerRoute(bytes) {
  if (!bytes) return;
  let link = $('route-download');
  if (!link) {
    link = document.createElement('a');
    link.id = 'route-download';
    link.download = 'vystup.out';
    link.textContent = 'Download vystup.out';
    $('route-offer').append(link);
  }
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.dataset.bytes = String(bytes.length);
  $('route').textContent = bytes.length ? latin1(bytes) : '(empty: no route was traced)';
}

// The route offered no longer is the route file.
export function withdrawRoute() {
  const link = $('route-download');
  if (link) {
    URL.revokeObjectURL(link.href);
    link.remove();
  }
  $('route').textContent = '';
}

export function clearResults() {
  for (const id of ['output', 'stderr', 'exit-code', 'route', 'meaning']) $(id).textContent = '';
  const link = $('route-download');
  if (link) {
    URL.revokeObjectURL(link.href);
    link.remove();
  }
}

export async function endRun() {
  const old = page.run;
  if (!old || old.ended) return;
  old.module.endProgram();
  // A run ends at its next read of the buttons; one that does not come back is left behind.
  await Promise.race([old.done, new Promise((r) => setTimeout(r, 2000))]);
  old.ended = true;
}

// The move counter, at most once a frame.
let movesShown = false;
function showMoves() {
  if (movesShown) return;
  movesShown = true;
  requestAnimationFrame(() => {
    movesShown = false;
    const run = page.run;
    if (run && !run.ended && statusState() === 'tracing') $('moves').textContent = moveWord(run.steps);
  });
}

// A run of the current track in the mode chosen. With `focus` (a run that the user started) the
// map takes the focus, so that its keys work at once.
export async function startRun({ focus = false } = {}) {
  leaveDrawing();
  if (focus) screen.focus({ preventScroll: true });
  await endRun();
  clearResults();
  notice(page.track.bytes.length > LinkLimit || unkept() ? $('notice').textContent : '');
  // The count of pictures painted starts again with the new instance, as does that of its waits.
  delete screen.dataset.frames;
  delete screen.dataset.waits;
  const bytes = page.track.bytes;
  const driving = page.driving;
  const racing = page.racing;
  const args = driving ? ['--drive'] : racing ? raceArguments()
    : $('shortest').checked ? ['--shortest'] : [];
  // Watched, the search shows its rounds on the map first, at the speed chosen.
  if (!driving && !racing && $('watch').checked) args.push('--watch=' + $('watch-rate').value);
  const current = { ended: false, steps: 0, written: false, pressed: false, drive: driving, race: racing,
                    line: [], keys: '', script: '' };
  driveStarts(current);
  const mine = () => page.run === current && !current.ended;
  current.done = new Promise((resolve) => {
    current.module = instance(args, bytes, {
      wait: () => {
        // The program has done all that the input so far asks of it: scripts can tell.
        if (mine()) screen.dataset.waits = String(Number(screen.dataset.waits || 0) + 1);
        const state = statusState();
        if (mine() && (state === 'loading' || state === 'watching') && !current.drive && !current.race) {
          setStatus('waiting', 'Ready: hold the left button, a finger or Space on the map');
        }
      },
      // A drive tells its state on standard error, a line at a time: the status shows it.
      stderrByte: (b) => {
        if (!current.drive && !current.race) return;
        if (b !== 10) {
          current.line.push(b);
          return;
        }
        const line = latin1(Uint8Array.from(current.line));
        current.line = [];
        if (!mine()) return;
        driveLine(current, line);
      },
      // What the drive can do next, for the pad, and its steps so far.
      drive: (state) => {
        if (mine()) driveState(current, state);
      },
      watchFrame: (caption) => {
        if (mine()) setStatus('watching', 'Watching the search: ' + caption);
      },
      read: (buttons) => {
        if (!mine() || current.drive || current.race) return;
        if (buttons !== 0 && !current.pressed) {
          current.pressed = true;
          $('hint').hidden = true;
        }
        if (buttons === 1 && !current.written) {
          current.steps++;
          if (statusState() !== 'tracing') setStatus('tracing', 'Tracing the route back from the finish');
          showMoves();
        }
      },
      routeClosed: (module) => {
        if (!mine()) return;
        const route = routeFile(module);
        offerRoute(route);
        current.written = true;
        // A race goes on after the first person's car has finished: its status says the rest.
        if (current.race) return;
        const moves = moveWord(routeMoves(route || new Uint8Array(0)));
        const what = current.drive ? current.finished || `Finished in ${moves}` : `Route written: ${moves}`;
        setStatus('written', `${what}. The right button, Escape or End ends the run`);
        $('moves').textContent = moves;
        if (current.drive) driveFinished(current);
      },
      exit: (code, out, err, module) => {
        const wasMine = page.run === current;
        current.ended = true;
        // The page keeps the ended run's results, not the run: its instance can go.
        current.module = null;
        resolve();
        if (!wasMine) return;
        driveEnded(current);
        const stdout = outputText(out);
        const stderr = outputText(err);
        const route = module ? routeFile(module) : null;
        $('output').textContent = stdout;
        $('stderr').textContent = stderr;
        $('exit-code').textContent = String(code);
        offerRoute(route);
        const meaning = exitMeaning(code, stdout, stderr, route);
        $('meaning').textContent = meaning.long;
        setStatus('ended', `Ended with exit code ${code}: ${meaning.short}`);
      },
    }, screen);
  });
  page.run = current;
  $('status').dataset.run = String(++page.runs);
  setStatus('loading', 'Starting the program: reading the track and searching');
}

export function setUpRuns() {
  const focused = () => startRun({ focus: true });
  $('run').addEventListener('click', focused);
  $('shortest').addEventListener('change', focused);
  $('watch').addEventListener('change', focused);
  // The speed changes the run in progress too.
  $('watch-rate').addEventListener('input', () => {
    const rate = $('watch-rate').value;
    $('watch-rate-shown').value = rate;
    if (page.run && !page.run.ended && page.run.module) page.run.module.setWatchRate(Number(rate));
  });
  $('end').addEventListener('click', () => {
    if (page.run && !page.run.ended) page.run.module.endProgram();
  });

}
