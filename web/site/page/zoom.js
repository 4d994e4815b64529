// Zoom and pan of the map: two buttons and the whole map, a pinch, and a drag that pans while
// zoomed. The canvas keeps the program's 640 x 480 pixels and is shown larger, without
// smoothing; the view round it shows the part panned to.
//
// A tap, a click or a press held still still goes to the program (or the drawing) as before:
// while zoomed, and for every finger (a second one may come and make a pinch), the press is
// held back until it is seen to be a tap (released), a hold (still for a moment) or a pan or a
// pinch (moved), and only a tap or a hold is handed on to the canvas, where it was pressed.
import { $ } from './util.js';

const screen = $('screen');
const view = $('view');

// The largest zoom: a screen pixel 8 CSS pixels wide, so that the squares of a 100-column track
// (4 pixels and a line) are 32 CSS pixels.
const MaxPixel = 8;
// A press that moves less than this, in CSS pixels, is not a pan; one held this long is a hold.
const Slop = 8;
const HoldMs = 180;

let zoom = 1;  // times the map's fitted size

const fitted = () => view.getBoundingClientRect().width / 640;
const maxZoom = () => Math.max(1, MaxPixel / fitted());

export const zoomed = () => zoom > 1;

// Zooms to `to` (clamped) keeping the point (x, y) of the view, in CSS pixels from its corner,
// where it is.
function zoomTo(to, x = view.clientWidth / 2, y = view.clientHeight / 2) {
  const next = Math.min(maxZoom(), Math.max(1, to));
  const ratio = next / zoom;
  const left = (view.scrollLeft + x) * ratio - x;
  const top = (view.scrollTop + y) * ratio - y;
  zoom = next;
  screen.style.width = view.clientWidth * zoom + 'px';
  screen.style.height = view.clientHeight * zoom + 'px';
  view.scrollLeft = left;
  view.scrollTop = top;
  view.classList.toggle('zoomed', zoom > 1);
  screen.dataset.zoom = zoom.toFixed(3);
  $('zoom-in').disabled = zoom >= maxZoom() - 1e-9;
  $('zoom-out').disabled = zoom <= 1;
  $('zoom-fit').disabled = zoom <= 1;
  view.dispatchEvent(new Event('zoomed'));
}

// ---- Presses held back while it is not known what they are ----

const pointers = new Map();  // pointerId -> {x, y, startX, startY, state, timer, event}
let pinch = null;            // {distance, zoom}

// Hands a press on to the canvas as the program or the drawing hears it.
function handOn(type, from, buttons) {
  const event = new PointerEvent(type, {
    bubbles: true, cancelable: true, composed: true, pointerId: from.pointerId,
    pointerType: from.pointerType, isPrimary: from.isPrimary, clientX: from.clientX,
    clientY: from.clientY, button: type === 'pointermove' ? -1 : 0, buttons,
  });
  screen.dispatchEvent(event);
}

function hold(id) {
  const p = pointers.get(id);
  if (!p || p.state !== 'pending') return;
  clearTimeout(p.timer);
  p.state = 'passed';
  handOn('pointerdown', p.down, 1);
}

const gated = (e) => e.pointerType === 'touch' || zoom > 1;

function down(e) {
  if (!e.isTrusted || e.button !== 0 || !gated(e)) return;
  e.stopImmediatePropagation();
  e.preventDefault();
  view.setPointerCapture(e.pointerId);
  screen.focus({ preventScroll: true });
  const others = [...pointers.values()];
  const p = { x: e.clientX, y: e.clientY, startX: e.clientX, startY: e.clientY, state: 'pending', down: e };
  pointers.set(e.pointerId, p);
  if (others.length === 1 && others[0].state !== 'passed') {
    // Two fingers: a pinch, and neither of them a press.
    for (const q of [others[0], p]) {
      clearTimeout(q.timer);
      q.state = 'pinch';
    }
    pinch = { distance: Math.hypot(p.x - others[0].x, p.y - others[0].y) || 1, zoom };
    return;
  }
  if (others.length > 0) {
    p.state = 'ignored';
    return;
  }
  p.timer = setTimeout(() => hold(e.pointerId), HoldMs);
}

function move(e) {
  const p = pointers.get(e.pointerId);
  if (!e.isTrusted || !p) return;
  if (p.state === 'passed') {
    // The canvas has the press: it hears the move as its own, where the pointer is.
    if (e.target !== screen) {
      e.stopImmediatePropagation();
      handOn('pointermove', e, e.buttons);
    }
    return;
  }
  e.stopImmediatePropagation();
  const dx = e.clientX - p.x, dy = e.clientY - p.y;
  p.x = e.clientX;
  p.y = e.clientY;
  if (p.state === 'pinch') {
    const [a, b] = [...pointers.values()];
    if (!a || !b) return;
    const box = view.getBoundingClientRect();
    const distance = Math.hypot(a.x - b.x, a.y - b.y);
    zoomTo(pinch.zoom * distance / pinch.distance, (a.x + b.x) / 2 - box.left, (a.y + b.y) / 2 - box.top);
    return;
  }
  if (p.state === 'pending' && Math.hypot(e.clientX - p.startX, e.clientY - p.startY) >= Slop) {
    clearTimeout(p.timer);
    // Unzoomed, a finger that moves is the press held and moved, as before.
    if (zoom <= 1) {
      hold(e.pointerId);
      return;
    }
    p.state = 'pan';
    view.classList.add('panning');
  }
  if (p.state === 'pan') {
    view.scrollLeft -= dx;
    view.scrollTop -= dy;
  }
}

function up(e) {
  const p = pointers.get(e.pointerId);
  if (!e.isTrusted || !p) return;
  pointers.delete(e.pointerId);
  clearTimeout(p.timer);
  if (p.state === 'passed') {
    if (e.target !== screen) {
      e.stopImmediatePropagation();
      handOn(e.type, e, 0);
    }
    return;
  }
  e.stopImmediatePropagation();
  view.classList.remove('panning');
  if (p.state === 'pending' && e.type === 'pointerup') {
    // A tap: pressed and released where it was pressed.
    handOn('pointerdown', p.down, 1);
    handOn('pointerup', p.down, 0);
  }
  if (pointers.size < 2) pinch = null;
}

export function setUpZoom() {
  const listen = (type, handler) => view.addEventListener(type, handler, { capture: true });
  listen('pointerdown', down);
  listen('pointermove', move);
  listen('pointerup', up);
  listen('pointercancel', up);
  $('zoom-in').addEventListener('click', () => zoomTo(zoom * 2));
  $('zoom-out').addEventListener('click', () => zoomTo(zoom / 2));
  $('zoom-fit').addEventListener('click', () => zoomTo(1));
  // The page fits the view to the window first (its own listener comes before this one).
  window.addEventListener('resize', () => zoomTo(zoom));
}
