// The browser edition's figures, in headless chromium on this machine:
//   node bench/web_bench.mjs [SITE_DIR]      (default build-web/site; npm ci first)
// - first frame: from the start of the navigation to the first picture on the canvas, for
//   `?example=NAME` (median of 10 loads each);
// - waiting: the page's main-thread busy time while the program waits for a click, over 10 s,
//   as a share of one core;
// - held: canvas updates a second while the left button is held (the trace goes round again and
//   again after the route is written), over 3 s;
// - size: gridrace.wasm and gridrace.js, as they are and gzip -9 compressed.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { framePainted, frames, launchBrowser, screenCentre, serve } from '../tests/web/support.mjs';

const site = process.argv[2] || 'build-web/site';
const server = await serve(site);
const browser = await launchBrowser();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function load(name) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => {
        window.firstFrameAt ??= performance.now();
      }).observe(document.getElementById('screen'), { attributeFilter: ['data-frames'] });
    });
  });
  await page.goto(`${server.url}?example=${name}`);
  await framePainted(page);
  return page;
}

for (const name of ['small', 'twist', 'field']) {
  const times = [];
  for (let i = 0; i < 10; i++) {
    const page = await load(name);
    times.push(await page.evaluate(() => window.firstFrameAt));
    await page.close();
  }
  console.log(`first frame, ${name}: median ${median(times).toFixed(0)} ms (min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)})`);
}

const page = await load('twist');
const session = await page.createCDPSession();
await session.send('Performance.enable');
const busy = async () => {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
};
await new Promise((r) => setTimeout(r, 1000));
const before = await busy();
const started = Date.now();
await new Promise((r) => setTimeout(r, 10000));
const share = (await busy() - before) / ((Date.now() - started) / 1000);
console.log(`waiting for a click: main thread busy ${(share * 100).toFixed(3)} % of a core`);

const at = await screenCentre(page);
await page.mouse.move(at.x, at.y);
await page.mouse.down();
await page.waitForSelector('#route-download');
const counted = await frames(page);
const heldFrom = Date.now();
await new Promise((r) => setTimeout(r, 3000));
const rate = (await frames(page) - counted) / ((Date.now() - heldFrom) / 1000);
await page.mouse.up();
console.log(`left button held: ${rate.toFixed(1)} canvas updates a second`);
await page.close();

let raw = 0;
let packed = 0;
for (const file of ['gridrace.wasm', 'gridrace.js']) {
  const bytes = readFileSync(join(site, file));
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
  console.log(`${file}: ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} compressed`);
}
console.log(`together: ${(raw / 1024).toFixed(0)} KiB, ${(packed / 1024).toFixed(0)} KiB compressed`);

await browser.close();
await server.close();
