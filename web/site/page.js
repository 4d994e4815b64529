// The page around the program: the track (an example, a file, the editor, a drawing or a shared
// link), runs of the program on the canvas, its output, the route file and the track check.
//
// Every run and every check is an instance of its own (createGridrace, from gridrace.js): it
// gets the track as the exact bytes of mapa11.txt in its in-memory file system and gives back
// standard output, standard error, the exit code and vystup.out. Once an instance has ended,
// nothing on the page holds on to it.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const editor = $('track-text');
  const exampleChoice = $('example');
  const statusLine = $('status');

  // A track longer than this gets no link: no track that the program can load comes near it,
  // and an address this long is already more than some browsers open.
  const LinkLimit = 32 * 1024;

  // The program is compiled once; every instance is made from it. Compiling while it loads
  // needs the server to call it application/wasm; any other server gets the plain way. It is
  // fetched once the page has been shown (or when the first instance needs it): the page's
  // text comes first.
  const compileWhole = () =>
    fetch('gridrace.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
  let compiling = null;
  const program = () => {
    compiling ??= WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(fetch('gridrace.wasm')).catch(compileWhole)
      : compileWhole();
    return compiling;
  };
  requestAnimationFrame(() => setTimeout(program, 0));

  // Bytes as text, one character per byte, and back: what a file holds survives the editor.
  const latin1 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  };
  const textBytes = (text) => {
    const bytes = [];
    for (const ch of text) {
      const code = ch.codePointAt(0);
      if (code < 256) bytes.push(code);
      else bytes.push(...new TextEncoder().encode(ch));
    }
    return new Uint8Array(bytes);
  };
  // A textarea keeps LF alone: the program wants CR LF.
  const crlf = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');
  const editorBytes = () => textBytes(crlf(editor.value));

  const base64url = (bytes) =>
    btoa(latin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  // The bytes of base64url text, with or without its "=" padding; null when it is not that.
  const fromBase64url = (text) => {
    let plain = text;
    try {
      plain = decodeURIComponent(text);
    } catch (e) {
      return null;
    }
    const digits = plain.replace(/={1,2}$/, '');
    if (!/^[A-Za-z0-9_-]*$/.test(digits) || digits.length % 4 === 1) return null;
    if (digits.length !== plain.length && plain.length % 4 !== 0) return null;
    try {
      return Uint8Array.from(atob(digits.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));
    } catch (e) {
      return null;
    }
  };

  const kilobytes = (n) => (n / 1024).toFixed(n < 10240 ? 1 : 0) + ' KB';

  // ---- What the page says ----

  const notice = (text) => {
    $('notice').textContent = text || '';
  };

  // The track's rows and columns as the program counts them: lines, and the first line's length.
  function trackSize(bytes) {
    const lines = latin1(bytes).split(/\r\n|\r|\n/);
    if (lines.length && lines[lines.length - 1] === '') lines.pop();
    return { rows: lines.length, cols: lines.length ? lines[0].length : 0 };
  }

  const stateWords = {
    loading: 'loading', waiting: 'waiting for the left button', tracing: 'tracing the route',
    written: 'route written', ended: 'run ended', error: 'nothing loaded', drawing: 'drawing',
    driving: 'driving the car', watching: 'showing the search',
  };

  function describeCanvas() {
    const state = statusLine.dataset.state;
    const { rows, cols } = trackSize(track.bytes);
    const what = state === 'drawing' ? 'Drawing of a track' : 'Map of the track';
    const size = rows ? `, ${rows} rows by ${cols} columns` : '';
    screen.setAttribute('aria-label', `${what}${size}: ${stateWords[state] || state}`);
  }

  function setStatus(state, text) {
    statusLine.dataset.state = state;
    if (statusLine.textContent !== text) statusLine.textContent = text;
    $('hint').hidden = state !== 'waiting' || !run || run.pressed;
    if (state !== 'tracing' && state !== 'written') $('moves').textContent = '';
    describeCanvas();
  }

  const moveWord = (n) => (n === 1 ? '1 move' : n + ' moves');
  const routeMoves = (bytes) => (latin1(bytes).match(/\r\n/g) || []).length;

  // The run-time errors by number, in words.
  const errorNames = {
    2: 'file not found', 3: 'path not found', 4: 'too many open files', 5: 'access denied',
    6: 'invalid file handle', 12: 'invalid file access', 100: 'disk read error',
    101: 'disk write error', 102: 'file not assigned', 103: 'file not open',
    104: 'file not open for input', 105: 'file not open for output', 150: 'disk is write-protected',
    152: 'drive not ready', 162: 'hardware failure', 201: 'range check error',
    215: 'arithmetic overflow',
  };

  // What an exit code means, in words: a short form for the status and a whole sentence.
  function exitMeaning(code, stdout, stderr, route) {
    const stop = /Runtime error (\d+) at ([^\r\n]*?)\.?\r?$/m.exec(stdout);
    const hint = /^gridrace: likely cause: (.*?)(;|$)/m.exec(stderr);
    if (code === 0) {
      if (route && route.length) {
        const moves = moveWord(routeMoves(route));
        return { short: `route written (${moves})`, long: `The route was written to vystup.out: ${moves}.` };
      }
      if (route) return { short: 'no route traced', long: 'The run ended before a route was traced: vystup.out is empty.' };
      return { short: 'ended', long: 'The run ended normally.' };
    }
    if (code === 3 && /^No route/.test(stdout)) {
      return {
        short: 'no route exists',
        long: 'No route exists: the finish cannot be reached under the move rules. No route file was written.',
      };
    }
    if (stop) {
      const number = Number(stop[1]);
      const name = errorNames[number] ? ` (${errorNames[number]})` : '';
      const cause = hint ? ` Likely cause: ${hint[1]}; the track check says more.`
        : number === 201 || number === 215 ? ' The track check says more.' : '';
      return {
        short: `run-time error ${number}${name}`,
        long: `Run-time error ${number}${name} at ${stop[2]}.${cause}`,
      };
    }
    if (code === 64) return { short: 'bad command line', long: 'The command line cannot be used.' };
    if (code === 1) return { short: 'no screen', long: 'No screen could be opened for the program.' };
    if (code === -1) return { short: 'the browser failed', long: 'The browser could not run the program (see standard error).' };
    return { short: 'exit code ' + code, long: 'The program ended with exit code ' + code + '.' };
  }

  // ---- The current track ----

  // Its bytes and, when it is an example as shipped, the example's name.
  let track = { bytes: new Uint8Array(0), example: '' };
  let exampleNames = [];
  // The example that the page's address names ('' for none): what Back goes back to and what a
  // kept track belongs to.
  let addressExample = '';

  const Kept = 'gridrace.track';
  // Why the track cannot be kept for the next visit ('' when it is): the page says so.
  let unkept = '';
  function keep() {
    const was = unkept;
    unkept = '';
    try {
      if (track.example) localStorage.setItem(Kept, JSON.stringify({ origin: addressExample, example: track.example }));
      else if (track.bytes.length <= LinkLimit) {
        localStorage.setItem(Kept, JSON.stringify({ origin: addressExample, track: base64url(track.bytes) }));
      } else {
        // Too long (the line about its link says so): no earlier track comes back in its place.
        localStorage.removeItem(Kept);
      }
      if (was && $('notice').textContent === was) notice('');
    } catch (e) {
      // No storage (turned off, or full): nothing else changes, and no earlier track comes
      // back in its place.
      try {
        localStorage.removeItem(Kept);
      } catch (ignored) {
        // Storage turned off altogether: nothing was kept either.
      }
      if (track.bytes.length <= LinkLimit) {
        unkept = 'This track cannot be kept for your next visit: the browser\'s storage for this page is full or turned off.';
        notice(unkept);
      }
    }
  }
  function kept() {
    try {
      const value = JSON.parse(localStorage.getItem(Kept) || 'null');
      // The plain address brings the last track back; an example's address does so when it is
      // reloaded, and else opens the example as shipped.
      const opened = performance.getEntriesByType('navigation')[0];
      const reload = opened !== undefined && opened.type === 'reload';
      return value && (!addressExample || (reload && value.origin === addressExample)) ? value : null;
    } catch (e) {
      return null;
    }
  }

  function setTrack(bytes, example, options = {}) {
    track = { bytes, example };
    editor.value = latin1(bytes);
    exampleChoice.value = example;
    trackChanged(options);
    scheduleCheck(0);
  }

  // After every change of the track: the link, the kept copy, Back.
  function trackChanged(options = {}) {
    updateLink();
    if (options.keep !== false) keep();
    else unkept = '';
    const back = addressExample || 'twist';
    const revert = $('revert');
    revert.hidden = track.example === back;
    revert.textContent = `Back to the example ${back}`;
    describeCanvas();
  }

  function updateLink() {
    const link = $('share-link');
    const url = new URL(location.href);
    url.search = '';
    url.hash = '';
    const tooBig = !track.example && track.bytes.length > LinkLimit;
    if (tooBig) {
      link.removeAttribute('href');
      link.setAttribute('aria-disabled', 'true');
      $('copy-link').disabled = true;
      notice(`This track is ${kilobytes(track.bytes.length)}: too long for a link (32 KB at most), so it has none, and it is not kept for your next visit.`);
      return;
    }
    if (track.example) url.searchParams.set('example', track.example);
    else url.hash = 'track=' + base64url(track.bytes);
    link.href = url.href;
    link.removeAttribute('aria-disabled');
    $('copy-link').disabled = false;
  }

  // ---- One instance of the program ----

  // With `args` on `bytes`. `hooks.exit(code, out, err, module)` comes when it ends;
  // `hooks.routeClosed(module)` when it has written and closed the route file;
  // `hooks.read(buttons)` at every read of the buttons, `hooks.wait()` when a read waits,
  // `hooks.stderrByte(b)` with every byte the program writes to standard error,
  // `hooks.watchFrame(caption)` with every frame of a watched run.
  function instance(args, bytes, hooks, canvas) {
    const out = [];
    const err = [];
    const module = {
      arguments: args,
      canvas,
      instantiateWasm(imports, receive) {
        // receive() goes on to run the program: what it throws is not a failure to start.
        program()
          .then((m) => WebAssembly.instantiate(m, imports).then((i) => [i, m]))
          .then(([i, m]) => receive(i, m),
                (e) => hooks.exit(-1, [], textBytes('cannot start the program: ' + e + '\n')));
        return {};
      },
      preRun: [
        () => {
          module.FS.init(() => null, (b) => out.push(b), (b) => {
            err.push(b);
            if (hooks.stderrByte) hooks.stderrByte(b);
          });
          module.FS.writeFile('mapa11.txt', bytes);
        },
      ],
      onRouteClosed: () => hooks.routeClosed && hooks.routeClosed(module),
      onRead: (buttons) => hooks.read && hooks.read(buttons),
      onWatchFrame: (caption) => hooks.watchFrame && hooks.watchFrame(caption),
      onWait: () => hooks.wait && hooks.wait(),
      onExit: (code) => hooks.exit(code, out, err, module),
      // A fault of the browser edition itself (no exit code of the program's): -1.
      onAbort: (what) => hooks.exit(-1, out, [...err, ...textBytes('aborted: ' + what + '\n')], module),
    };
    createGridrace(module);
    return module;
  }

  // ---- Runs ----

  // The run on the canvas: {module, ended, done, steps, written, pressed}.
  let run = null;
  let runs = 0;
  // Drive mode: runs drive the car (--drive) instead of tracing.
  let driving = false;

  function routeFile(module) {
    try {
      return module.FS.readFile('vystup.out');
    } catch (e) {
      return null; // no route file was created
    }
  }

  function offerRoute(bytes) {
    if (!bytes) return;
    let link = $('route-download');
    if (!link) {
      link = document.createElement('a');
      link.id = 'route-download';
      link.download = 'vystup.out';
      link.textContent = 'Download vystup.out';
      $('route-offer').append(link);
    }
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.dataset.bytes = String(bytes.length);
    $('route').textContent = bytes.length ? latin1(bytes) : '(empty: no route was traced)';
  }

  function clearResults() {
    for (const id of ['output', 'stderr', 'exit-code', 'route', 'meaning']) $(id).textContent = '';
    const link = $('route-download');
    if (link) {
      URL.revokeObjectURL(link.href);
      link.remove();
    }
  }

  async function endRun() {
    const old = run;
    if (!old || old.ended) return;
    old.module.endProgram();
    // A run ends at its next read of the buttons; one that does not come back is left behind.
    await Promise.race([old.done, new Promise((r) => setTimeout(r, 2000))]);
    old.ended = true;
  }

  // The move counter, at most once a frame.
  let movesShown = false;
  function showMoves() {
    if (movesShown) return;
    movesShown = true;
    requestAnimationFrame(() => {
      movesShown = false;
      if (run && !run.ended && statusLine.dataset.state === 'tracing') {
        $('moves').textContent = moveWord(run.steps);
      }
    });
  }

  async function startRun() {
    leaveDrawing();
    await endRun();
    clearResults();
    notice(track.bytes.length > LinkLimit || unkept ? $('notice').textContent : '');
    // The count of pictures painted starts again with the new instance, as does that of its waits.
    delete screen.dataset.frames;
    delete screen.dataset.waits;
    const bytes = track.bytes;
    const args = driving ? ['--drive'] : $('shortest').checked ? ['--shortest'] : [];
    // Watched, the search shows its rounds on the map first, at the speed chosen.
    if (!driving && $('watch').checked) args.push('--watch=' + $('watch-rate').value);
    const current = { ended: false, steps: 0, written: false, pressed: false, drive: driving, line: [] };
    $('ghost').setAttribute('aria-pressed', 'false');
    const mine = () => run === current && !current.ended;
    current.done = new Promise((resolve) => {
      current.module = instance(args, bytes, {
        wait: () => {
          // The program has done all that the input so far asks of it: scripts can tell.
          if (mine()) screen.dataset.waits = String(Number(screen.dataset.waits || 0) + 1);
          const state = statusLine.dataset.state;
          if (mine() && (state === 'loading' || state === 'watching') && !current.drive) {
            setStatus('waiting', 'Ready: hold the left button, a finger or Space on the map');
          }
        },
        // A drive tells its state on standard error, a line at a time: the status shows it.
        stderrByte: (b) => {
          if (!current.drive) return;
          if (b !== 10) {
            current.line.push(b);
            return;
          }
          const line = latin1(Uint8Array.from(current.line));
          current.line = [];
          if (!mine()) return;
          const driving = /^gridrace: driving: (.*)$/.exec(line);
          const finished = /^gridrace: (finished in .*)$/.exec(line);
          if (driving) setStatus('driving', `Driving: ${driving[1]}`);
          else if (finished) current.finished = 'F' + finished[1].slice(1);
          else if (/^gridrace: no exact route/.test(line)) {
            $('ghost').setAttribute('aria-pressed', 'false');
            notice('No exact route to show: the finish cannot be reached.');
          }
        },
        watchFrame: (caption) => {
          if (mine()) setStatus('watching', 'Watching the search: ' + caption);
        },
        read: (buttons) => {
          if (!mine() || current.drive) return;
          if (buttons !== 0 && !current.pressed) {
            current.pressed = true;
            $('hint').hidden = true;
          }
          if (buttons === 1 && !current.written) {
            current.steps++;
            if (statusLine.dataset.state !== 'tracing') {
              setStatus('tracing', 'Tracing the route back from the finish');
            }
            showMoves();
          }
        },
        routeClosed: (module) => {
          if (!mine()) return;
          const route = routeFile(module);
          offerRoute(route);
          current.written = true;
          const moves = moveWord(routeMoves(route || new Uint8Array(0)));
          const what = current.drive ? current.finished || `Finished in ${moves}` : `Route written: ${moves}`;
          setStatus('written', `${what}. The right button, Escape or End ends the run`);
          $('moves').textContent = moves;
        },
        exit: (code, out, err, module) => {
          const wasMine = run === current;
          current.ended = true;
          // The page keeps the ended run's results, not the run: its instance can go.
          current.module = null;
          resolve();
          if (!wasMine) return;
          const stdout = latin1(Uint8Array.from(out));
          const stderr = latin1(Uint8Array.from(err));
          const route = module ? routeFile(module) : null;
          $('output').textContent = stdout;
          $('stderr').textContent = stderr;
          $('exit-code').textContent = String(code);
          offerRoute(route);
          const meaning = exitMeaning(code, stdout, stderr, route);
          $('meaning').textContent = meaning.long;
          setStatus('ended', `Ended with exit code ${code}: ${meaning.short}`);
        },
      }, screen);
    });
    run = current;
    statusLine.dataset.run = String(++runs);
    setStatus('loading', 'Starting the program: reading the track and searching');
  }

  // ---- Drive mode: the same program with --drive; the buttons press its keys ----

  // What the map's keys do, told under it: the trace's, or in Drive mode the drive's.
  const traceKeys = $('keys').innerHTML;
  const driveKeys = 'Click or tap a cell marked light cyan to move there, a crash mark or the car ' +
    'to crash; with the map focused (Tab), the keypad\'s digits accelerate as they lie from 5, ' +
    'Backspace or <kbd>u</kbd> undoes, <kbd>r</kbd> starts again, <kbd>g</kbd> shows the exact ' +
    'route; the right button, Escape or End ends the run.';

  function setDriving(on) {
    driving = on;
    $('keys').innerHTML = on ? driveKeys : traceKeys;
    $('drive').setAttribute('aria-pressed', String(on));
    $('drive-controls').hidden = !on;
    $('shortest').disabled = on;
    $('watch').disabled = on;
    $('ghost').setAttribute('aria-pressed', 'false');
  }

  // The key `code` to the drive in progress; the map keeps the focus for the keys after it.
  function pressKey(code) {
    if (run && !run.ended && run.drive && run.module) run.module.pressKey(code);
    screen.focus({ preventScroll: true });
  }

  $('drive').addEventListener('click', () => {
    leaveDrawing();
    setDriving(!driving);
    startRun();
  });
  $('undo').addEventListener('click', () => pressKey(8));
  // The ghost's button follows g typed on the map too. (Heard on the document: the canvas
  // carries the program's listeners only, and none once it has ended.)
  document.addEventListener('keydown', (e) => {
    if (e.target === screen && run && !run.ended && run.drive && (e.key === 'g' || e.key === 'G') &&
        !e.ctrlKey && !e.altKey && !e.metaKey) {
      const ghost = $('ghost');
      ghost.setAttribute('aria-pressed', String(ghost.getAttribute('aria-pressed') !== 'true'));
    }
  });
  $('ghost').addEventListener('click', () => {
    const ghost = $('ghost');
    if (run && !run.ended && run.drive) {
      ghost.setAttribute('aria-pressed', String(ghost.getAttribute('aria-pressed') !== 'true'));
    }
    pressKey('g'.charCodeAt(0));
  });

  // ---- The track check, beside the editor ----

  let checkTimer = 0;
  let checks = 0;

  function scheduleCheck(delay, deferred = 0) {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => {
      // A run that is starting goes first (for two seconds at most): its map is on the screen
      // sooner.
      if (run && !run.ended && statusLine.dataset.state === 'loading' && deferred < 100) {
        scheduleCheck(20, deferred + 1);
        return;
      }
      const number = ++checks;
      instance(['--check'], track.bytes, {
        exit: (code, out) => {
          if (number === checks) $('check').textContent = latin1(Uint8Array.from(out));
        },
      });
    }, delay);
  }

  editor.addEventListener('input', () => {
    track = { bytes: editorBytes(), example: '' };
    exampleChoice.value = '';
    trackChanged();
    if (drawing) drawFromTrack();
    scheduleCheck(200);
  });

  // ---- Where a track comes from ----

  async function fetchExample(name) {
    const response = await fetch('examples/' + encodeURIComponent(name) + '/mapa11.txt');
    if (!response.ok) throw new Error('the example ' + name + ' cannot be loaded');
    return new Uint8Array(await response.arrayBuffer());
  }

  async function loadExample(name) {
    setTrack(await fetchExample(name), name);
  }

  async function openFile(file) {
    notice('');
    setTrack(new Uint8Array(await file.arrayBuffer()), '');
    startRun();
  }

  // Nothing runs, nothing is loaded: the page says why.
  async function refuse(text) {
    leaveDrawing();
    await endRun();
    clearResults();
    track = { bytes: new Uint8Array(0), example: '' };
    editor.value = '';
    exampleChoice.value = '';
    $('check').textContent = '';
    trackChanged({ keep: false });
    notice(text);
    setStatus('error', text);
  }

  // The track that the address names: `#track=` with the track itself, or `?example=NAME`, or
  // the track kept from the last visit (see kept), or the example twist. `opening` is true when the page
  // opens (a kept track counts then), false when the address changed in an open page.
  async function loadAddress(opening) {
    const params = new URLSearchParams(location.search);
    addressExample = params.get('example') || '';
    notice('');
    if (location.hash.startsWith('#track=')) {
      const bytes = fromBase64url(location.hash.slice('#track='.length));
      if (!bytes) {
        await refuse('This link\'s track cannot be read (it is not base64url text): nothing was loaded.');
        return;
      }
      setTrack(bytes, '', { keep: false });
      startRun();
      return;
    }
    if (addressExample && !exampleNames.includes(addressExample)) {
      await refuse(`There is no example "${addressExample}". The examples are: ${exampleNames.join(', ')}.`);
      return;
    }
    const last = opening ? kept() : null;
    const fromKept = last && last.track !== undefined ? fromBase64url(last.track) : null;
    if (fromKept) setTrack(fromKept, '');
    else if (last && exampleNames.includes(last.example)) await loadExample(last.example);
    else await loadExample(addressExample || 'twist');
    startRun();
  }

  exampleChoice.addEventListener('change', async () => {
    if (!exampleChoice.value) return;
    notice('');
    await loadExample(exampleChoice.value);
    startRun();
  });
  $('revert').addEventListener('click', async () => {
    notice('');
    await loadExample(addressExample || 'twist');
    startRun();
  });
  $('track-file').addEventListener('change', (e) => {
    if (e.target.files.length) openFile(e.target.files[0]);
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length) openFile(e.dataTransfer.files[0]);
  });
  window.addEventListener('hashchange', () => loadAddress(false));
  window.addEventListener('popstate', () => loadAddress(false));

  $('run').addEventListener('click', startRun);
  $('shortest').addEventListener('change', startRun);
  $('watch').addEventListener('change', startRun);
  // The speed changes the run in progress too.
  $('watch-rate').addEventListener('input', () => {
    const rate = $('watch-rate').value;
    $('watch-rate-shown').value = rate;
    if (run && !run.ended && run.module) run.module.setWatchRate(Number(rate));
  });
  $('end').addEventListener('click', () => {
    if (run && !run.ended) run.module.endProgram();
  });
  $('copy-link').addEventListener('click', async () => {
    const href = $('share-link').href;
    try {
      await navigator.clipboard.writeText(href);
      notice('The link to this track is copied.');
    } catch (e) {
      notice('The link cannot be copied here: use "Link to this track" instead.');
    }
  });

  // ---- Draw mode: the track painted cell by cell on the canvas ----

  // The palette colours of the track characters, as the program draws them; any other
  // character keeps the colour of the cell drawn before it (column by column, top to bottom).
  const colours = { X: '#00aa00', '.': '#0000aa', ':': '#ffff55', C: '#aa5500', S: '#ffffff' };
  const MaxSide = 100;
  let drawing = null; // {grid: rows of characters, rows, cols, brush, stop: AbortController}
  let brush = '.';
  const context = screen.getContext('2d', { alpha: false });

  function paintDrawing() {
    if (!drawing) return;
    const { grid, rows, cols } = drawing;
    // The program's geometry: a cell of side 480 div columns, plus one, at a pitch of as much.
    const size = Math.floor(480 / cols);
    context.fillStyle = '#000000';
    context.fillRect(0, 0, 640, 480);
    let colour = '#000000';
    for (let col = 1; col <= cols; col++) {
      for (let row = 1; row <= rows; row++) {
        colour = colours[grid[row - 1][col - 1]] || colour;
        context.fillStyle = colour;
        context.fillRect((col - 1) * size + col, (row - 1) * size + row, size + 1, size + 1);
      }
    }
  }

  function drawingBytes() {
    return textBytes(drawing.grid.map((line) => line.join('')).join('\r\n') + '\r\n');
  }

  // After a stroke: the editor, the link, the kept copy and the check follow the drawing.
  function strokeDone() {
    track = { bytes: drawingBytes(), example: '' };
    editor.value = latin1(track.bytes);
    exampleChoice.value = '';
    trackChanged();
    scheduleCheck(0);
  }

  function newGrid(rows, cols, cell) {
    return Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (_, c) => cell(r, c)));
  }

  const side = (input) => Math.max(3, Math.min(MaxSide, Math.round(Number(input.value)) || 3));

  // A new drawing: track inside a wall all round.
  function drawNew() {
    const rows = side($('draw-rows'));
    const cols = side($('draw-cols'));
    $('draw-rows').value = rows;
    $('draw-cols').value = cols;
    const edge = (r, c) => r === 0 || c === 0 || r === rows - 1 || c === cols - 1;
    drawing.grid = newGrid(rows, cols, (r, c) => (edge(r, c) ? 'X' : '.'));
    drawing.rows = rows;
    drawing.cols = cols;
    paintDrawing();
    strokeDone();
  }

  // The current track as a drawing: as many rows as lines, as many columns as the first line
  // has, a shorter line filled up with wall, both at most 100.
  function drawFromTrack() {
    const lines = latin1(track.bytes).split(/\r\n|\r|\n/);
    if (lines.length && lines[lines.length - 1] === '') lines.pop();
    if (!lines.length || !lines[0].length) return false;
    const rows = Math.min(MaxSide, lines.length);
    const cols = Math.min(MaxSide, lines[0].length);
    drawing.grid = newGrid(rows, cols, (r, c) => lines[r][c] || 'X');
    drawing.rows = rows;
    drawing.cols = cols;
    $('draw-rows').value = rows;
    $('draw-cols').value = cols;
    paintDrawing();
    return true;
  }

  // The cell under a pointer event, or null off the track.
  function cellAt(e) {
    const box = screen.getBoundingClientRect();
    const x = Math.floor((e.clientX - box.left) * 640 / box.width);
    const y = Math.floor((e.clientY - box.top) * 480 / box.height);
    const pitch = Math.floor(480 / drawing.cols) + 1;
    const col = Math.ceil(x / pitch);
    const row = Math.ceil(y / pitch);
    if (col < 1 || row < 1 || col > drawing.cols || row > drawing.rows) return null;
    return { row, col };
  }

  function paintAt(e) {
    const at = cellAt(e);
    if (!at || drawing.grid[at.row - 1][at.col - 1] === brush) return;
    drawing.grid[at.row - 1][at.col - 1] = brush;
    drawing.changed = true;
    paintDrawing();
  }

  async function enterDrawing() {
    await endRun();
    clearResults();
    drawing = { stop: new AbortController(), changed: false };
    const listen = { signal: drawing.stop.signal };
    screen.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      screen.setPointerCapture(e.pointerId);
      e.preventDefault();
      paintAt(e);
    }, listen);
    screen.addEventListener('pointermove', (e) => {
      if (e.buttons & 1) paintAt(e);
    }, listen);
    const end = () => {
      if (drawing && drawing.changed) {
        drawing.changed = false;
        strokeDone();
      }
    };
    screen.addEventListener('pointerup', end, listen);
    screen.addEventListener('pointercancel', end, listen);
    $('draw').setAttribute('aria-pressed', 'true');
    $('draw-controls').hidden = false;
    delete screen.dataset.frames;
    if (!drawFromTrack()) drawNew();
    setStatus('drawing', 'Drawing: paint cells with the brush chosen, then Run');
  }

  function leaveDrawing() {
    if (!drawing) return;
    drawing.stop.abort();
    drawing = null;
    $('draw').setAttribute('aria-pressed', 'false');
    $('draw-controls').hidden = true;
  }

  $('draw').addEventListener('click', () => {
    if (drawing) {
      leaveDrawing();
      startRun();
    } else {
      enterDrawing();
    }
  });
  $('draw-new').addEventListener('click', drawNew);
  $('draw-current').addEventListener('click', () => {
    if (drawFromTrack()) strokeDone();
  });
  for (const button of document.querySelectorAll('#draw-controls [data-char]')) {
    button.addEventListener('click', () => {
      brush = button.dataset.char;
      for (const other of document.querySelectorAll('#draw-controls [data-char]')) {
        other.setAttribute('aria-pressed', String(other === button));
      }
    });
  }

  // Black, as the screen is before the program draws: every pixel opaque, in palette colour 0.
  // The program's half asks for the same opaque context.
  context.fillStyle = '#000';
  context.fillRect(0, 0, screen.width, screen.height);

  // ---- Start: the examples, then the track of the address, and a run of it ----

  async function start() {
    exampleNames = await (await fetch('examples/index.json')).json();
    for (const name of exampleNames) exampleChoice.append(new Option(name, name));
    await loadAddress(true);
  }
  start().catch((e) => setStatus('error', 'Cannot start: ' + e.message));
})();
