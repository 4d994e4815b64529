// Drive mode: the program with --drive on the canvas, driven with a click, a tap, keys, the
// Undo button and the ghost, to the finish; the canvas and the route file offered are what the
// native program leaves for a script of the same steps.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  canvasIndices, closePage, offeredRoute, openPage, runEnded, runNative, screenDifference, settled, statusIs, useSite,
} from './support.mjs';

// Start (3, 2), finish cells in column 7; squares of 54 pixels. From the start the car moves to
// (2, 3); from there it can only crash; standing, it moves to (3, 4), then (4, 6), then onto the
// finish (5, 7).
const room = Buffer.from(['XXXXXXXXX', 'X.....CXX', 'XS....CXX', 'X.....CXX', 'X.....CXX',
                          'XXXXXXXXX'].map((line) => line + '\r\n').join(''), 'latin1');
const Pitch = 54;
const Ghost = 7;
const web = useSite();

// The middle of a cell's square on the canvas, in page coordinates.
async function cellPoint(page, row, col) {
  const box = await (await page.$('#screen')).boundingBox();
  const x = (col - 1) * Pitch + 1 + Pitch / 2, y = (row - 1) * Pitch + 1 + Pitch / 2;
  return { x: box.x + (x * box.width) / 640, y: box.y + (y * box.height) / 480 };
}

const middle = (row, col) => ((row - 1) * Pitch + 1 + Pitch / 2) * 640 + (col - 1) * Pitch + 1 + Pitch / 2;

// The cells that the exact route (--shortest) reaches, the start left out.
function exactCells() {
  const route = runNative(room, ['--shortest', '--headless']).route.toString('latin1');
  const cells = [];
  let at = { row: 3, col: 2 };
  for (const line of route.split('\r\n').filter((l) => l)) {
    const [vx, vy] = line.split(',').map(Number);
    at = { row: at.row + vx, col: at.col + vy };
    cells.push(at);
  }
  assert.ok(cells.length > 0);
  return cells;
}

async function statusShows(page, text) {
  try {
    await page.waitForFunction((t) => document.getElementById('status').textContent.startsWith(t),
                               { timeout: 10000 }, text);
  } catch (e) {
    const shown = await page.$eval('#status', (s) => s.textContent);
    throw new Error(`the status shows ${JSON.stringify(shown)}, not ${JSON.stringify(text)}`);
  }
}

test('a drive with a click, a tap, keys, Undo and the ghost, to the finish', async () => {
  const want = runNative(room, ['--drive', '--headless', '--moves', 'steps', '--screenshot', 'screen.png'],
                         { steps: '-1,1\ncrash\n1,1\n0,1\n0,-1\n' });
  assert.equal(want.code, 0);
  assert.equal(want.route.toString('latin1'), '-1,1\r\n1,1\r\n1,2\r\n1,1\r\n');
  const page = await openPage(web, '#track=' + room.toString('base64url'));
  await statusIs(page, 'waiting');
  await page.click('#drive');
  assert.equal(await page.$eval('#drive', (b) => b.getAttribute('aria-pressed')), 'true');
  assert.equal(await page.$eval('#drive-controls', (f) => f.hidden), false);
  await statusShows(page, 'Driving: 0 moves, 0 crashes');

  // A click on a cell the car can reach, a tap on the car (the crash), keys on the map.
  const reach = await cellPoint(page, 2, 3);
  await page.mouse.click(reach.x, reach.y);
  await statusShows(page, 'Driving: 1 move, 0 crashes');
  await page.touchscreen.touchStart(reach.x, reach.y);
  await page.touchscreen.touchEnd();
  await statusShows(page, 'Driving: 1 move, 1 crash');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('Digit3');
  await statusShows(page, 'Driving: 2 moves, 1 crash');
  await page.keyboard.press('Numpad6');
  await statusShows(page, 'Driving: 3 moves, 1 crash');
  await page.click('#undo');
  await statusShows(page, 'Driving: 2 moves, 1 crash');

  // The ghost: the exact route's cells get its dot in the middle; off again, every pixel is
  // back.
  await settled(page);
  const before = await canvasIndices(page);
  await page.click('#ghost');
  assert.equal(await page.$eval('#ghost', (b) => b.getAttribute('aria-pressed')), 'true');
  await settled(page);
  const ghost = await canvasIndices(page);
  assert.notEqual(screenDifference(ghost, before), null, 'the ghost shows');
  for (const cell of exactCells()) {
    assert.equal(ghost[middle(cell.row, cell.col)], Ghost, `a ghost dot on ${cell.row}, ${cell.col}`);
  }
  await page.keyboard.press('KeyG');
  await settled(page);
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), before), null, 'the ghost gone');
  assert.equal(await page.$eval('#ghost', (b) => b.getAttribute('aria-pressed')), 'false');

  // On to the finish: the route offered and the canvas as the native drive leaves them.
  await page.keyboard.press('Numpad6');
  await statusShows(page, 'Driving: 3 moves, 1 crash');
  await page.keyboard.press('Numpad4');
  await page.waitForSelector('#route-download');
  const last = /gridrace: (finished in .*)\n$/.exec(want.stderr)[1];
  await statusShows(page, 'F' + last.slice(1));
  assert.deepEqual(await offeredRoute(page), want.route);
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), want.screenshot), null);
  await page.click('#end');
  const ended = await runEnded(page);
  assert.equal(ended.code, 0);
  assert.ok(ended.stderr.endsWith(`gridrace: ${last}\n`), ended.stderr);
  assert.deepEqual(await offeredRoute(page), want.route);

  // Out of Drive mode, the next run traces again.
  await page.click('#drive');
  assert.equal(await page.$eval('#drive-controls', (f) => f.hidden), true);
  await statusIs(page, 'waiting');
  await closePage(page);
});
