// The page's controls: End while the program waits, a track from the file input as its exact
// bytes, a track typed into the editor, and the link that shares it.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  canvasIndices, checkShows, closePage, framePainted, offeredRoute, openPage, runEnded, runNative, runPainted, runsStarted, screenCentre, screenDifference, setting, settled, useSite,
} from './support.mjs';

const small = readFileSync(join(setting('GRIDRACE_SOURCE'), 'examples', 'small', 'mapa11.txt'));
const web = useSite();

// Traces the route with the left button held and returns the route file offered.
async function trace(page) {
  const at = await screenCentre(page);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.waitForSelector('#route-download');
  await page.mouse.up();
  return offeredRoute(page);
}

test('End while the program waits: exit code 0 and an empty route file', async () => {
  const page = await openPage(web, '?example=small');
  await framePainted(page);
  await page.click('#end');
  assert.deepEqual(await runEnded(page), { code: 0, stdout: '', stderr: '' });
  assert.deepEqual(await offeredRoute(page), Buffer.alloc(0));
  await closePage(page);
});

test('a track from the file input is run as its exact bytes', async () => {
  // CR alone ends these lines: every line after the first loses its first character. The
  // editor cannot hold that (it turns every line end into LF), the run must get it as it is.
  const bytes = Buffer.from(small.toString('latin1').replace(/\r\n/g, '\r'), 'latin1');
  const want = runNative(bytes, ['--headless', '--screenshot', 'screen.png']);
  assert.notDeepEqual(want, runNative(small, ['--headless', '--screenshot', 'screen.png']));
  const dir = mkdtempSync(join(tmpdir(), 'gridrace-upload-'));
  const file = join(dir, 'mapa11.txt');
  writeFileSync(file, bytes);
  const page = await openPage(web, '?example=twist');
  await framePainted(page);
  const runs = await runsStarted(page);
  await (await page.$('#track-file')).uploadFile(file);
  // An opened file is run at once.
  await page.waitForFunction((n) => Number(document.getElementById('status').dataset.run) > n, {}, runs);
  assert.equal(await page.$eval('#track-text', (e) => e.value),
               bytes.toString('latin1').replace(/\r/g, '\n'));
  const got = want.route === null ? await runEnded(page) : null;
  if (got) {
    assert.deepEqual(got, { code: want.code, stdout: want.stdout, stderr: want.stderr });
  } else {
    await runPainted(page, runs);
    assert.deepEqual(await trace(page), want.route);
  }
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), want.screenshot), null);
  await closePage(page);
  rmSync(dir, { recursive: true, force: true });
});

test('a track typed into the editor is checked and runs with CR LF line ends, and its link shares it', async () => {
  const want = runNative(small, ['--headless', '--screenshot', 'screen.png']);
  const check = runNative(small, ['--check']);
  const page = await openPage(web, '?example=twist');
  await framePainted(page);
  await page.click('#track-text', { clickCount: 3 });
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Delete');
  await page.type('#track-text', small.toString('latin1').replace(/\r\n/g, '\n'));
  await checkShows(page, check.stdout);
  // Run ends the run in progress (twist, waiting for the mouse) and starts one on the text.
  const runs = await runsStarted(page);
  await page.click('#run');
  await runPainted(page, runs);
  assert.deepEqual(await trace(page), want.route);
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), want.screenshot), null);

  const link = await page.$eval('#share-link', (a) => a.href);
  assert.match(link, /#track=/);
  const shared = await openPage(web, link.slice(web.site.url.length));
  await framePainted(shared);
  assert.equal(await shared.$eval('#track-text', (e) => e.value), small.toString('latin1').replace(/\r\n/g, '\n'));
  assert.deepEqual(await trace(shared), want.route);
  await closePage(shared);
  await closePage(page);
});

test('the shortest route choice runs the program with --shortest', async () => {
  // loop: the search's route has 18 moves, the shortest 14.
  const loop = readFileSync(join(setting('GRIDRACE_SOURCE'), 'examples', 'loop', 'mapa11.txt'));
  const want = runNative(loop, ['--shortest', '--headless', '--screenshot', 'screen.png']);
  assert.notDeepEqual(want.route, runNative(loop, ['--headless']).route);
  const page = await openPage(web, '?example=loop');
  await framePainted(page);
  // Choosing it runs the track again, with the choice.
  const runs = await runsStarted(page);
  await page.click('#shortest');
  await runPainted(page, runs);
  assert.deepEqual(await trace(page), want.route);
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), want.screenshot), null);
  await page.click('#end');
  assert.deepEqual(await runEnded(page), { code: 0, stdout: want.stdout, stderr: want.stderr });
  await closePage(page);
});
