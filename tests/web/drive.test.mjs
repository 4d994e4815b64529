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

// A phone held upright, with a touch screen.
const phone = (p) => p.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });

// The keys of the pad's buttons that can be pressed now.
const padKeys = (page) => page.$$eval('#pad button', (bs) => bs.filter((b) => !b.disabled).map((b) => b.dataset.key).sort().join(''));

// The drive of the first test, as a moves script.
const steps = '-1,1\ncrash\n1,1\n0,1\n0,-1\n';

test('on a phone, a drive to the finish with the pad alone; the map has the focus, Details stay closed', async () => {
  const want = runNative(room, ['--drive', '--headless', '--moves', 'steps'], { steps });
  const page = await openPage(web, '#track=' + room.toString('base64url'), phone);
  await statusIs(page, 'waiting');
  assert.equal(await page.$eval('#pad', (p) => p.hidden), true);
  await page.tap('#drive');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.equal(await page.$eval('#legend-drive', (l) => l.hidden), false);
  await statusShows(page, 'Driving: 0 moves, 0 crashes');
  // Standing on the start, only up and right and down and right have an outcome (the others
  // would leave the track's inner columns or keep a component of the velocity 0).
  await page.waitForFunction(() => !document.querySelector('#pad [data-key="9"]').disabled);
  assert.equal(await padKeys(page), '39');
  const sizes = await page.$$eval('#pad button', (bs) => bs.map((b) => [b.getAttribute('aria-label'), b.offsetWidth, b.offsetHeight]));
  assert.ok(sizes.every(([label, w, h]) => label && w >= 48 && h >= 48), JSON.stringify(sizes));
  for (const [key, status] of [['9', '1 move, 0 crashes'], ['5', '1 move, 1 crash'], ['3', '2 moves, 1 crash'], ['6', '3 moves, 1 crash']]) {
    await page.tap(`#pad [data-key="${key}"]`);
    await statusShows(page, 'Driving: ' + status);
  }
  await page.tap('#pad [data-key="4"]');
  await page.waitForSelector('#route-download');
  assert.deepEqual(await offeredRoute(page), want.route);
  assert.equal(await padKeys(page), '');
  // The link carries the drive.
  assert.equal(new URL(await page.$eval('#share-link', (a) => a.href)).hash,
               `#track=${room.toString('base64url')}&mode=drive&moves=${Buffer.from(steps).toString('base64url')}`);
  // Undone after the finish, the route file is empty again and the pad follows; the same move
  // finishes again.
  await page.tap('#undo');
  await statusShows(page, 'Driving: 3 moves, 1 crash');
  assert.equal(await page.$('#route-download'), null);
  assert.ok((await padKeys(page)).includes('4'));
  await page.tap('#pad [data-key="4"]');
  await page.waitForSelector('#route-download');
  assert.deepEqual(await offeredRoute(page), want.route);
  await page.tap('#end');
  const ended = await runEnded(page);
  assert.equal(ended.code, 0);
  assert.equal(await page.$eval('#details', (d) => d.open), false);
  assert.equal(await page.$eval('#route-download', (a) => a.offsetParent !== null), true);
  await closePage(page);
});

// 60 rows of 100 columns, walls round, the start near the middle of the screen: squares of 4
// pixels at a pitch of 5, the panel beside them.
const wide = Buffer.from(Array.from({ length: 60 }, (_, r) => Array.from({ length: 100 }, (_, c) =>
  (r === 0 || c === 0 || r === 59 || c === 99 ? 'X' : r === 47 && c === 63 ? 'S' : c === 98 ? 'C' : '.')).join('') + '\r\n').join(''), 'latin1');

test('on a phone: zoom in to the largest zoom, pan, tap a candidate; the whole map again', async () => {
  const page = await openPage(web, '#track=' + wide.toString('base64url'), phone);
  await statusIs(page, 'waiting');
  await page.tap('#drive');
  await statusShows(page, 'Driving: 0 moves, 0 crashes');
  const fitted = await page.$eval('#screen', (c) => c.getBoundingClientRect().width);
  while (!(await page.$eval('#zoom-in', (b) => b.disabled))) await page.tap('#zoom-in');
  const box = async () => page.$eval('#screen', (c) => {
    const b = c.getBoundingClientRect();
    return { x: b.x, y: b.y, width: b.width, scroll: [c.parentNode.scrollLeft, c.parentNode.scrollTop] };
  });
  const zoomed = await box();
  // A square of 4 screen pixels is 32 CSS pixels at least, and the pixels stay sharp.
  assert.ok(zoomed.width / 640 * 4 >= 32, `a square is ${zoomed.width / 640 * 4} CSS px`);
  assert.match(await page.$eval('#screen', (c) => getComputedStyle(c).imageRendering), /^(pixelated|crisp-edges)$/);

  // A drag pans the map and is no click.
  const view = await (await page.$('#view')).boundingBox();
  const from = { x: view.x + view.width / 2, y: view.y + view.height / 2 };
  await page.touchscreen.touchStart(from.x, from.y);
  await page.touchscreen.touchMove(from.x + 30, from.y + 20);
  await page.touchscreen.touchMove(from.x + 60, from.y + 30);
  await page.touchscreen.touchEnd();
  const panned = await box();
  assert.deepEqual([zoomed.scroll[0] - panned.scroll[0], zoomed.scroll[1] - panned.scroll[1]], [60, 30]);
  assert.match(await page.$eval('#status', (s) => s.textContent), /^Driving: 0 moves, 0 crashes/);

  // A tap on the candidate up and right of the car, (47, 65), in the middle of its square.
  const scale = panned.width / 640;
  const x = panned.x + (64 * 5 + 1 + 2) * scale, y = panned.y + (46 * 5 + 1 + 2) * scale;
  assert.ok(x > view.x && x < view.x + view.width && y > view.y && y < view.y + view.height);
  await page.touchscreen.tap(x, y);
  await statusShows(page, 'Driving: 1 move, 0 crashes');

  await page.tap('#zoom-fit');
  assert.equal(await page.$eval('#screen', (c) => c.getBoundingClientRect().width), fitted);
  assert.equal(await page.$eval('#zoom-out', (b) => b.disabled), true);

  // Two fingers spread apart: a pinch zooms in, and neither finger is a tap.
  const session = await page.createCDPSession();
  const touch = (type, spread) => session.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [{ x: from.x - spread, y: from.y, id: 1 }, { x: from.x + spread, y: from.y, id: 2 }],
  });
  await touch('touchStart', 20);
  for (const spread of [40, 60, 80]) await touch('touchMove', spread);
  await touch('touchEnd', 0);
  await session.detach();
  const pinched = await page.$eval('#screen', (c) => c.getBoundingClientRect().width);
  assert.ok(pinched > 3.5 * fitted && pinched < 4.5 * fitted, `${pinched} px wide after the pinch, ${fitted} before`);
  assert.match(await page.$eval('#status', (s) => s.textContent), /^Driving: 1 move, 0 crashes/);
  await page.tap('#end');
  await runEnded(page);
  await closePage(page);
});

test('a drive link is replayed step by step and kept as the best drive across a reload; bad moves are said plainly', async () => {
  const want = runNative(room, ['--drive', '--headless', '--moves', 'steps'], { steps });
  const exact = /the exact route takes (\d+)/.exec(want.stderr)[1];
  const link = (moves) => `#track=${room.toString('base64url')}&mode=drive&moves=${moves}`;
  const page = await openPage(web, link(Buffer.from(steps).toString('base64url')));
  assert.equal(await page.$eval('#drive', (b) => b.getAttribute('aria-pressed')), 'true');
  await page.waitForFunction(() => /^Replaying the link's drive: step 3 of 5/.test(document.getElementById('notice').textContent));
  await page.waitForSelector('#route-download');
  assert.deepEqual(await offeredRoute(page), want.route);
  await page.waitForFunction(() => /^The link's drive is replayed/.test(document.getElementById('notice').textContent));
  const best = `Your best: 4 moves, 1 crash · exact: ${exact}`;
  assert.equal(await page.$eval('#best', (p) => p.textContent), best);
  // Kept by the track's bytes: there after a reload, and for the same track opened otherwise.
  await page.goto(web.site.url + '#track=' + room.toString('base64url'));
  await statusIs(page, 'waiting');
  await page.click('#drive');
  assert.equal(await page.$eval('#best', (p) => p.textContent), best);
  assert.equal(await page.$eval('#best-replay', (b) => b.hidden), false);
  await closePage(page);

  const bad = [
    [Buffer.from('1,1\n2,0\n').toString('base64url'), /^Line 2 of the link's drive is not a step/],
    ['ab$c', /^This link's moves cannot be read/],
    [Buffer.from('1,0\n').toString('base64url'), /^Step 1 of the link's drive has no outcome there/],
  ];
  for (const [moves, said] of bad) {
    const other = await openPage(web, link(moves));
    await statusShows(other, 'Driving: 0 moves, 0 crashes');
    await other.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.match(await other.$eval('#notice', (n) => n.textContent), said);
    await closePage(other);
  }
});
