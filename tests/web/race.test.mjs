// Race mode: the program with --race DRIVERS --seed N on the canvas, a person's turns with the
// pad against the exact driver, the standings and the route as the native program's race of
// the same steps; the link that carries the race, replayed; drivers the program refuses.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { closePage, offeredRoute, openPage, runEnded, runNative, statusIs, useSite } from './support.mjs';

const web = useSite();

// The drive test's room: start (3, 2), finish cells in column 7.
const room = Buffer.from(['XXXXXXXXX', 'X.....CXX', 'XS....CXX', 'X.....CXX', 'X.....CXX',
                          'XXXXXXXXX'].map((line) => line + '\r\n').join(''), 'latin1');
const steps = '-1,1\ncrash\n1,1\n0,1\n0,-1\n';
const keys = ['9', '5', '3', '6', '4'];

const standings = (page) => page.$$eval('#race-standings li', (items) => items.map((i) => i.textContent));

async function raceOver(page) {
  await page.waitForFunction(() => /^Race over: /.test(document.getElementById('status').textContent) &&
                                   document.querySelectorAll('#race-standings li').length > 0, { timeout: 20000 });
}

test('a race against the exact driver with the pad, as the native race of the same steps; its link replays it', async () => {
  const want = runNative(room, ['--race', 'you,exact', '--seed', '7', '--headless', '--moves', 'steps'], { steps });
  assert.equal(want.code, 0);
  const wantStandings = want.stderr.split('\n').filter((l) => /^gridrace: (place|did not finish)/.test(l)).map((l) => l.slice(10));
  const page = await openPage(web, '#track=' + room.toString('base64url'));
  await statusIs(page, 'waiting');
  await page.$eval('#race-seed', (e) => { e.value = '7'; });
  await page.click('#race');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.equal(await page.$eval('#pad', (p) => p.hidden), false);
  for (const key of keys) {
    // The pad can be pressed at the person's turn, after the computer's step.
    await page.waitForFunction((k) => !document.querySelector(`#pad [data-key="${k}"]`).disabled &&
                                      /^Race: car 1 \(you\) to move/.test(document.getElementById('status').textContent), {}, key);
    await page.click(`#pad [data-key="${key}"]`);
  }
  await raceOver(page);
  assert.deepEqual(await standings(page), wantStandings);
  await page.waitForSelector('#route-download');
  assert.deepEqual(await offeredRoute(page), want.route);
  const link = new URL(await page.$eval('#share-link', (a) => a.href));
  assert.equal(link.hash, `#track=${room.toString('base64url')}&mode=race&drivers=you%2Cexact&seed=7&moves=${Buffer.from(steps).toString('base64url')}`);
  await page.click('#end');
  assert.equal((await runEnded(page)).code, 0);
  await closePage(page);

  const replayed = await openPage(web, link.hash);
  await raceOver(replayed);
  assert.deepEqual(await standings(replayed), wantStandings);
  assert.equal(await replayed.$eval('#notice', (n) => n.textContent), 'The link\'s race is replayed.');
  await closePage(replayed);
});

test('drivers that the program refuses are said as it says them', async () => {
  const page = await openPage(web, '#track=' + room.toString('base64url') + '&mode=race&drivers=you,bogus');
  const ended = await runEnded(page);
  assert.equal(ended.code, 64);
  const said = /^gridrace: (.*)$/m.exec(ended.stderr)[1];
  assert.match(said, /bogus/);
  assert.equal(await page.$eval('#status', (s) => s.textContent), `Ended with exit code 64: ${said}`);
  await closePage(page);
});
