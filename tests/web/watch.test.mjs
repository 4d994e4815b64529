// The page's Watch control: the frames of the search on the canvas as they come, then the trace
// and the same canvas and route as a normal run; End while the frames are shown.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  canvasIndices, closePage, framePainted, frames, offeredRoute, openPage, runEnded, runNative, screenCentre, screenDifference, setting, settled, useSite, waited, waits,
} from './support.mjs';

const loop = readFileSync(join(setting('GRIDRACE_SOURCE'), 'examples', 'loop', 'mapa11.txt'));
const web = useSite();

// Turns Watch on at `rate` frames a second: the page starts a watched run of its track.
async function watchAt(page, rate) {
  await page.$eval('#watch-rate', (e, r) => {
    e.value = String(r);
    e.dispatchEvent(new Event('input'));
  }, rate);
  const runs = await page.$eval('#status', (s) => Number(s.dataset.run || 0));
  await page.click('#watch');
  await page.waitForFunction((n) => Number(document.getElementById('status').dataset.run) > n, {}, runs);
}

test('Watch shows the rounds on the canvas, then traces to the same route and canvas', async () => {
  const want = runNative(loop, ['--headless', '--screenshot', 'screen.png']);
  const watched = runNative(loop, ['--headless', '--watch']);
  const lines = watched.stderr.split('\n').filter(Boolean);
  const page = await openPage(web, '?example=loop');
  await framePainted(page);
  // The speed and the legend of the search's colours show with Watch only.
  const shown = () => page.evaluate(() => ['watch-speed', 'legend-watch'].map((id) => !document.getElementById(id).hidden));
  assert.deepEqual(await shown(), [false, false]);
  await watchAt(page, 30);
  assert.deepEqual(await shown(), [true, true]);
  // Every frame comes with its caption in the status line, the last one before the trace.
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'watching');
  const seen = new Set();
  for (;;) {
    const status = await page.$eval('#status', (s) => [s.dataset.state, s.textContent]);
    if (status[0] !== 'watching') break;
    seen.add(status[1]);
    await new Promise((r) => setTimeout(r, 5));
  }
  assert.ok(seen.size > 1, [...seen].join(' | '));
  assert.ok([...seen].every((s) => lines.some((l) => s === 'Watching the search: ' + l.slice(10))),
            [...seen].join(' | '));
  assert.ok(await frames(page) > lines.length / 2);
  assert.equal(await page.$eval('#status', (s) => s.dataset.state), 'waiting');

  const at = await screenCentre(page);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.waitForSelector('#route-download');
  // While the button is held the program never waits for the pointer.
  const before = await waits(page);
  await page.mouse.up();
  assert.deepEqual(await offeredRoute(page), want.route);
  // Let go, the trace's mark goes: the program sees the release at its next read, up to a frame
  // later, and then waits for the pointer again. Painted, the canvas is the native program's
  // screen.
  await waited(page, before);
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), want.screenshot), null);
  await page.click('#end');
  const ended = await runEnded(page);
  assert.equal(ended.code, 0);
  assert.equal(ended.stderr, watched.stderr);
  await closePage(page);
});

test('End while the frames are shown ends the run at once, without a route file', async () => {
  const page = await openPage(web, '?example=twist');
  await framePainted(page);
  await watchAt(page, 1); // a minute of rounds
  await page.waitForFunction(() => /round 1:/.test(document.getElementById('status').textContent));
  const start = Date.now();
  await page.click('#end');
  const ended = await runEnded(page);
  assert.equal(ended.code, 0);
  assert.equal(ended.stdout, '');
  assert.ok(Date.now() - start < 500, `ended after ${Date.now() - start} ms`);
  assert.equal(await page.$('#route-download'), null);
  await closePage(page);
});
