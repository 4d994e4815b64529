// Running the program: every run and every check is an instance of its own (createGridrace,
// from gridrace.js). It gets the track as the exact bytes of mapa11.txt in its in-memory file
// system and gives back standard output, standard error, the exit code and vystup.out. Once an
// instance has ended, nothing on the page holds on to it.
import { latin1, moveWord, routeMoves, textBytes } from './util.js';

// The program is compiled once; every instance is made from it. Compiling while it loads
// needs the server to call it application/wasm; any other server gets the plain way. It is
// fetched once the page has been shown (or when the first instance needs it): the page's
// text comes first.
const compileWhole = () =>
  fetch('gridrace.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
let compiling = null;
export function program() {
  compiling ??= WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch('gridrace.wasm')).catch(compileWhole)
    : compileWhole();
  return compiling;
}

// With `args` on `bytes`. `hooks.exit(code, out, err, module)` comes when it ends;
// `hooks.routeClosed(module)` when it has written and closed the route file;
// `hooks.read(buttons)` at every read of the buttons, `hooks.wait()` when a read waits,
// `hooks.stderrByte(b)` with every byte the program writes to standard error,
// `hooks.watchFrame(caption)` with every frame of a watched run, `hooks.drive(state)` with the
// drive's state each time it changes.
export function instance(args, bytes, hooks, canvas) {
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
    onDrive: (state) => hooks.drive && hooks.drive(state),
    onWait: () => hooks.wait && hooks.wait(),
    onExit: (code) => hooks.exit(code, out, err, module),
    // A fault of the browser edition itself (no exit code of the program's): -1.
    onAbort: (what) => hooks.exit(-1, out, [...err, ...textBytes('aborted: ' + what + '\n')], module),
  };
  createGridrace(module);
  return module;
}

// The route file an instance left; null when it created none.
export function routeFile(module) {
  try {
    return module.FS.readFile('vystup.out');
  } catch (e) {
    return null;
  }
}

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
export function exitMeaning(code, stdout, stderr, route) {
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
  if (code === 64) {
    // What the program says of it, the drivers of a race say.
    const why = /^gridrace: (.*)$/m.exec(stderr);
    return why ? { short: why[1], long: `The program refused its command line: ${why[1]}.` }
      : { short: 'bad command line', long: 'The command line cannot be used.' };
  }
  if (code === 1) return { short: 'no screen', long: 'No screen could be opened for the program.' };
  if (code === -1) return { short: 'the browser failed', long: 'The browser could not run the program (see standard error).' };
  return { short: 'exit code ' + code, long: 'The program ended with exit code ' + code + '.' };
}

// Standard output of an ended instance as text.
export const outputText = (bytes) => latin1(Uint8Array.from(bytes));
