// The page as an application: the keyboard on the map, the map's size on phones and desktops
// without layout shift, addresses and files that cannot be used, Draw mode, and axe-core's
// WCAG 2.1 A and AA rules.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  axeViolations, canvasIndices, canvasListeners, checkShows, closePage, framePainted, offeredRoute, openPage, runEnded, runNative, runPainted, runsStarted, screenCentre, screenDifference, setting, settled, statusIs, useSite,
} from './support.mjs';

const example = (name) => readFileSync(join(setting('GRIDRACE_SOURCE'), 'examples', name, 'mapa11.txt'));
const small = example('small');
const loop = example('loop');
const b64url = (bytes) => Buffer.from(bytes).toString('base64url');
const web = useSite();

test('the keyboard traces and ends: Tab to the map, Space or Enter held, Escape', async () => {
  for (const [name, key] of [['small', 'Space'], ['loop', 'Enter']]) {
    const want = runNative(example(name), ['--headless']);
    const page = await openPage(web, `?example=${name}`);
    await statusIs(page, 'waiting');
    // The map is the first stop of Tab, and shows that it has the focus.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await page.$eval('#screen', (c) => c.matches(':focus-visible') &&
                                               getComputedStyle(c).outlineStyle), 'solid');
    assert.equal(await page.$eval('#hint', (h) => h.hidden), false, name);
    await page.keyboard.down(key);
    await page.waitForSelector('#route-download');
    await page.keyboard.up(key);
    await statusIs(page, 'written');
    const moves = want.route.toString('latin1').split('\r\n').length - 1;
    assert.match(await page.$eval('#status', (s) => s.textContent), new RegExp(`Route written: ${moves} moves`));
    assert.equal(await page.$eval('#hint', (h) => h.hidden), true);
    assert.equal(await page.$eval('#moves', (m) => m.textContent), `${moves} moves`);
    assert.deepEqual(await offeredRoute(page), want.route, name);
    // No scroll of the page came with the keys.
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.keyboard.press('Escape');
    assert.deepEqual(await runEnded(page), { code: 0, stdout: '', stderr: '' });
    await statusIs(page, 'ended');
    assert.equal(await page.$eval('#meaning', (m) => m.textContent),
                 `The route was written to vystup.out: ${moves} moves.`);
    await closePage(page);
  }
});

// The page in Draw mode with a new drawing of `rows` x `cols` cells, a wall all round.
async function newDrawing(rows, cols) {
  const page = await openPage(web, '?example=small');
  await statusIs(page, 'waiting');
  await page.click('#draw');
  await statusIs(page, 'drawing');
  await page.$eval('#draw-rows', (e, v) => { e.value = v; }, String(rows));
  await page.$eval('#draw-cols', (e, v) => { e.value = v; }, String(cols));
  await page.click('#draw-new');
  return page;
}

// The sum of the layout shifts recorded by the page's observer (see below).
async function layoutShift(page) {
  return page.evaluate(() => window.shifts.reduce((a, b) => a + b, 0));
}

test('the map at the largest size that fits, first on a phone, with no sideways scroll and no layout shift', async () => {
  const cases = [
    { width: 390, height: 844, ratio: 3, touch: true },
    { width: 844, height: 390, ratio: 3, touch: true },
    { width: 320, height: 568, ratio: 2, touch: true },
    { width: 1280, height: 1024, ratio: 1, touch: false },
    { width: 1920, height: 1080, ratio: 1, touch: false },
    { width: 3840, height: 2160, ratio: 1, touch: false },
  ];
  for (const c of cases) {
    const label = `${c.width} x ${c.height}`;
    const page = await openPage(web, '?example=loop', async (p) => {
      await p.setViewport({ width: c.width, height: c.height, deviceScaleFactor: c.ratio, isMobile: c.touch, hasTouch: c.touch });
      await p.evaluateOnNewDocument(() => {
        window.shifts = [];
        new PerformanceObserver((list) => {
          // As in the cumulative layout shift: not those just after a click or a key.
        for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.shifts.push(entry.value);
        }).observe({ type: 'layout-shift', buffered: true });
      });
    });
    await statusIs(page, 'waiting');
    await checkShows(page, runNative(loop, ['--check']).stdout);
    await settled(page);
    const got = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const canvas = box('screen');
      return {
        scrollWidth: document.documentElement.scrollWidth,
        canvas: { left: canvas.left, top: canvas.top, width: canvas.width, height: canvas.height },
        statusBottom: document.querySelector('.status-row').getBoundingClientRect().bottom,
        runTop: box('run').top,
        scale: document.getElementById('screen').dataset.scale,
        small: [...document.querySelectorAll('button, select, .file-button, .choice, input[type=number]')]
          .filter((e) => e.offsetParent !== null)
          .map((e) => [e.id || e.className, e.getBoundingClientRect()])
          .filter(([, b]) => b.width < (matchMedia('(pointer: coarse)').matches ? 44 : 24) ||
                             b.height < (matchMedia('(pointer: coarse)').matches ? 44 : 24))
          .map(([name]) => name),
      };
    });
    assert.ok(got.scrollWidth <= c.width, `${label}: the page is ${got.scrollWidth} px wide`);
    assert.ok(got.canvas.left >= 0 && got.canvas.left + got.canvas.width <= c.width, label);
    assert.ok(got.statusBottom <= c.height, `${label}: the map and its status end at ${got.statusBottom}`);
    assert.ok(Math.abs(got.canvas.width / got.canvas.height - 4 / 3) < 0.01, label);
    assert.deepEqual(got.small, [], `${label}: targets too small`);
    if (c.width < 600) {
      // A phone upright: the map across the width, before the controls.
      assert.ok(got.canvas.width >= 0.9 * c.width, `${label}: the map is ${got.canvas.width} px wide`);
      assert.ok(got.canvas.top < got.runTop, label);
    } else if (c.height < 600) {
      assert.ok(got.canvas.height >= 0.7 * c.height, `${label}: the map is ${got.canvas.height} px high`);
    } else {
      // The map or the height is what limits: either the map takes most of the room beside
      // the panel, or most of the height, and where a whole scale fills 90 % of it, that.
      assert.ok(got.canvas.width >= 0.6 * c.width || got.canvas.height >= 0.8 * c.height,
                `${label}: the map is ${got.canvas.width} x ${got.canvas.height}`);
    }
    if (c.width === 1920) assert.deepEqual([got.canvas.width, got.scale], [1280, '2']);
    if (c.width === 3840) assert.deepEqual([got.canvas.width, got.scale], [2560, '4']);
    assert.ok(await layoutShift(page) < 0.05, `${label}: a layout shift of ${await layoutShift(page)} at load`);
    // Run and End move nothing.
    await page.evaluate(() => { window.shifts = []; });
    const runs = await runsStarted(page);
    await page.click('#run');
    await runPainted(page, runs);
    await page.click('#end');
    await runEnded(page);
    await settled(page);
    assert.equal(await layoutShift(page), 0, `${label}: Run and End shift the layout`);
    await closePage(page);
  }
});

test('addresses that cannot be used say so and load nothing else; a changed address runs its track', async () => {
  const cases = [
    { address: '#track=A', notice: /cannot be read/ },
    { address: '#track=ab$c', notice: /cannot be read/ },
    { address: '#track=' + b64url(small) + '=====', notice: /cannot be read/ },
    { address: '?example=nosuch', notice: /no example "nosuch".*alley, corner, edge, field, loop, pen, small, twist/ },
  ];
  for (const c of cases) {
    const page = await openPage(web, c.address);
    await statusIs(page, 'error');
    assert.match(await page.$eval('#notice', (n) => n.textContent), c.notice, c.address);
    assert.equal(await page.$eval('#track-text', (e) => e.value), '', c.address);
    assert.equal(await runsStarted(page), 0, c.address);
    assert.equal(await page.$eval('#screen', (s) => s.dataset.frames), undefined, c.address);
    await closePage(page);
  }

  // With the padding or without, and changed in the open tab.
  const padded = Buffer.from(small).toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
  assert.match(padded, /=$/);
  const page = await openPage(web, '#track=' + padded);
  await framePainted(page);
  assert.equal(await page.$eval('#track-text', (e) => e.value), small.toString('latin1').replace(/\r\n/g, '\n'));
  for (const [hash, track] of [['#track=' + b64url(loop), loop], ['#track=A', null]]) {
    const runs = await runsStarted(page);
    await page.evaluate((h) => { location.hash = h; }, hash);
    if (track) {
      await runPainted(page, runs);
      assert.equal(await page.$eval('#track-text', (e) => e.value), track.toString('latin1').replace(/\r\n/g, '\n'));
    } else {
      await statusIs(page, 'error');
      assert.equal(await page.$eval('#track-text', (e) => e.value), '');
    }
  }
  // An ended run leaves the canvas to the page: nothing of the program listens any more.
  assert.deepEqual(await canvasListeners(page), []);
  await closePage(page);
});

test('a file over 32 KB gets no link; a file that is not text gets the check\'s finding', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'gridrace-files-'));
  const page = await openPage(web, '?example=small');
  await framePainted(page);
  const big = Buffer.concat(Array(600).fill(example('field').subarray(0, 102)));
  assert.ok(big.length > 32 * 1024);
  // A picture: the PNG signature, NUL bytes and bytes outside printable ASCII.
  const picture = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...Array(300).fill(0).map((_, i) => (i * 37) & 255)]);
  for (const [name, bytes] of [['big.txt', big], ['picture.png', picture]]) {
    const file = join(dir, name);
    writeFileSync(file, bytes);
    const runs = await runsStarted(page);
    await (await page.$('#track-file')).uploadFile(file);
    await page.waitForFunction((n) => Number(document.getElementById('status').dataset.run) > n, {}, runs);
    await checkShows(page, runNative(bytes, ['--check']).stdout);
    const link = await page.$eval('#share-link', (a) => a.getAttribute('href'));
    if (bytes === big) {
      assert.equal(link, null);
      assert.match(await page.$eval('#notice', (n) => n.textContent), /too long for a link \(32 KB at most\)/);
      assert.equal(await page.$eval('#copy-link', (b) => b.disabled), true);
    } else {
      assert.match(await page.$eval('#check', (c) => c.textContent), /this file is not a text track/);
      assert.match(link, /#track=/);
      assert.equal(await page.$eval('#notice', (n) => n.textContent), '');
    }
  }
  await page.click('#end');
  await runEnded(page);
  await closePage(page);
  rmSync(dir, { recursive: true, force: true });
});

test('the last track is kept across a reload, Back returns to the example, Copy link copies the link', async () => {
  await web.browser.defaultBrowserContext().overridePermissions(web.site.url.replace(/\/$/, ''),
                                                          ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await openPage(web, '?example=small');
  await statusIs(page, 'waiting');
  assert.equal(await page.$eval('#revert', (b) => b.hidden), true);
  // A wall cell more at the end.
  await page.focus('#track-text');
  await page.keyboard.type('X');
  const edited = small.toString('latin1').replace(/\r\n/g, '\n') + 'X';
  assert.equal(await page.$eval('#track-text', (e) => e.value), edited);
  await page.reload();
  await framePainted(page);
  assert.equal(await page.$eval('#track-text', (e) => e.value), edited);
  assert.equal(await page.$eval('#revert', (b) => !b.hidden && b.textContent), 'Back to the example small');
  // The same address opened anew is the example as shipped.
  const fresh = await openPage(web, '?example=small');
  await framePainted(fresh);
  assert.equal(await fresh.$eval('#track-text', (e) => e.value), small.toString('latin1').replace(/\r\n/g, '\n'));
  await closePage(fresh);

  const runs = await runsStarted(page);
  await page.click('#revert');
  await runPainted(page, runs);
  assert.equal(await page.$eval('#track-text', (e) => e.value), small.toString('latin1').replace(/\r\n/g, '\n'));
  assert.equal(await page.$eval('#revert', (b) => b.hidden), true);
  await page.bringToFront();
  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  assert.equal(await page.$eval('#notice', (n) => n.textContent), 'The link to this track is copied.');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), web.site.url + '?example=small');
  await closePage(page);
});

test('a track that cannot be kept for the next visit says so, and is kept once it can be', async () => {
  const page = await openPage(web, '?example=small');
  await statusIs(page, 'waiting');
  // The page's storage full to the last character that the browser takes.
  await page.evaluate(() => {
    for (let chunk = 1 << 20, i = 0; chunk >= 1;) {
      try {
        localStorage.setItem('filler' + i++, 'x'.repeat(chunk));
      } catch (e) {
        chunk = Math.floor(chunk / 2);
      }
    }
  });
  const notice = () => page.$eval('#notice', (n) => n.textContent);
  await page.focus('#track-text');
  await page.keyboard.type('X');
  assert.match(await notice(), /^This track cannot be kept for your next visit: the browser's storage for this page is full/);
  assert.equal(await page.evaluate(() => localStorage.getItem('gridrace.track')), null);
  await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('filler'))
    .forEach((k) => localStorage.removeItem(k)));
  await page.keyboard.type('X');
  assert.equal(await notice(), '');
  const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('gridrace.track')));
  assert.equal(Buffer.from(kept.track, 'base64url').toString('latin1'),
               small.toString('latin1') + 'XX');
  await closePage(page);
});

test('a run that stops says in words what its exit code means', async () => {
  const cases = [
    { name: 'alley', status: 'Ended with exit code 3: no route exists', meaning: /^No route exists: the finish cannot be reached/ },
    { name: 'edge', status: 'Ended with exit code 201: run-time error 201 (range check error)',
      meaning: /^Run-time error 201 \(range check error\) at HasOpenNeighbour \(neighbour cell index\)\. Likely cause: the search reached a cell on the track's first row or first column/ },
  ];
  for (const c of cases) {
    const page = await openPage(web, `?example=${c.name}`);
    await runEnded(page);
    await statusIs(page, 'ended');
    assert.equal(await page.$eval('#status', (s) => s.textContent), c.status);
    assert.match(await page.$eval('#meaning', (m) => m.textContent), c.meaning);
    await closePage(page);
  }
});

test('Draw mode paints a track in the program\'s geometry and colours, and Run runs it to a route', async () => {
  const page = await newDrawing(6, 9);
  const rows = ['XXXXXXXXX', 'X.......X', 'X.......X', 'X.......X', 'X.......X', 'XXXXXXXXX'];
  const text = () => page.$eval('#track-text', (e) => e.value);
  assert.equal(await text(), rows.join('\n') + '\n');
  // 480 div 9 = 53: a cell of 54 pixels at a pitch of 54.
  const box = await (await page.$('#screen')).boundingBox();
  const at = (row, col) => ({ x: box.x + ((col - 1) * 54 + 27) * box.width / 640,
                              y: box.y + ((row - 1) * 54 + 27) * box.height / 480 });
  const brush = (c) => page.evaluate((ch) => document.getElementById('brush-' + ch).click(), c);
  await brush('S');
  await page.mouse.click(at(2, 2).x, at(2, 2).y);
  await brush('C');
  await page.mouse.click(at(4, 5).x, at(4, 5).y);
  // Strokes across three cells: second track on row 3, wall on row 5.
  for (const [ch, row, col] of [[':', 3, 5], ['X', 5, 3]]) {
    await brush(ch);
    await page.mouse.move(at(row, col).x, at(row, col).y);
    await page.mouse.down();
    await page.mouse.move(at(row, col + 2).x, at(row, col + 2).y, { steps: 8 });
    await page.mouse.up();
  }
  const drawn = ['XXXXXXXXX', 'XS......X', 'X...:::.X', 'X...C...X', 'X.XXX...X', 'XXXXXXXXX'];
  assert.equal(await text(), drawn.join('\n') + '\n');
  const bytes = Buffer.from(drawn.join('\r\n') + '\r\n', 'latin1');
  await checkShows(page, runNative(bytes, ['--check']).stdout);
  // The drawing on the canvas is the map as the program draws it.
  const map = runNative(bytes, ['--headless', '--mouse', 'right', '--screenshot', 'screen.png'], { right: '' });
  await settled(page);
  assert.equal(screenDifference(await canvasIndices(page), map.screenshot), null);
  assert.deepEqual((await axeViolations(page)), [], 'in Draw mode');

  const want = runNative(bytes, ['--headless']);
  assert.ok(want.route && want.route.length > 0);
  const runs = await runsStarted(page);
  await page.click('#run');
  await runPainted(page, runs);
  assert.equal(await page.$eval('#draw', (b) => b.getAttribute('aria-pressed')), 'false');
  const centre = await screenCentre(page);
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down();
  await page.waitForSelector('#route-download');
  await page.mouse.up();
  assert.deepEqual(await offeredRoute(page), want.route);
  await page.click('#end');
  await runEnded(page);
  await closePage(page);
});

test('axe-core finds no violation of WCAG 2.1 A and AA before a run, after it, in Draw, Drive and Race modes, in both schemes', async () => {
  for (const scheme of ['light', 'dark']) {
    const page = await openPage(web, '?example=loop',
                                (p) => p.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]));
    await statusIs(page, 'waiting');
    assert.deepEqual(await axeViolations(page), [], `${scheme}, before the run`);
    await page.focus('#screen');
    await page.keyboard.down('Space');
    await page.waitForSelector('#route-download');
    await page.keyboard.up('Space');
    await page.keyboard.press('Escape');
    await runEnded(page);
    assert.deepEqual(await axeViolations(page), [], `${scheme}, after the run`);
    await page.click('#draw');
    await statusIs(page, 'drawing');
    assert.deepEqual(await axeViolations(page), [], `${scheme}, in Draw mode`);
    await page.click('#drive');
    await statusIs(page, 'driving');
    await page.waitForFunction(() => [...document.querySelectorAll('#pad button')].some((b) => !b.disabled));
    await page.click('#details summary');
    assert.deepEqual(await axeViolations(page), [], `${scheme}, in Drive mode with the details open`);
    await page.click('#race');
    await statusIs(page, 'racing');
    assert.deepEqual(await axeViolations(page), [], `${scheme}, in Race mode`);
    await closePage(page);
  }
});

test('the gallery shows every example and shared track; a choice runs it', async () => {
  const maze = readFileSync(join(setting('GRIDRACE_SOURCE'), 'tests', 'data', 'tracks', 'maze.txt'));
  const page = await openPage(web, '?example=small');
  await statusIs(page, 'waiting');
  await page.waitForSelector('#gallery [data-track="maze"]');
  const cards = await page.$$eval('#gallery button', (bs) => bs.map((b) => [b.dataset.track, b.getAttribute('aria-pressed'), b.textContent]));
  assert.deepEqual(cards.map(([name]) => name), ['alley', 'corner', 'edge', 'field', 'loop', 'pen', 'small', 'twist', 'barto_big', 'maze', 'ring5']);
  assert.deepEqual(cards.filter(([, pressed]) => pressed === 'true').map(([name]) => name), ['small']);
  assert.match(cards.find(([name]) => name === 'maze')[2], /^maze31 × 32from koehlma\/momba$/);
  const runs = await runsStarted(page);
  await page.click('#gallery [data-track="maze"]');
  await runPainted(page, runs);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.equal(await page.$eval('#track-text', (e) => e.value), maze.toString('latin1').replace(/\r\n/g, '\n'));
  assert.equal(await page.$eval('#gallery [data-track="maze"]', (b) => b.getAttribute('aria-pressed')), 'true');
  await checkShows(page, runNative(maze, ['--check']).stdout);
  assert.equal((await (await page.goto(web.site.url + 'THIRD-PARTY.txt')).text()).includes('koehlma/momba'), true);
  await closePage(page);
});

test('Draw mode: a rectangle and a line, undo and redo by key and button, a new size that keeps them, the findings at the cells', async () => {
  const page = await newDrawing(6, 9);
  const text = async () => (await page.$eval('#track-text', (e) => e.value)).split('\n').filter(Boolean);
  const box = await (await page.$('#screen')).boundingBox();
  const at = (row, col) => ({ x: box.x + ((col - 1) * 54 + 27) * box.width / 640,
                              y: box.y + ((row - 1) * 54 + 27) * box.height / 480 });
  const shape = async (tool, brush, from, to) => {
    await page.click('#tool-' + tool);
    await page.evaluate((ch) => document.getElementById('brush-' + ch).click(), brush);
    await page.mouse.move(at(...from).x, at(...from).y);
    await page.mouse.down();
    await page.mouse.move(at(...to).x, at(...to).y, { steps: 6 });
    await page.mouse.up();
  };
  const fresh = ['XXXXXXXXX', 'X.......X', 'X.......X', 'X.......X', 'X.......X', 'XXXXXXXXX'];
  const boxed = ['XXXXXXXXX', 'XXXX....X', 'XX.X....X', 'XXXX....X', 'X.......X', 'XXXXXXXXX'];
  const lined = ['XXXXXXXXX', 'XXXX.:..X', 'XX.X..:.X', 'XXXX...:X', 'X.......X', 'XXXXXXXXX'];
  await shape('rect', 'X', [2, 2], [4, 4]);
  assert.deepEqual(await text(), boxed);
  await shape('line', ':', [2, 6], [4, 8]);
  assert.deepEqual(await text(), lined);
  await page.focus('#screen');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
  assert.deepEqual(await text(), boxed);
  await page.click('#draw-redo');
  assert.deepEqual(await text(), lined);
  await page.click('#draw-undo');
  await page.click('#draw-undo');
  assert.deepEqual(await text(), fresh);
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  assert.deepEqual(await text(), boxed);
  // Two columns more: the drawing stays, a wall closes the new edge.
  await page.$eval('#draw-cols', (e) => {
    e.value = '11';
    e.dispatchEvent(new Event('change'));
  });
  assert.deepEqual(await text(), boxed.map((line, r) => line + (r === 0 || r === 5 ? 'XX' : '.X')));
  // Neither start nor finish: the check's finding is at its cell, in the list and on the map.
  const bytes = Buffer.from((await text()).join('\r\n') + '\r\n', 'latin1');
  await checkShows(page, runNative(bytes, ['--check']).stdout);
  const finding = /^mapa11\.txt:(\d+):(\d+): error: (.*)$/m.exec(runNative(bytes, ['--check']).stdout);
  assert.ok(finding);
  assert.equal(await page.$eval('#draw-findings li.error', (li) => li.textContent),
               `Row ${finding[1]}, column ${finding[2]}: error: ${finding[3]}`);
  assert.equal(await page.$eval('#grid-lines', (c) => !c.hidden && c.getBoundingClientRect().width), box.width);
  await closePage(page);
});
