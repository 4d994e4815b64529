// The page around the program: the track (an example, a file, the editor or a shared link),
// runs of the program on the canvas, its output, the route file and the track check.
//
// Every run and every check is an instance of its own (createGridrace, from gridrace.js): it
// gets the track as the exact bytes of mapa11.txt in its in-memory file system and gives back
// standard output, standard error, the exit code and vystup.out.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const editor = $('track-text');
  const exampleChoice = $('example');
  const statusLine = $('status');

  // The program is compiled once; every instance is made from it. Compiling while it loads
  // needs the server to call it application/wasm; any other server gets the plain way.
  const compileWhole = () =>
    fetch('gridrace.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
  const compiled = WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch('gridrace.wasm')).catch(compileWhole)
    : compileWhole();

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
  const editorBytes = () => textBytes(editor.value.replace(/\r\n|\r|\n/g, '\r\n'));

  const base64url = (bytes) =>
    btoa(latin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const fromBase64url = (text) => {
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(plain, (c) => c.charCodeAt(0));
  };

  // The current track: its bytes and, when it is an example as shipped, the example's name.
  let track = { bytes: new Uint8Array(0), example: '' };

  function setTrack(bytes, example) {
    track = { bytes, example };
    editor.value = latin1(bytes);
    exampleChoice.value = example;
    updateLink();
    scheduleCheck(0);
  }

  function updateLink() {
    const url = new URL(location.href);
    url.search = '';
    url.hash = '';
    if (track.example) url.searchParams.set('example', track.example);
    else url.hash = 'track=' + base64url(track.bytes);
    $('share-link').href = url.href;
  }

  function setStatus(state, text) {
    statusLine.dataset.state = state;
    statusLine.textContent = text;
  }

  // One instance of the program with `args` on `bytes`. `hooks.exit(code, out, err)` comes when
  // it ends; `hooks.routeClosed(module)` when it has written and closed the route file.
  function instance(args, bytes, hooks, canvas) {
    const out = [];
    const err = [];
    const module = {
      arguments: args,
      canvas,
      instantiateWasm(imports, receive) {
        // receive() goes on to run the program: what it throws is not a failure to start.
        compiled
          .then((m) => WebAssembly.instantiate(m, imports).then((i) => [i, m]))
          .then(([i, m]) => receive(i, m),
                (e) => hooks.exit(-1, [], textBytes('cannot start the program: ' + e + '\n')));
        return {};
      },
      preRun: [
        () => {
          module.FS.init(() => null, (b) => out.push(b), (b) => err.push(b));
          module.FS.writeFile('mapa11.txt', bytes);
        },
      ],
      onRouteClosed: () => hooks.routeClosed && hooks.routeClosed(module),
      onExit: (code) => hooks.exit(code, out, err, module),
      // A fault of the browser edition itself (no exit code of the program's): -1.
      onAbort: (what) => hooks.exit(-1, out, [...err, ...textBytes('aborted: ' + what + '\n')], module),
    };
    createGridrace(module);
    return module;
  }

  // ---- Runs ----

  let run = null; // the run on the canvas: {module, ended, done}
  let runs = 0;

  function offerRoute(module) {
    let bytes;
    try {
      bytes = module.FS.readFile('vystup.out');
    } catch (e) {
      return; // no route file was created
    }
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
    $('output').textContent = '';
    $('stderr').textContent = '';
    $('exit-code').textContent = '';
    $('route').textContent = '';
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

  async function startRun() {
    await endRun();
    clearResults();
    // The count of pictures painted starts again with the new instance.
    delete screen.dataset.frames;
    const bytes = track.bytes;
    const args = $('shortest').checked ? ['--shortest'] : [];
    const current = { ended: false };
    current.done = new Promise((resolve) => {
      current.module = instance(args, bytes, {
        routeClosed: (module) => {
          if (run === current) offerRoute(module);
        },
        exit: (code, out, err, module) => {
          current.ended = true;
          resolve();
          if (run !== current) return;
          $('output').textContent = latin1(Uint8Array.from(out));
          $('stderr').textContent = latin1(Uint8Array.from(err));
          $('exit-code').textContent = String(code);
          if (module) offerRoute(module);
          setStatus('ended', 'Ended with exit code ' + code);
        },
      }, screen);
    });
    run = current;
    statusLine.dataset.run = String(++runs);
    setStatus('running', 'Running: hold the left button on the map, right button or End to finish');
  }

  // ---- The track check, beside the editor ----

  let checkTimer = 0;
  let checks = 0;

  function scheduleCheck(delay) {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => {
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
    updateLink();
    scheduleCheck(200);
  });

  // ---- Where a track comes from ----

  async function loadExample(name) {
    const response = await fetch('examples/' + encodeURIComponent(name) + '/mapa11.txt');
    if (!response.ok) throw new Error('no example ' + name);
    setTrack(new Uint8Array(await response.arrayBuffer()), name);
  }

  async function openFile(file) {
    setTrack(new Uint8Array(await file.arrayBuffer()), '');
    startRun();
  }

  exampleChoice.addEventListener('change', async () => {
    if (!exampleChoice.value) return;
    await loadExample(exampleChoice.value);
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

  $('run').addEventListener('click', startRun);
  $('shortest').addEventListener('change', startRun);
  $('end').addEventListener('click', () => {
    if (run && !run.ended) run.module.endProgram();
  });

  // ---- The canvas at the largest whole scale that fits, in device pixels ----

  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const width = $('screen-area').clientWidth * ratio;
    const height = Math.max(480, (window.innerHeight - 16) * ratio);
    const scale = Math.max(1, Math.floor(Math.min(width / 640, height / 480)));
    screen.style.width = (640 * scale) / ratio + 'px';
    screen.style.height = (480 * scale) / ratio + 'px';
  }
  window.addEventListener('resize', fitScreen);
  fitScreen();
  // Black, as the screen is before the program draws: every pixel opaque, in palette colour 0.
  // The program's half asks for the same opaque context.
  const context = screen.getContext('2d', { alpha: false });
  context.fillStyle = '#000';
  context.fillRect(0, 0, screen.width, screen.height);

  // ---- Start: the examples, then the track of the address, and a run of it ----

  async function start() {
    const names = await (await fetch('examples/index.json')).json();
    for (const name of names) exampleChoice.append(new Option(name, name));
    const params = new URLSearchParams(location.search);
    const shared = /^#track=([A-Za-z0-9_-]*)$/.exec(location.hash);
    if (shared) setTrack(fromBase64url(shared[1]), '');
    else await loadExample(params.get('example') || 'twist');
    startRun();
  }
  start().catch((e) => setStatus('error', 'Cannot start: ' + e.message));
})();
