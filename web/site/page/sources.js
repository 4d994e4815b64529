// Where a track comes from: the examples, a file (opened or dropped), the editor, the address.
import { drawFromTrack, leaveDrawing } from './drawing.js';
import { scheduleCheck } from './check.js';
import { clearResults, endRun, startRun } from './runs.js';
import { page } from './state.js';
import { notice, setStatus } from './status.js';
import { hashParts, kept } from './storage.js';
import { replay, setMode } from './drive.js';
import { setTrack, trackChanged } from './track.js';
import { $, crlf, fromBase64url, latin1, textBytes } from './util.js';

async function fetchExample(name) {
  const response = await fetch('examples/' + encodeURIComponent(name) + '/mapa11.txt');
  if (!response.ok) throw new Error('the example ' + name + ' cannot be loaded');
  return new Uint8Array(await response.arrayBuffer());
}

export async function loadExample(name) {
  setTrack(await fetchExample(name), name);
}

async function openFile(file) {
  notice('');
  setTrack(new Uint8Array(await file.arrayBuffer()), '');
  startRun();
}

// Nothing runs, nothing is loaded: the page says why.
async function refuse(text) {
  leaveDrawing();
  await endRun();
  clearResults();
  page.track = { bytes: new Uint8Array(0), example: '' };
  $('track-text').value = '';
  $('example').value = '';
  $('check').textContent = '';
  trackChanged({ keep: false });
  notice(text);
  setStatus('error', text);
}

// The track that the address names: `#track=` with the track itself, or `?example=NAME`, or
// the track kept from the last visit (see kept), or the example twist. `opening` is true when
// the page opens (a kept track counts then), false when the address changed in an open page.
export async function loadAddress(opening) {
  const params = new URLSearchParams(location.search);
  page.addressExample = params.get('example') || '';
  notice('');
  const hash = hashParts();
  if (hash.track !== undefined) {
    const bytes = fromBase64url(hash.track);
    if (!bytes) {
      await refuse('This link\'s track cannot be read (it is not base64url text): nothing was loaded.');
      return;
    }
    setTrack(bytes, '', { keep: false });
    await startLinked(hash);
    return;
  }
  const { addressExample, exampleNames } = page;
  if (addressExample && !exampleNames.includes(addressExample)) {
    await refuse(`There is no example "${addressExample}". The examples are: ${exampleNames.join(', ')}.`);
    return;
  }
  const last = opening ? kept() : null;
  const fromKept = last && last.track !== undefined ? fromBase64url(last.track) : null;
  if (fromKept) setTrack(fromKept, '');
  else if (last && exampleNames.includes(last.example)) await loadExample(last.example);
  else await loadExample(addressExample || 'twist');
  await startLinked(hash);
}

// The run that the address asks for: in its mode (a race with its drivers and seed), and with
// the drive or the race of its moves replayed.
async function startLinked(hash) {
  const mode = hash.mode === 'drive' || hash.mode === 'race' ? hash.mode : 'trace';
  const text = (value) => {
    try {
      return decodeURIComponent(value);
    } catch (e) {
      return value;
    }
  };
  if (mode === 'race') {
    if (hash.drivers !== undefined) $('race-drivers').value = text(hash.drivers);
    if (hash.seed !== undefined) $('race-seed').value = text(hash.seed);
  }
  setMode(mode);
  let unread = null;
  if (mode !== 'trace' && hash.moves !== undefined) {
    const bytes = fromBase64url(hash.moves);
    unread = bytes ? replay(latin1(bytes), `the link's ${mode}`)
      : 'This link\'s moves cannot be read (they are not base64url text): the track is loaded without them.';
  }
  await startRun();
  if (unread) notice(unread);
}

export function setUpSources() {
  const editor = $('track-text');
  const exampleChoice = $('example');
  editor.addEventListener('input', () => {
    page.track = { bytes: textBytes(crlf(editor.value)), example: '' };
    exampleChoice.value = '';
    trackChanged();
    if (page.drawing) drawFromTrack();
    scheduleCheck(200);
  });
  exampleChoice.addEventListener('change', async () => {
    if (!exampleChoice.value) return;
    notice('');
    await loadExample(exampleChoice.value);
    startRun();
  });
  $('revert').addEventListener('click', async () => {
    notice('');
    await loadExample(page.addressExample || 'twist');
    startRun();
  });
  $('track-file').addEventListener('change', (e) => {
    if (e.target.files.length) openFile(e.target.files[0]);
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
  });
  window.addEventListener('hashchange', () => loadAddress(false));
  window.addEventListener('popstate', () => loadAddress(false));
}

// The examples' names, into the choice.
export async function loadExampleNames() {
  page.exampleNames = await (await fetch('examples/index.json')).json();
  for (const name of page.exampleNames) $('example').append(new Option(name, name));
}
