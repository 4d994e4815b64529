// Draw mode: the track painted cell by cell on the canvas, in the program's geometry and colours.
import { scheduleCheck } from './check.js';
import { clearResults, endRun, startRun } from './runs.js';
import { page } from './state.js';
import { setStatus } from './status.js';
import { trackChanged } from './track.js';
import { $, latin1, textBytes, trackLines } from './util.js';

const screen = $('screen');
const context = screen.getContext('2d', { alpha: false });

// The palette colours of the track characters, as the program draws them; any other
// character keeps the colour of the cell drawn before it (column by column, top to bottom).
export const colours = { X: '#00aa00', '.': '#0000aa', ':': '#ffff55', C: '#aa5500', S: '#ffffff' };
const MaxSide = 100;
let brush = '.';

function paintDrawing() {
  const drawing = page.drawing;
  if (!drawing) return;
  const { grid, rows, cols } = drawing;
  // The program's geometry: a cell of side 480 div columns, plus one, at a pitch of as much.
  const size = Math.floor(480 / cols);
  context.fillStyle = '#000000';
  context.fillRect(0, 0, 640, 480);
  let colour = '#000000';
  for (let col = 1; col <= cols; col++) {
    for (let row = 1; row <= rows; row++) {
      colour = colours[grid[row - 1][col - 1]] || colour;
      context.fillStyle = colour;
      context.fillRect((col - 1) * size + col, (row - 1) * size + row, size + 1, size + 1);
    }
  }
}

function drawingBytes() {
  return textBytes(page.drawing.grid.map((line) => line.join('')).join('\r\n') + '\r\n');
}

// After a stroke: the editor, the link, the kept copy and the check follow the drawing.
function strokeDone() {
  page.track = { bytes: drawingBytes(), example: '' };
  $('track-text').value = latin1(page.track.bytes);
  $('example').value = '';
  trackChanged();
  scheduleCheck(0);
}

function newGrid(rows, cols, cell) {
  return Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (_, c) => cell(r, c)));
}

const side = (input) => Math.max(3, Math.min(MaxSide, Math.round(Number(input.value)) || 3));

// A new drawing: track inside a wall all round.
function drawNew() {
  const drawing = page.drawing;
  const rows = side($('draw-rows'));
  const cols = side($('draw-cols'));
  $('draw-rows').value = rows;
  $('draw-cols').value = cols;
  const edge = (r, c) => r === 0 || c === 0 || r === rows - 1 || c === cols - 1;
  drawing.grid = newGrid(rows, cols, (r, c) => (edge(r, c) ? 'X' : '.'));
  drawing.rows = rows;
  drawing.cols = cols;
  paintDrawing();
  strokeDone();
}

// The current track as a drawing: as many rows as lines, as many columns as the first line
// has, a shorter line filled up with wall, both at most 100.
export function drawFromTrack() {
  const drawing = page.drawing;
  const lines = trackLines(page.track.bytes);
  if (!lines.length || !lines[0].length) return false;
  const rows = Math.min(MaxSide, lines.length);
  const cols = Math.min(MaxSide, lines[0].length);
  drawing.grid = newGrid(rows, cols, (r, c) => lines[r][c] || 'X');
  drawing.rows = rows;
  drawing.cols = cols;
  $('draw-rows').value = rows;
  $('draw-cols').value = cols;
  paintDrawing();
  return true;
}

// The cell under a pointer event, or null off the track.
function cellAt(e) {
  const drawing = page.drawing;
  const box = screen.getBoundingClientRect();
  const x = Math.floor((e.clientX - box.left) * 640 / box.width);
  const y = Math.floor((e.clientY - box.top) * 480 / box.height);
  const pitch = Math.floor(480 / drawing.cols) + 1;
  const col = Math.ceil(x / pitch);
  const row = Math.ceil(y / pitch);
  if (col < 1 || row < 1 || col > drawing.cols || row > drawing.rows) return null;
  return { row, col };
}

function paintAt(e) {
  const drawing = page.drawing;
  const at = cellAt(e);
  if (!at || drawing.grid[at.row - 1][at.col - 1] === brush) return;
  drawing.grid[at.row - 1][at.col - 1] = brush;
  drawing.changed = true;
  paintDrawing();
}

async function enterDrawing() {
  await endRun();
  clearResults();
  const drawing = { stop: new AbortController(), changed: false };
  page.drawing = drawing;
  const listen = { signal: drawing.stop.signal };
  screen.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    try {
      screen.setPointerCapture(e.pointerId);
    } catch (error) {
      // a tap handed on once its pointer was up: nothing to capture
    }
    e.preventDefault();
    paintAt(e);
  }, listen);
  screen.addEventListener('pointermove', (e) => {
    if (e.buttons & 1) paintAt(e);
  }, listen);
  const end = () => {
    if (page.drawing && page.drawing.changed) {
      page.drawing.changed = false;
      strokeDone();
    }
  };
  screen.addEventListener('pointerup', end, listen);
  screen.addEventListener('pointercancel', end, listen);
  $('draw').setAttribute('aria-pressed', 'true');
  $('draw-controls').hidden = false;
  delete screen.dataset.frames;
  if (!drawFromTrack()) drawNew();
  setStatus('drawing', 'Drawing: paint cells with the brush chosen, then Run');
}

export function leaveDrawing() {
  if (!page.drawing) return;
  page.drawing.stop.abort();
  page.drawing = null;
  $('draw').setAttribute('aria-pressed', 'false');
  $('draw-controls').hidden = true;
}

export function setUpDrawing() {
  $('draw').addEventListener('click', () => {
    if (page.drawing) {
      leaveDrawing();
      startRun({ focus: true });
    } else {
      enterDrawing();
    }
  });
  $('draw-new').addEventListener('click', drawNew);
  $('draw-current').addEventListener('click', () => {
    if (drawFromTrack()) strokeDone();
  });
  for (const button of document.querySelectorAll('#draw-controls [data-char]')) {
    button.addEventListener('click', () => {
      brush = button.dataset.char;
      for (const other of document.querySelectorAll('#draw-controls [data-char]')) {
        other.setAttribute('aria-pressed', String(other === button));
      }
    });
  }
  // Black, as the screen is before the program draws: every pixel opaque, in palette colour 0.
  // The program's half asks for the same opaque context.
  context.fillStyle = '#000';
  context.fillRect(0, 0, screen.width, screen.height);
}
