// Drive and Race modes: the same program with --drive, or with --race DRIVERS --seed N. The pad
// and the buttons press its keys; a drive or a race of a link (or the best drive kept) is
// replayed by pressing the keys of its steps one by one, each at a person's turn; the best
// finished drive on each track is kept.
import { leaveDrawing } from './drawing.js';
import { startRun, withdrawRoute } from './runs.js';
import { page } from './state.js';
import { notice, setStatus } from './status.js';
import { bestDrive, keepBest, updateLink } from './storage.js';
import { $, moveWord } from './util.js';

const screen = $('screen');

// How long each step of a replay shows before the next.
const ReplayStepMs = 250;

// The keypad key of each step of a moves script: the digits as they lie from 5, 5 the crash,
// Backspace (8) the undo.
const StepKeys = { '-1,-1': '7', '-1,0': '8', '-1,1': '9', '0,-1': '4', '0,1': '6', '1,-1': '1', '1,0': '2', '1,1': '3', crash: '5', undo: '\b' };

// The lines of a moves script as keys; {error: line number} at the first line that is no step.
export function stepKeys(script) {
  const lines = script.split(/\r?\n/);
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  const keys = [];
  for (let i = 0; i < lines.length; i++) {
    const key = StepKeys[lines[i].trim()];
    if (key === undefined) return { error: i + 1 };
    keys.push(key);
  }
  return { keys };
}

// What the map's keys do, told under it: the trace's, or in Drive mode the drive's.
const traceKeys = $('keys').innerHTML;
const driveKeys = 'Click or tap a cell marked light cyan to move there, a black crash mark or ' +
  'the car to crash, or use the pad; with the map focused (Tab), the keypad\'s digits ' +
  'accelerate as they lie from 5, Backspace or <kbd>u</kbd> undoes, <kbd>g</kbd> shows the ' +
  'exact route, <kbd>r</kbd> drives again from the start; the right button, Escape or End ends ' +
  'the run.';

// The pad's buttons: those of the keys in `keys` can be pressed, the others have no outcome.
function showPad(keys) {
  for (const button of $('pad').querySelectorAll('button')) {
    button.disabled = !keys.includes(button.dataset.key);
  }
}

const raceKeys = 'At your car\'s turn, click or tap a cell marked light cyan to move there, a ' +
  'black crash mark or the car to crash, or use the pad or the keypad\'s digits (the map ' +
  'focused); the computers\' steps show one by one; the right button, Escape or End ends the ' +
  'race.';

// The mode of the runs: 'trace' (a plain, shortest or watched run), 'drive' or 'race'.
export function setMode(mode) {
  page.driving = mode === 'drive';
  page.racing = mode === 'race';
  const on = mode !== 'trace';
  $('pad').hidden = !on;
  $('keys').innerHTML = mode === 'drive' ? driveKeys : mode === 'race' ? raceKeys : traceKeys;
  $('drive').setAttribute('aria-pressed', String(page.driving));
  $('race').setAttribute('aria-pressed', String(page.racing));
  $('drive-controls').hidden = !page.driving;
  $('race-controls').hidden = !page.racing;
  $('shortest').disabled = on;
  $('watch').disabled = on;
  $('ghost').setAttribute('aria-pressed', 'false');
  showLegend();
  updateLink();
  showBest();
}


// The race's drivers and seed as the fields have them, for the program's command line (which
// refuses what it cannot use, and says why).
export const raceDrivers = () => $('race-drivers').value.replace(/\s+/g, '');
export const raceSeed = () => $('race-seed').value.trim() || '1';
export const raceArguments = () => ['--race', raceDrivers(), '--seed', raceSeed()];

// The legends of the marks of the mode chosen, beside the map's colours; the speed with Watch.
export function showLegend() {
  const watching = !page.driving && !page.racing && $('watch').checked;
  $('legend-drive').hidden = !page.driving;
  $('legend-race').hidden = !page.racing;
  $('legend-watch').hidden = !watching;
  $('watch-speed').hidden = !watching;
}

const driveRunning = () => page.run && !page.run.ended && (page.run.drive || page.run.race);

// The key `code` to the drive in progress; the map keeps the focus for the keys after it.
export function pressKey(code) {
  if (driveRunning() && page.run.module) page.run.module.pressKey(code);
  screen.focus({ preventScroll: true });
}

function toggleGhost() {
  const ghost = $('ghost');
  ghost.setAttribute('aria-pressed', String(ghost.getAttribute('aria-pressed') !== 'true'));
}

// ---- What the run tells (runs.js hands it on) ----

// A drive about to start: nothing can be pressed until it says what.
export function driveStarts(current) {
  $('ghost').setAttribute('aria-pressed', 'false');
  showPad('');
  if (current.drive || current.race) current.replay = page.replay;
  page.replay = null;
  $('race-standings').replaceChildren();
}

// A line of the drive's standard error.
export function driveLine(current, line) {
  const driven = /^gridrace: driving: (.*)$/.exec(line);
  const finished = /^gridrace: (finished in (\d+) moves? \((\d+) crash(?:es)?\); the exact route takes (\d+|\?))$/.exec(line);
  if (driven) {
    // Undone after the finish, or driven again: the route file is empty again.
    if (current.written) {
      current.written = false;
      current.finished = null;
      withdrawRoute();
    }
    setStatus('driving', `Driving: ${driven[1]}`);
  } else if (finished) {
    current.finished = 'F' + finished[1].slice(1);
    current.result = { moves: Number(finished[2]), crashes: Number(finished[3]), exact: Number(finished[4]) || null };
  } else if (current.race && /^gridrace: (car \d+ \(\w+\) to move)$/.test(line)) {
    setStatus('racing', 'Race: ' + line.slice('gridrace: '.length));
  } else if (current.race && /^gridrace: race over: /.test(line)) {
    const over = line.slice('gridrace: race over: '.length);
    setStatus('racing', `Race over: ${over}. The right button, Escape or End ends the run`);
  } else if (current.race && /^gridrace: (place \d+|did not finish): /.test(line)) {
    const item = document.createElement('li');
    item.textContent = line.slice('gridrace: '.length);
    $('race-standings').append(item);
    // The standings come when the race is over, whether or not its last turn was told.
    if (!/^Race over/.test($('status').textContent)) {
      setStatus('racing', `Race over: ${item.textContent}. The right button, Escape or End ends the run`);
    }
  } else if (/^gridrace: no exact route/.test(line)) {
    $('ghost').setAttribute('aria-pressed', 'false');
    notice('No exact route to show: the finish cannot be reached.');
  }
}

// The drive's state: what can be pressed and the steps so far.
export function driveState(current, state) {
  current.keys = state.keys;
  current.script = state.steps;
  showPad(state.keys);
  updateLink();
  // In a race a replay's next step waits for a person's turn; once the last has been taken, the
  // replay is over.
  const r = current.replay;
  if (r && (!state.waiting || r.next >= r.keys.length)) replayNext(current);
}

// The finish: the best drive on this track may be this one.
export function driveFinished(current) {
  if (!current.result) return;
  keepBest(page.track.bytes, { ...current.result, steps: current.script });
  showBest();
}

export function driveEnded() {
  showPad('');
}

// ---- Replays: the keys of the steps, one at a time, each once the last has been taken ----

// Replays the steps of `script` (a moves script) in the next drive on the current track; `what`
// names them for the notices ("the link's drive"). Returns null, or why they cannot be replayed.
export function replay(script, what) {
  const read = stepKeys(script);
  if (read.error) {
    return `Line ${read.error} of ${what} is not a step (dvx,dvy with each -1, 0 or 1, or crash): it is not replayed.`;
  }
  page.replay = { keys: read.keys, next: 0, what, timer: 0 };
  return null;
}

function replayNext(current) {
  const r = current.replay;
  clearTimeout(r.timer);
  if (r.next >= r.keys.length) {
    finishReplay(current);
    return;
  }
  notice(`Replaying ${r.what}: step ${r.next + 1} of ${r.keys.length}.`);
  r.timer = setTimeout(() => {
    if (current.ended || page.run !== current) return;
    const key = r.keys[r.next];
    const possible = key === '\b' ? current.script !== '' : current.keys.includes(key);
    if (!possible) {
      current.replay = null;
      notice(`Step ${r.next + 1} of ${r.what} has no outcome there (the track is not the one it was driven on?): the replay stops before it.`);
      return;
    }
    r.next++;
    current.module.pressKey(key.charCodeAt(0));
  }, r.next === 0 ? 0 : ReplayStepMs);
}

const what = (r) => r.what[0].toUpperCase() + r.what.slice(1);

function finishReplay(current) {
  const r = current.replay;
  current.replay = null;
  notice(current.race ? `${what(r)} is replayed.`
    : `${what(r)} is replayed: drive on from here, or Run to drive it again from the start.`);
}

// ---- The best drive on this track ----

// "Your best: 31 moves · exact: 29", with the exact route's length from the check when no drive
// has said it yet.
export function showBest() {
  const line = $('best');
  const best = bestDrive(page.track.bytes);
  const exact = best?.exact ?? /shortest possible (\d+)/.exec($('check').textContent)?.[1];
  const parts = [];
  if (best) parts.push(`your best: ${moveWord(best.moves)}` + (best.crashes ? `, ${best.crashes} crash${best.crashes === 1 ? '' : 'es'}` : ''));
  if (exact !== undefined && exact !== null) parts.push(`exact: ${exact}`);
  const text = parts.join(' · ');
  line.textContent = text ? text[0].toUpperCase() + text.slice(1) : '';
  $('best-replay').hidden = !best;
}

export function setUpDrive() {
  $('watch').addEventListener('change', showLegend);
  $('drive').addEventListener('click', () => {
    leaveDrawing();
    setMode(page.driving ? 'trace' : 'drive');
    startRun({ focus: true });
  });
  $('race').addEventListener('click', () => {
    leaveDrawing();
    setMode(page.racing ? 'trace' : 'race');
    startRun({ focus: true });
  });
  for (const id of ['race-drivers', 'race-seed']) {
    $(id).addEventListener('change', () => {
      updateLink();
      if (page.racing) startRun();
    });
  }
  $('undo').addEventListener('click', () => pressKey(8));
  for (const button of $('pad').querySelectorAll('button')) {
    button.addEventListener('click', () => pressKey(button.dataset.key.charCodeAt(0)));
  }
  // The ghost's button follows g typed on the map too. (Heard on the document: the canvas
  // carries the program's listeners only, and none once it has ended.)
  document.addEventListener('keydown', (e) => {
    if (e.target === screen && driveRunning() && (e.key === 'g' || e.key === 'G') &&
        !e.ctrlKey && !e.altKey && !e.metaKey) {
      toggleGhost();
    }
  });
  $('ghost').addEventListener('click', () => {
    if (driveRunning()) toggleGhost();
    pressKey('g'.charCodeAt(0));
  });
  $('best-replay').addEventListener('click', async () => {
    const best = bestDrive(page.track.bytes);
    if (best && !replay(best.steps, 'your best drive')) startRun({ focus: true });
  });
}
