// The site offline: once the service worker has kept it, the page loads and runs a track with
// the server gone.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { closePage, offeredRoute, openPage, runNative, screenCentre, setting, statusIs, useSite } from './support.mjs';

const web = useSite();

test('a second load with the network off runs a track', async () => {
  const loop = readFileSync(join(setting('GRIDRACE_SOURCE'), 'examples', 'loop', 'mapa11.txt'));
  const page = await openPage(web, '?example=loop');
  await statusIs(page, 'waiting');
  const kept = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = await caches.open(names[0]);
    return { names, files: (await cache.keys()).map((r) => new URL(r.url).pathname) };
  });
  assert.equal(kept.names.length, 1);
  assert.match(kept.names[0], /^gridrace-[0-9a-f]{16}$/);
  for (const file of ['/index.html', '/gridrace.wasm', '/page/main.js', '/examples/loop/mapa11.txt', '/manifest.webmanifest']) {
    assert.ok(kept.files.includes(file), file);
  }
  await web.site.close();
  await page.setOfflineMode(true);
  await page.reload();
  await statusIs(page, 'waiting');
  // Nothing else is served: a file that was not kept cannot be had (the failed load that the
  // console reports for it is no error of the page's).
  const errors = page.errors.length;
  assert.equal(await page.evaluate(() => fetch('not-kept').then(() => 'served', () => 'failed')), 'failed');
  await page.waitForFunction(() => true);
  page.errors.splice(errors);
  const at = await screenCentre(page);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.waitForSelector('#route-download');
  await page.mouse.up();
  assert.deepEqual(await offeredRoute(page), runNative(loop, ['--headless']).route);
  await closePage(page);
});
