// Every example in the page, against the native program's results on the same track: the
// canvas once the map is drawn and after the trace, pixel for pixel, against --headless
// --screenshot; the route file, byte for byte; the exit code, standard output and standard error
// of the runs that stop; the check panel against --check.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  canvasIndices, canvasListeners, checkShows, closePage, framePainted, frames, offeredRoute, openPage, runEnded, runNative, screenCentre, screenDifference, setting, settled, useSite,
} from './support.mjs';

const examples = join(setting('GRIDRACE_SOURCE'), 'examples');
const names = readdirSync(examples, { withFileTypes: true })
  .filter((e) => e.isDirectory()).map((e) => e.name).sort();
const web = useSite();

// The native program's screen once the map is drawn (the right button at the first read) and
// after a trace (the left button held until the route is written).
function native(track) {
  const drawn = runNative(track, ['--headless', '--mouse', 'right', '--screenshot', 'screen.png'],
                          { right: '' });
  const traced = runNative(track, ['--headless', '--screenshot', 'screen.png']);
  const check = runNative(track, ['--check']);
  return { drawn, traced, check };
}

test('the page offers every example', async () => {
  const page = await openPage(web, '');
  const offered = await page.$$eval('#example option', (os) => os.map((o) => o.value).filter(Boolean));
  assert.deepEqual(offered, names);
  await closePage(page);
});

// How each example's trace is driven: the mouse, a finger, and the end by the right button
// instead of End, so that every way in is taken by some example.
const ways = { small: 'right button', loop: 'finger' };

for (const name of names) {
  const trackFile = join(examples, name, 'mapa11.txt');
  test(`example ${name}`, async () => {
    const track = readFileSync(trackFile);
    const want = native(track);
    const page = await openPage(web, `?example=${name}`);
    await checkShows(page, want.check.stdout);
    if (want.drawn.route === null) {
      // The program stops before the trace: the screen as it stopped, its message and code.
      const got = await runEnded(page);
      assert.deepEqual(got, { code: want.drawn.code, stdout: want.drawn.stdout, stderr: want.drawn.stderr });
      await settled(page);
      assert.equal(screenDifference(await canvasIndices(page), want.drawn.screenshot), null);
      assert.equal(await offeredRoute(page), null, 'no route file was created');
      assert.deepEqual(await canvasListeners(page), []);
      await closePage(page);
      return;
    }
    await framePainted(page);
    await settled(page);
    assert.equal(screenDifference(await canvasIndices(page), want.drawn.screenshot), null,
                 'the map as drawn');
    assert.deepEqual(await canvasListeners(page),
                     ['blur', 'contextmenu', 'keydown', 'keyup', 'pointercancel', 'pointerdown', 'pointermove', 'pointerup']);

    const at = await screenCentre(page);
    const way = ways[name] || 'mouse';
    if (way === 'finger') {
      await page.touchscreen.touchStart(at.x, at.y);
    } else {
      await page.mouse.move(at.x, at.y);
      await page.mouse.down();
    }
    await page.waitForSelector('#route-download');
    // Held on, the trace goes round again and again: the canvas keeps being painted.
    const painted = await frames(page);
    await framePainted(page, painted + 2);
    if (way === 'finger') await page.touchscreen.touchEnd();
    else await page.mouse.up();
    await settled(page);
    assert.equal(screenDifference(await canvasIndices(page), want.traced.screenshot), null,
                 'the screen after the trace');
    assert.deepEqual(await offeredRoute(page), want.traced.route);

    if (way === 'right button') await page.mouse.click(at.x, at.y, { button: 'right' });
    else await page.click('#end');
    // Standard error as the native program's: empty, or the line that the search gave up.
    assert.deepEqual(await runEnded(page), { code: 0, stdout: '', stderr: want.traced.stderr });
    assert.deepEqual(await offeredRoute(page), want.traced.route);
    assert.deepEqual(await canvasListeners(page), []);
    await closePage(page);
  });
}
