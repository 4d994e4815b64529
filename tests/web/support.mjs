// What the browser tests share: the site on a local server, Debian's chromium, the native
// program for the results to compare with, and the screen as palette indices.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, writeFileSync, rmSync, accessSync, constants } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize, sep } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

export const ScreenWidth = 640;
export const ScreenHeight = 480;
// The default 16-colour palette, as the program has it.
export const Palette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170],
  [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
  [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
  [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];

// A setting from the environment that must be there.
export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.txt': 'text/plain',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
};

// Serves `folder` on 127.0.0.1 at a free port; resolves to {url, close}.
export function serve(folder) {
  const root = normalize(folder + sep);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        // Open connections too, so that nothing more is served once it has resolved.
        close: () => new Promise((r) => {
          server.close(r);
          server.closeAllConnections();
        }),
      });
    });
  });
}

// Debian's chromium: GRIDRACE_CHROMIUM when set, else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.GRIDRACE_CHROMIUM) return process.env.GRIDRACE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (set GRIDRACE_CHROMIUM to its path)');
}

// Headless chromium with a fresh profile of its own, kept off the network.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'gridrace-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox does not start as root; nobody else needs it off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args, userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Runs the native program with `args` in a fresh folder holding `track` as mapa11.txt; `files`
// are written there first. Returns the exit code, the outputs, the route file (null when none
// was created) and a reader for other files left there.
export function runNative(track, args, files = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'gridrace-native-'));
  try {
    writeFileSync(join(dir, 'mapa11.txt'), track);
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
    const program = setting('GRIDRACE_NATIVE');
    if (!existsSync(program)) throw new Error(`no native program at ${program}: build the release preset first`);
    const result = spawnSync(program, args, { cwd: dir, timeout: 60000 });
    if (result.error) throw result.error;
    const route = join(dir, 'vystup.out');
    const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name)) : null);
    return {
      code: result.status,
      stdout: result.stdout.toString('latin1'),
      stderr: result.stderr.toString('latin1'),
      route: existsSync(route) ? readFileSync(route) : null,
      screenshot: read('screen.png') && decodeScreenshot(read('screen.png')),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The palette indices of a screenshot the program wrote: 640 x 480, 4 bits a pixel.
export function decodeScreenshot(png) {
  let at = 8;
  const data = [];
  let header = null;
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  if (!header || header.width !== ScreenWidth || header.height !== ScreenHeight || header.depth !== 4 || header.colour !== 3) {
    throw new Error('not a screenshot of the program: ' + JSON.stringify(header));
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = ScreenWidth / 2;
  const rows = Buffer.alloc(stride * ScreenHeight);
  for (let y = 0; y < ScreenHeight; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x > 0 ? rows[y * stride + x - 1] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x > 0 && y > 0 ? rows[(y - 1) * stride + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  const indices = new Uint8Array(ScreenWidth * ScreenHeight);
  for (let i = 0; i < indices.length; i++) {
    const byte = rows[i >> 1];
    indices[i] = i & 1 ? byte & 0x0f : byte >> 4;
  }
  return indices;
}

// The canvas as palette indices; a pixel in no palette colour, or not opaque, is an error.
export async function canvasIndices(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, bytes: Array.from(data) };
  });
  if (rgba.width !== ScreenWidth || rgba.height !== ScreenHeight) {
    throw new Error(`canvas is ${rgba.width} x ${rgba.height}`);
  }
  const lookup = new Map(Palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]));
  const indices = new Uint8Array(ScreenWidth * ScreenHeight);
  for (let i = 0; i < indices.length; i++) {
    const [r, g, b, a] = rgba.bytes.slice(4 * i, 4 * i + 4);
    const index = lookup.get((r << 16) | (g << 8) | b);
    if (a !== 255 || index === undefined) {
      throw new Error(`pixel ${i % ScreenWidth},${Math.floor(i / ScreenWidth)} is ${r},${g},${b},${a}`);
    }
    indices[i] = index;
  }
  return indices;
}

// Null when the two screens agree, else where they first differ.
export function screenDifference(got, want) {
  let count = 0;
  let first = -1;
  for (let i = 0; i < want.length; i++) {
    if (got[i] !== want[i]) {
      count++;
      if (first < 0) first = i;
    }
  }
  if (count === 0) return null;
  const x = first % ScreenWidth, y = Math.floor(first / ScreenWidth);
  return `${count} pixels differ, the first at ${x},${y}: colour ${got[first]}, expected ${want[first]}`;
}


// ---- The page ----

// The site on a local server and one chromium, for all the tests of a file: called once at its
// top level. The object it returns has them as `site` and `browser` while the tests run.
export function useSite() {
  const web = { site: null, browser: null };
  before(async () => {
    web.site = await serve(setting('GRIDRACE_SITE'));
    web.browser = await launchBrowser();
  });
  after(async () => {
    await web.browser?.close();
    await web.site?.close();
  });
  return web;
}

// Opens the page at `address` (relative to the site of `web`, from useSite) in a new tab, after
// `setup(page)` (the viewport, say) when given. Errors on the page fail the test that closes it
// with `closePage`.
export async function openPage(web, address, setup) {
  const { browser, site } = web;
  const page = await browser.newPage();
  if (setup) await setup(page);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') page.errors.push(m.text());
  });
  await page.goto(site.url + address);
  return page;
}

export async function closePage(page) {
  const errors = page.errors;
  await page.close();
  if (errors.length) throw new Error('errors on the page: ' + errors.join('; '));
}

export const frames = (page) =>
  page.$eval('#screen', (c) => Number(c.dataset.frames || 0));

// Until the canvas has been painted more than `count` times.
export async function framePainted(page, count = 0) {
  await page.waitForFunction(
    (n) => Number(document.getElementById('screen').dataset.frames || 0) > n, {}, count);
}

// How many times the run on the canvas has waited for the pointer or the keys.
export const waits = (page) =>
  page.$eval('#screen', (c) => Number(c.dataset.waits || 0));

// Until the run has waited more than `count` times: it has done all that the input before asks.
export async function waited(page, count) {
  await page.waitForFunction(
    (n) => Number(document.getElementById('screen').dataset.waits || 0) > n, {}, count);
}

// How many runs the page has started.
export const runsStarted = (page) =>
  page.$eval('#status', (s) => Number(s.dataset.run || 0));

// Until the page has started more than `count` runs and the last one has painted its first
// picture.
export async function runPainted(page, count) {
  await page.waitForFunction(
    (n) => Number(document.getElementById('status').dataset.run || 0) > n &&
           Number(document.getElementById('screen').dataset.frames || 0) > 0, {}, count);
}

// Until the browser has painted twice more: whatever was asked for is on the canvas.
export const settled = (page) =>
  page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Until the run has ended: its exit code, standard output and standard error.
export async function runEnded(page) {
  await page.waitForFunction(() => document.getElementById('exit-code').textContent !== '');
  return page.evaluate(() => ({
    code: Number(document.getElementById('exit-code').textContent),
    stdout: document.getElementById('output').textContent,
    stderr: document.getElementById('stderr').textContent,
  }));
}

// The bytes behind the "Download vystup.out" link; null when there is none.
export async function offeredRoute(page) {
  const bytes = await page.evaluate(async () => {
    const link = document.getElementById('route-download');
    if (!link) return null;
    if (link.getAttribute('download') !== 'vystup.out') return 'wrong download name';
    return Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
  });
  return bytes === null || typeof bytes === 'string' ? bytes : Buffer.from(bytes);
}

// The middle of the canvas, in page coordinates.
export async function screenCentre(page) {
  const box = await (await page.$('#screen')).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Until the check panel shows `text`; fails with what it shows instead.
export async function checkShows(page, text) {
  try {
    await page.waitForFunction((t) => document.getElementById('check').textContent === t,
                               { timeout: 10000 }, text);
  } catch (e) {
    const shown = await page.$eval('#check', (c) => c.textContent);
    throw new Error(`the check panel shows ${JSON.stringify(shown)}, not ${JSON.stringify(text)}`);
  }
}

// The kinds of event listened to on the canvas: while a run waits, the program's; after it,
// none, so that nothing keeps an ended program's memory.
export async function canvasListeners(page) {
  const session = await page.createCDPSession();
  const { result } = await session.send('Runtime.evaluate', {
    expression: "document.getElementById('screen')",
  });
  const { listeners } = await session.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
  await session.detach();
  return [...new Set(listeners.map((l) => l.type))].sort();
}

// Until the status is in `state` (its data-state); fails with the state and text it shows.
export async function statusIs(page, state, timeout = 10000) {
  try {
    await page.waitForFunction((s) => document.getElementById('status').dataset.state === s,
                               { timeout }, state);
  } catch (e) {
    const shown = await page.$eval('#status', (s) => `${s.dataset.state}: ${s.textContent}`);
    throw new Error(`the status is ${JSON.stringify(shown)}, not in state ${state}`);
  }
}

// For openPage's setup: the page counts the WebAssembly instances made, and those still alive,
// by a finalization registry that hears of each one collected.
export const countInstances = (page) => page.evaluateOnNewDocument(() => {
  window.instancesMade = 0;
  window.instancesAlive = 0;
  const collected = new FinalizationRegistry(() => { window.instancesAlive--; });
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (...args) {
    return instantiate.apply(this, args).then((made) => {
      window.instancesMade++;
      window.instancesAlive++;
      collected.register(made.instance || made, 0);
      return made;
    });
  };
});

// The instances that countInstances counted, made and alive, after full garbage collections
// (up to `want` alive or for 3 s at most: a collected instance is reported a little later).
export async function liveInstances(page, want = 0) {
  const session = await page.createCDPSession();
  let counts;
  for (let tries = 0; tries < 30; tries++) {
    await session.send('HeapProfiler.collectGarbage');
    await new Promise((r) => setTimeout(r, 100));
    counts = await page.evaluate(() => ({ made: window.instancesMade, alive: window.instancesAlive }));
    if (counts.alive <= want) break;
  }
  await session.detach();
  return counts;
}

// The axe-core violations of the WCAG 2.1 A and AA rules on the page as it is now.
export async function axeViolations(page) {
  const source = join(setting('GRIDRACE_SOURCE'), 'node_modules', 'axe-core', 'axe.min.js');
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: source });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  return violations;
}
