// The browser edition's figures, in headless chromium on this machine:
//   node bench/web_bench.mjs [SITE_DIR]      (default build-web/site; npm ci first)
// - first frame: from the start of the navigation to the first picture on the canvas, for
//   `?example=NAME` (median of 10 loads each);
// - waiting: the page's main-thread busy time while the program waits for a click, over 10 s,
//   as a share of one core;
// - held: canvas updates a second while the left button is held (the trace goes round again and
//   again after the route is written), over 3 s;
// - traced runs: the renderer's memory (the proportional set size of chromium's renderer
//   processes, after a garbage collection) after one traced run and after 100 more in the same
//   tab, each run traced with the left button held and ended with End;
// - check: the check panel's update after an edit of `field` and `pen` (100 x 100; pen has no
//   route, so the exact search reaches every state it can), from the end of the editor's pause
//   of 200 ms to the new text in the panel (median of 20 edits each);
// - size: gridrace.wasm and gridrace.js, as they are and gzip -9 compressed.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  framePainted, frames, launchBrowser, runEnded, runPainted, runsStarted, screenCentre, serve, statusIs,
} from '../tests/web/support.mjs';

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

// The renderer processes of the browser, as the proportional set size from /proc, in MiB.
function rendererMemory() {
  const table = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,args='], { encoding: 'utf8' })
    .trim().split('\n').map((line) => line.trim().split(/\s+/));
  const mine = new Set([browser.process().pid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, ppid] of table) {
      if (mine.has(Number(ppid)) && !mine.has(Number(pid))) {
        mine.add(Number(pid));
        grew = true;
      }
    }
  }
  let kib = 0;
  for (const [pid, , ...args] of table) {
    if (!mine.has(Number(pid)) || !args.includes('--type=renderer')) continue;
    try {
      kib += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
    } catch (e) {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

{
  const tab = await browser.newPage();
  await tab.goto(`${server.url}?example=small`);
  await statusIs(tab, 'waiting');
  const centre = await screenCentre(tab);
  const traced = async () => {
    await tab.mouse.move(centre.x, centre.y);
    await tab.mouse.down();
    await tab.waitForSelector('#route-download');
    await tab.mouse.up();
    await tab.click('#end');
    await runEnded(tab);
  };
  const collected = async () => {
    const cdp = await tab.createCDPSession();
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.detach();
    await new Promise((r) => setTimeout(r, 500));
    return rendererMemory();
  };
  await traced();
  const first = await collected();
  for (let i = 0; i < 100; i++) {
    const count = await runsStarted(tab);
    await tab.click('#run');
    await runPainted(tab, count);
    await statusIs(tab, 'waiting');
    await traced();
  }
  const last = await collected();
  console.log(`100 traced runs: renderer ${first.toFixed(1)} MiB after the first, ${last.toFixed(1)} MiB after 100 more ` +
              `(${(last - first).toFixed(1)} MiB)`);
  await tab.close();
}

for (const name of ['field', 'pen']) {
  const edits = await load(name);
  const times = [];
  for (let i = 0; i < 21; i++) {
    times.push(await edits.evaluate(async () => {
      const editor = document.getElementById('track-text');
      const panel = document.getElementById('check');
      // One cell of the second row in the other kind of open track and back, every other edit.
      const at = editor.value.indexOf('\n') + 2;
      const cell = editor.value[at] === '.' ? ':' : '.';
      editor.value = editor.value.slice(0, at) + cell + editor.value.slice(at + 1);
      panel.textContent = '';
      const edited = performance.now();
      editor.dispatchEvent(new Event('input'));
      await new Promise((resolve) => {
        new MutationObserver((_, observer) => {
          if (panel.textContent !== '') {
            observer.disconnect();
            resolve();
          }
        }).observe(panel, { childList: true, characterData: true, subtree: true });
      });
      return performance.now() - edited - 200;
    }));
  }
  times.shift();  // the first instance compiles the program
  console.log(`check panel after an edit, ${name}: median ${median(times).toFixed(1)} ms after the pause (min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`);
  await edits.close();
}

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
