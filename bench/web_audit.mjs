// The page's audit, in Debian's headless chromium, with the site served as scripts/serve-web.sh
// serves it (the compressed files that the build makes, where the browser takes them):
//   node bench/web_audit.mjs [SITE_DIR] [RUNS]     (default build-web/site, 3; npm ci first)
// - Lighthouse 12 with mobile emulation (a mid-range phone on a slow 4G network, simulated) and
//   with the desktop settings, on `?example=twist`: the four category scores, the cumulative
//   layout shift and the largest contentful paint (medians of RUNS runs each);
// - axe-core: the violations of the WCAG 2.1 A and AA rules before a run, after a run, in Draw
//   mode, in Drive mode (the details open) and in Race mode, in the light and the dark scheme.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import lighthouse, { desktopConfig } from 'lighthouse';
import { axeViolations, launchBrowser } from '../tests/web/support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 3);
process.env.GRIDRACE_SOURCE ??= join(here, '..');

const freePort = () => new Promise((done) => {
  const probe = createServer().listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => done(port));
  });
});
const port = await freePort();
// A process group of its own, ended as a whole at the end.
const server = spawn('sh', [join(here, '..', 'scripts', 'serve-web.sh'), site, String(port)],
                     { stdio: 'ignore', detached: true });
const url = `http://127.0.0.1:${port}/`;
for (let tries = 0; ; tries++) {
  try {
    if ((await fetch(url)).ok) break;
  } catch (e) {
    if (tries > 100) throw e;
  }
  await new Promise((r) => setTimeout(r, 100));
}

const browser = await launchBrowser();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function audit(name, config) {
  const results = [];
  for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    const { lhr } = await lighthouse(`${url}?example=twist`, { logLevel: 'error', output: 'json' }, config, page);
    await page.close().catch(() => {});
    results.push(lhr);
  }
  const score = (id) => median(results.map((r) => Math.round(r.categories[id].score * 100)));
  const metric = (id) => median(results.map((r) => r.audits[id].numericValue));
  console.log(`Lighthouse ${results[0].lighthouseVersion}, ${name}: performance ${score('performance')}, ` +
              `accessibility ${score('accessibility')}, best practices ${score('best-practices')}, ` +
              `SEO ${score('seo')}; CLS ${metric('cumulative-layout-shift').toFixed(3)}, ` +
              `FCP ${(metric('first-contentful-paint') / 1000).toFixed(2)} s, ` +
              `LCP ${(metric('largest-contentful-paint') / 1000).toFixed(2)} s, ` +
              `TBT ${metric('total-blocking-time').toFixed(0)} ms`);
  // What keeps a category below 100, from the last run.
  const last = results[results.length - 1];
  for (const [id, category] of Object.entries(last.categories)) {
    if (id === 'performance') continue;
    for (const ref of category.auditRefs) {
      const a = last.audits[ref.id];
      if (ref.weight > 0 && a.score !== null && a.score < 1) console.log(`  ${id}: ${ref.id} (${a.title})`);
    }
  }
}

await audit('mobile', undefined);
await audit('desktop', desktopConfig);

for (const scheme of ['light', 'dark']) {
  const page = await browser.newPage();
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  await page.goto(`${url}?example=loop`);
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'waiting');
  const before = await axeViolations(page);
  await page.focus('#screen');
  await page.keyboard.down('Space');
  await page.waitForSelector('#route-download');
  await page.keyboard.up('Space');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'ended');
  const afterRun = await axeViolations(page);
  await page.click('#draw');
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'drawing');
  const drawing = await axeViolations(page);
  await page.click('#drive');
  await page.waitForFunction(() => [...document.querySelectorAll('#pad button')].some((b) => !b.disabled));
  await page.click('#details summary');
  const driving = await axeViolations(page);
  await page.click('#race');
  await page.waitForFunction(() => document.getElementById('status').dataset.state === 'racing');
  const racing = await axeViolations(page);
  const list = (v) => (v.length ? v.join('; ') : 'none');
  console.log(`axe-core, ${scheme} scheme: before a run ${list(before)}; after a run ${list(afterRun)}; ` +
              `in Draw mode ${list(drawing)}; in Drive mode, the details open, ${list(driving)}; ` +
              `in Race mode ${list(racing)}`);
  await page.close();
}

await browser.close();
process.kill(-server.pid);
