// The gallery of tracks: the examples and the real tracks that the site ships, each as a
// thumbnail in the map's own colours with its name and size; a choice loads the track and runs
// it. The thumbnails are made in the page from the tracks' bytes.
import { colours } from './drawing.js';
import { startRun } from './runs.js';
import { page } from './state.js';
import { notice } from './status.js';
import { setTrack } from './track.js';
import { $, trackLines } from './util.js';

// Each track of the gallery: {name, bytes, example (its name, or '' for a shared track),
// button}.
const cards = [];

// The track drawn one pixel a cell, column by column as the program draws it: a character that
// is not a track character keeps the colour of the cell before it.
function thumbnail(bytes) {
  const lines = trackLines(bytes);
  const rows = Math.min(100, lines.length);
  const cols = Math.min(100, lines.length ? lines[0].length : 0);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, cols);
  canvas.height = Math.max(1, rows);
  canvas.setAttribute('aria-hidden', 'true');
  // At most 96 x 72 CSS pixels; a whole number of them a cell where that is at least one.
  const fitted = Math.min(96 / canvas.width, 72 / canvas.height);
  const shown = fitted >= 1 ? Math.floor(fitted) : fitted;
  canvas.style.width = canvas.width * shown + 'px';
  canvas.style.height = canvas.height * shown + 'px';
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);
  const rgb = Object.fromEntries(Object.entries(colours).map(([ch, hex]) =>
    [ch, [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16))]));
  let colour = [0, 0, 0];
  for (let col = 0; col < cols; col++) {
    for (let row = 0; row < rows; row++) {
      colour = rgb[lines[row][col]] || colour;
      image.data.set([...colour, 255], 4 * (row * canvas.width + col));
    }
  }
  context.putImageData(image, 0, 0);
  return { canvas, rows: lines.length, cols: lines.length ? lines[0].length : 0 };
}

const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

// The card of the track on the canvas is marked as chosen.
export function markChosen() {
  for (const card of cards) {
    card.button.setAttribute('aria-pressed', String(sameBytes(card.bytes, page.track.bytes)));
  }
}

async function choose(card) {
  notice('');
  setTrack(card.bytes, card.example);
  startRun({ focus: true });
}

function addCard(name, bytes, example, from) {
  const { canvas, rows, cols } = thumbnail(bytes);
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'track-card';
  button.dataset.track = name;
  const words = (text, className) => {
    const span = document.createElement('span');
    span.className = className;
    span.textContent = text;
    return span;
  };
  button.append(canvas, words(name, 'track-name'), words(`${rows} × ${cols}`, 'track-size'));
  if (from) button.append(words('from ' + from, 'track-from'));
  const item = document.createElement('li');
  item.append(button);
  const card = { name, bytes, example, button };
  button.addEventListener('click', () => choose(card));
  cards.push(card);
  return item;
}

async function fetchBytes(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(path + ' cannot be loaded');
  return new Uint8Array(await response.arrayBuffer());
}

// Fills the gallery once the page has started its first run.
export async function loadGallery() {
  const shared = await (await fetch('tracks/index.json')).json();
  const entries = [
    ...page.exampleNames.map((name) => ({ name, path: `examples/${encodeURIComponent(name)}/mapa11.txt`, example: name })),
    ...shared.map((t) => ({ name: t.name, path: `tracks/${encodeURIComponent(t.name)}.txt`, example: '', from: t.source })),
  ];
  const loaded = await Promise.all(entries.map((e) => fetchBytes(e.path)));
  const items = entries.map((e, i) => addCard(e.name, loaded[i], e.example, e.from));
  $('gallery').append(...items);
  markChosen();
}
