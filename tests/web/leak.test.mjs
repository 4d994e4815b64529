// A run that ends leaves nothing alive: 100 runs traced in one tab, each ended with End, leave
// no instance of the program and its memory behind, and the page's heap grows by little.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  closePage, countInstances, liveInstances, openPage, runEnded, runPainted, runsStarted, screenCentre, statusIs, useSite,
} from './support.mjs';

const web = useSite();

async function heapUsed(page) {
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  const { usedSize } = await session.send('Runtime.getHeapUsage');
  await session.detach();
  return usedSize;
}

test('100 traced runs in one tab leave no instance alive', async () => {
  const page = await openPage(web, '?example=small', countInstances);
  await statusIs(page, 'waiting');
  const at = await screenCentre(page);
  const traceAndEnd = async () => {
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.waitForSelector('#route-download');
    await page.mouse.up();
    await page.click('#end');
    await runEnded(page);
  };
  await traceAndEnd();
  const heapBefore = await heapUsed(page);
  for (let i = 0; i < 100; i++) {
    const runs = await runsStarted(page);
    await page.click('#run');
    await runPainted(page, runs);
    await statusIs(page, 'waiting');
    await traceAndEnd();
  }
  // Every run and every check has ended: none of their instances or memories is left.
  const { made, alive } = await liveInstances(page);
  assert.ok(made > 101, `${made} instances made`);
  assert.equal(alive, 0, `of ${made} instances made`);
  const grown = (await heapUsed(page)) - heapBefore;
  assert.ok(grown < 10 * 1024 * 1024, `the heap grew by ${(grown / 1048576).toFixed(1)} MiB`);
  await closePage(page);
});
