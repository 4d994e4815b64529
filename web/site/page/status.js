// What the page says: the status line under the map, the notice, the map's accessible name.
import { page } from './state.js';
import { $, trackSize } from './util.js';

const statusLine = $('status');

export function notice(text) {
  $('notice').textContent = text || '';
}

const stateWords = {
  loading: 'loading', waiting: 'waiting for the left button', tracing: 'tracing the route',
  written: 'route written', ended: 'run ended', error: 'nothing loaded', drawing: 'drawing',
  driving: 'driving the car', watching: 'showing the search', racing: 'racing',
};

export const statusState = () => statusLine.dataset.state;

export function describeCanvas() {
  const state = statusState();
  const { rows, cols } = trackSize(page.track.bytes);
  const what = state === 'drawing' ? 'Drawing of a track' : 'Map of the track';
  const size = rows ? `, ${rows} rows by ${cols} columns` : '';
  $('screen').setAttribute('aria-label', `${what}${size}: ${stateWords[state] || state}`);
}

export function setStatus(state, text) {
  statusLine.dataset.state = state;
  if (statusLine.textContent !== text) statusLine.textContent = text;
  const run = page.run;
  $('hint').hidden = state !== 'waiting' || !run || run.pressed;
  if (state !== 'tracing' && state !== 'written') $('moves').textContent = '';
  describeCanvas();
}
