// Draw mode: the track painted cell by cell on the canvas, in the program's geometry and colours,
// with a pen, lines and rectangles in each brush, undo and redo, a new size that keeps the
// drawing, and the grid and the track check's findings drawn over it.
import { scheduleCheck } from './check.js';
import { clearResults, endRun, startRun } from './runs.js';
import { page } from './state.js';
import { setStatus } from './status.js';
import { trackChanged } from './track.js';
import { $, latin1, textBytes, trackLines } from './util.js';

const screen = $('screen');
const view = $('view');
const overlay = $('grid-lines');
const context = screen.getContext('2d', { alpha: false });

// The palette colours of the track characters, as the program draws them; any other
// character keeps the colour of the cell drawn before it (column by column, top to bottom).
export const colours = { X: '#00aa00', '.': '#0000aa', ':': '#ffff55', C: '#aa5500', S: '#ffffff' };
const MaxSide = 100;
// Steps kept for undo.
const HistoryLimit = 200;
let brush = '.';
let tool = 'pen';
// The check's findings at cells: {row, col, level, text}.
let findings = [];

// The program's geometry: a cell of side 480 div columns, plus one, at a pitch of as much.
const pitchOf = (cols) => Math.floor(480 / cols) + 1;

function paintDrawing() {
  const drawing = page.drawing;
  if (!drawing) return;
  const { grid, rows, cols } = drawing;
  const size = pitchOf(cols) - 1;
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
  paintOverlay();
}

// The grid's lines between the squares and a ring round each cell that the check names, in
// CSS pixels over the part of the map in view, so that they stay thin at every zoom.
export function paintOverlay() {
  const drawing = page.drawing;
  overlay.hidden = !drawing;
  if (!drawing) return;
  const ratio = window.devicePixelRatio || 1;
  const width = view.clientWidth, height = view.clientHeight;
  if (overlay.width !== Math.round(width * ratio) || overlay.height !== Math.round(height * ratio)) {
    overlay.width = Math.round(width * ratio);
    overlay.height = Math.round(height * ratio);
  }
  overlay.style.width = width + 'px';
  overlay.style.height = height + 'px';
  const g = overlay.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  const scale = screen.getBoundingClientRect().width / 640;
  const pitch = pitchOf(drawing.cols);
  const x = (screenX) => screenX * scale - view.scrollLeft;
  const y = (screenY) => screenY * scale - view.scrollTop;
  if (pitch * scale >= 5) {
    g.strokeStyle = 'rgba(128, 128, 128, 0.7)';
    g.lineWidth = 1 / ratio;
    g.beginPath();
    const right = x(drawing.cols * pitch + 1), bottom = y(drawing.rows * pitch + 1);
    for (let c = 0; c <= drawing.cols; c++) {
      const at = Math.round(x(c * pitch + 1) * ratio) / ratio;
      g.moveTo(at, y(1));
      g.lineTo(at, bottom);
    }
    for (let r = 0; r <= drawing.rows; r++) {
      const at = Math.round(y(r * pitch + 1) * ratio) / ratio;
      g.moveTo(x(1), at);
      g.lineTo(right, at);
    }
    g.stroke();
  }
  g.lineWidth = 2;
  for (const f of findings) {
    g.strokeStyle = f.level === 'error' ? '#ff2a2a' : '#ff9f1a';
    const side = Math.max(4, pitch * scale);
    g.strokeRect(x((f.col - 1) * pitch + 1) - 1, y((f.row - 1) * pitch + 1) - 1, side + 2, side + 2);
  }
}

// The findings of a check of the track (its standard output), at their cells and as a list.
export function showFindings(text) {
  const lines = text.split(/\r?\n/).filter((l) => l && !/^[^:]*: (route|shortest): /.test(l));
  findings = [];
  const list = $('draw-findings');
  list.replaceChildren();
  for (const line of lines) {
    const at = /^[^:]*:(\d+):(\d+): (error|warning): (.*)$/.exec(line);
    const item = document.createElement('li');
    if (at) {
      const f = { row: Number(at[1]), col: Number(at[2]), level: at[3], text: at[4] };
      findings.push(f);
      item.className = f.level;
      item.textContent = `Row ${f.row}, column ${f.col}: ${f.level}: ${f.text}`;
    } else {
      item.textContent = line.replace(/^[^:]*: /, '');
    }
    list.append(item);
  }
  paintOverlay();
}

function drawingBytes() {
  return textBytes(page.drawing.grid.map((line) => line.join('')).join('\r\n') + '\r\n');
}

// After a change: the editor, the link, the kept copy and the check follow the drawing.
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

// ---- Undo and redo: the drawing as it was before each change ----

const snapshot = () => ({ grid: page.drawing.grid.map((line) => [...line]), rows: page.drawing.rows, cols: page.drawing.cols });

function restore(shot) {
  const drawing = page.drawing;
  drawing.grid = shot.grid.map((line) => [...line]);
  drawing.rows = shot.rows;
  drawing.cols = shot.cols;
  $('draw-rows').value = shot.rows;
  $('draw-cols').value = shot.cols;
  paintDrawing();
  strokeDone();
}

function showHistory() {
  $('draw-undo').disabled = !page.drawing || page.drawing.history.length === 0;
  $('draw-redo').disabled = !page.drawing || page.drawing.future.length === 0;
}

// Keeps `before` (a snapshot) as the step that undo goes back to.
function remember(before) {
  const drawing = page.drawing;
  drawing.history.push(before);
  if (drawing.history.length > HistoryLimit) drawing.history.shift();
  drawing.future = [];
  showHistory();
}

function undo() {
  const drawing = page.drawing;
  if (!drawing || !drawing.history.length) return;
  drawing.future.push(snapshot());
  restore(drawing.history.pop());
  showHistory();
}

function redo() {
  const drawing = page.drawing;
  if (!drawing || !drawing.future.length) return;
  drawing.history.push(snapshot());
  restore(drawing.future.pop());
  showHistory();
}

// ---- New drawings and sizes ----

const side = (input) => Math.max(3, Math.min(MaxSide, Math.round(Number(input.value)) || 3));

// A new drawing: track inside a wall all round.
function drawNew() {
  const drawing = page.drawing;
  if (drawing.grid) remember(snapshot());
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

// The drawing at the size in the inputs: what was drawn stays where it is (cut off where the
// drawing gets smaller); new cells are track, with a wall along the new edges.
function resize() {
  const drawing = page.drawing;
  const rows = side($('draw-rows'));
  const cols = side($('draw-cols'));
  $('draw-rows').value = rows;
  $('draw-cols').value = cols;
  if (rows === drawing.rows && cols === drawing.cols) return;
  remember(snapshot());
  const old = drawing.grid;
  const edge = (r, c) => r === 0 || c === 0 || r === rows - 1 || c === cols - 1;
  drawing.grid = newGrid(rows, cols, (r, c) =>
    (r < drawing.rows && c < drawing.cols ? old[r][c] : edge(r, c) ? 'X' : '.'));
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

// ---- The tools ----

// The cell under a pointer event, or null off the track; with `clamp`, the nearest cell.
function cellAt(e, clamp = false) {
  const drawing = page.drawing;
  const box = screen.getBoundingClientRect();
  const x = Math.floor((e.clientX - box.left) * 640 / box.width);
  const y = Math.floor((e.clientY - box.top) * 480 / box.height);
  const pitch = pitchOf(drawing.cols);
  let col = Math.ceil(x / pitch);
  let row = Math.ceil(y / pitch);
  if (clamp) {
    col = Math.min(drawing.cols, Math.max(1, col));
    row = Math.min(drawing.rows, Math.max(1, row));
  }
  if (col < 1 || row < 1 || col > drawing.cols || row > drawing.rows) return null;
  return { row, col };
}

// The cells of a shape from `a` to `b`: a line (as straight as cells allow), a rectangle's
// edge, or a whole rectangle.
function shapeCells(kind, a, b) {
  const cells = [];
  if (kind === 'line') {
    let { row, col } = a;
    const dr = Math.abs(b.row - row), dc = Math.abs(b.col - col);
    const sr = Math.sign(b.row - row), sc = Math.sign(b.col - col);
    let error = dc - dr;
    for (;;) {
      cells.push({ row, col });
      if (row === b.row && col === b.col) break;
      const twice = 2 * error;
      if (twice > -dr) {
        error -= dr;
        col += sc;
      }
      if (twice < dc) {
        error += dc;
        row += sr;
      }
    }
    return cells;
  }
  const [top, bottom] = [Math.min(a.row, b.row), Math.max(a.row, b.row)];
  const [left, right] = [Math.min(a.col, b.col), Math.max(a.col, b.col)];
  for (let row = top; row <= bottom; row++) {
    for (let col = left; col <= right; col++) {
      if (kind === 'box' || row === top || row === bottom || col === left || col === right) cells.push({ row, col });
    }
  }
  return cells;
}

function paintCells(cells) {
  const drawing = page.drawing;
  for (const { row, col } of cells) {
    if (drawing.grid[row - 1][col - 1] !== brush) {
      drawing.grid[row - 1][col - 1] = brush;
      drawing.changed = true;
    }
  }
}

// A press on the map begins a stroke: the pen paints where it goes, a shape is shown from where
// the press began to where the pointer is, over the drawing as it was.
function strokeStart(e) {
  const drawing = page.drawing;
  const at = cellAt(e);
  if (!at) return;
  drawing.stroke = { from: at, before: snapshot() };
  strokeMove(e);
}

function strokeMove(e) {
  const drawing = page.drawing;
  const stroke = drawing.stroke;
  if (!stroke) return;
  if (tool === 'pen') {
    const at = cellAt(e);
    if (at) paintCells([at]);
  } else {
    drawing.grid = stroke.before.grid.map((line) => [...line]);
    drawing.changed = false;
    paintCells(shapeCells(tool, stroke.from, cellAt(e, true)));
  }
  paintDrawing();
}

function strokeEnd() {
  const drawing = page.drawing;
  if (!drawing || !drawing.stroke) return;
  const { before } = drawing.stroke;
  drawing.stroke = null;
  if (drawing.changed) {
    drawing.changed = false;
    remember(before);
    strokeDone();
  }
}

async function enterDrawing() {
  await endRun();
  clearResults();
  const drawing = { stop: new AbortController(), changed: false, history: [], future: [], stroke: null };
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
    strokeStart(e);
  }, listen);
  screen.addEventListener('pointermove', (e) => {
    if (e.buttons & 1) strokeMove(e);
  }, listen);
  screen.addEventListener('pointerup', strokeEnd, listen);
  screen.addEventListener('pointercancel', strokeEnd, listen);
  $('draw').setAttribute('aria-pressed', 'true');
  $('draw-controls').hidden = false;
  drawing.keys = $('keys').innerHTML;
  $('keys').textContent = 'Click or drag on the map with the tool and the brush chosen to paint ' +
    'cells; Ctrl+Z undoes, Ctrl+Shift+Z redoes. Run, Draw or Drive runs the drawing.';
  delete screen.dataset.frames;
  if (!drawFromTrack()) drawNew();
  showHistory();
  showFindings($('check').textContent);
  setStatus('drawing', 'Drawing: paint cells with the brush chosen, then Run');
}

export function leaveDrawing() {
  if (!page.drawing) return;
  page.drawing.stop.abort();
  $('keys').innerHTML = page.drawing.keys;
  page.drawing = null;
  $('draw').setAttribute('aria-pressed', 'false');
  $('draw-controls').hidden = true;
  paintOverlay();
}

const choose = (selector, button) => {
  for (const other of document.querySelectorAll(selector)) other.setAttribute('aria-pressed', String(other === button));
};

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
    const before = snapshot();
    if (drawFromTrack()) {
      remember(before);
      strokeDone();
    }
  });
  for (const id of ['draw-rows', 'draw-cols']) {
    $(id).addEventListener('change', () => {
      if (page.drawing) resize();
    });
  }
  for (const button of document.querySelectorAll('#draw-controls [data-char]')) {
    button.addEventListener('click', () => {
      brush = button.dataset.char;
      choose('#draw-controls [data-char]', button);
    });
  }
  for (const button of document.querySelectorAll('#draw-controls [data-tool]')) {
    button.addEventListener('click', () => {
      tool = button.dataset.tool;
      choose('#draw-controls [data-tool]', button);
    });
  }
  $('draw-undo').addEventListener('click', undo);
  $('draw-redo').addEventListener('click', redo);
  // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) anywhere but in a field of text, which has its own.
  document.addEventListener('keydown', (e) => {
    if (!page.drawing || !(e.ctrlKey || e.metaKey) || e.altKey) return;
    if (e.target.closest && e.target.closest('textarea, input, select')) return;
    const key = e.key.toLowerCase();
    if (key === 'z' && !e.shiftKey) undo();
    else if ((key === 'z' && e.shiftKey) || key === 'y') redo();
    else return;
    e.preventDefault();
  });
  view.addEventListener('scroll', paintOverlay);
  view.addEventListener('zoomed', paintOverlay);
  window.addEventListener('resize', paintOverlay);
  // Black, as the screen is before the program draws: every pixel opaque, in palette colour 0.
  // The program's half asks for the same opaque context.
  context.fillStyle = '#000';
  context.fillRect(0, 0, screen.width, screen.height);
}
