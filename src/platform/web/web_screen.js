// The page's half of the web screen (web_screen.cpp): the canvas, the pointer on it, and the
// program's waits for the browser. Each instance of the program has its own.
//
// What the page gives the instance: `canvas`, the <canvas> to draw on, and optionally
// `onRouteClosed`, called once the route file has been written and closed. What the instance
// gives the page: `endProgram()`, the End button (as the right button, for good).

mergeInto(LibraryManager.library, {
  // Once the program has ended (by _exit, which runs no exit handlers: it comes through the
  // page's onExit), the page's elements hold on to nothing of it, and its memory can go.
  $WebScreen__postset: 'Module["endProgram"] = function() { WebScreen.end(); };' +
                       '(function(pageOnExit) {' +
                       '  Module["onExit"] = function(code) {' +
                       '    WebScreen.detach();' +
                       '    if (pageOnExit) pageOnExit(code);' +
                       '  };' +
                       '})(Module["onExit"]);',
  $WebScreen: {
    canvas: null,
    context: null,
    image: null,
    pixels: null,   // the image's pixels, one 32-bit word each
    colours: null,  // the palette, as such words
    screen: 0,      // where the program's screen is in its memory
    frames: 0,      // pictures painted
    framePending: false,
    held: 0,
    pressed: 0,
    x: 0,
    y: 0,
    ended: false,
    event: false,
    waiting: null,  // the wake-up of a read that waits for the pointer
    channel: null,
    listeners: [],

    // Goes on with the program. When it ends there, its exit comes through here as an
    // ExitStatus: that is the end of the run, already reported to the page, not an error.
    resume: function(wakeUp) {
      try {
        wakeUp();
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    },
    wake: function() {
      var wakeUp = WebScreen.waiting;
      if (wakeUp) {
        WebScreen.waiting = null;
        WebScreen.resume(wakeUp);
      }
    },
    end: function() {
      WebScreen.ended = true;
      WebScreen.wake();
    },
    pointer: function(e) {
      var canvas = WebScreen.canvas;
      if (e.type === 'pointerdown') {
        // The release then comes here even when it happens off the canvas.
        canvas.setPointerCapture(e.pointerId);
        e.preventDefault();
      }
      var buttons = e.type === 'pointercancel' ? 0 : e.buttons & 7;
      WebScreen.pressed |= buttons & ~WebScreen.held;
      WebScreen.held = buttons;
      var box = canvas.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) {
        WebScreen.x = Math.min(639, Math.max(0, Math.floor((e.clientX - box.left) * 640 / box.width)));
        WebScreen.y = Math.min(479, Math.max(0, Math.floor((e.clientY - box.top) * 480 / box.height)));
      }
      WebScreen.event = true;
      WebScreen.wake();
    },
    detach: function() {
      WebScreen.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
      WebScreen.listeners = [];
      if (WebScreen.canvas) WebScreen.canvas.style.cursor = '';
    },
    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      WebScreen.listeners.push([target, type, handler]);
    },
    paint: function() {
      WebScreen.framePending = false;
      if (!WebScreen.image) return;
      var pixels = WebScreen.pixels, colours = WebScreen.colours;
      var heap = HEAPU8, at = WebScreen.screen;
      for (var i = 0; i < 640 * 480; i++) pixels[i] = colours[heap[at + i] & 15];
      WebScreen.context.putImageData(WebScreen.image, 0, 0);
      WebScreen.canvas.dataset.frames = String(++WebScreen.frames);
    },
  },

  gridrace_web_open__deps: ['$WebScreen'],
  gridrace_web_open: function(screen, palette) {
    var canvas = Module['canvas'];
    var context = canvas && canvas.getContext ? canvas.getContext('2d', {alpha: false}) : null;
    if (!context) return 0;
    canvas.width = 640;
    canvas.height = 480;
    WebScreen.canvas = canvas;
    WebScreen.context = context;
    WebScreen.image = context.createImageData(640, 480);
    WebScreen.pixels = new Uint32Array(WebScreen.image.data.buffer);
    // The image's bytes are red, green, blue, alpha in memory order.
    var bytes = new Uint8Array(64);
    for (var i = 0; i < 16; i++) {
      bytes.set([HEAPU8[palette + 3 * i], HEAPU8[palette + 3 * i + 1], HEAPU8[palette + 3 * i + 2], 255], 4 * i);
    }
    WebScreen.colours = new Uint32Array(bytes.buffer);
    WebScreen.screen = screen;
    // Hidden until the program shows it.
    canvas.style.cursor = 'none';
    ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'].forEach(function(type) {
      WebScreen.listen(canvas, type, WebScreen.pointer);
    });
    // The right button belongs to the program.
    WebScreen.listen(canvas, 'contextmenu', function(e) { e.preventDefault(); });
    WebScreen.listen(window, 'pagehide', WebScreen.end);
    return 1;
  },

  gridrace_web_close__deps: ['$WebScreen'],
  gridrace_web_close: function() {
    WebScreen.detach();
  },

  gridrace_web_show_cursor__deps: ['$WebScreen'],
  gridrace_web_show_cursor: function() {
    WebScreen.canvas.style.cursor = 'crosshair';
  },

  gridrace_web_show__deps: ['$WebScreen'],
  gridrace_web_show: function() {
    if (!WebScreen.framePending) {
      WebScreen.framePending = true;
      requestAnimationFrame(WebScreen.paint);
    }
  },

  gridrace_web_show_now__deps: ['$WebScreen'],
  gridrace_web_show_now: function() {
    WebScreen.paint();
  },

  gridrace_web_input__deps: ['$WebScreen'],
  gridrace_web_input: function(input) {
    var words = [WebScreen.held, WebScreen.pressed, WebScreen.x, WebScreen.y,
                 WebScreen.ended ? 1 : 0, WebScreen.event ? 1 : 0];
    HEAP32.set(words, input >> 2);
    WebScreen.pressed = 0;
    WebScreen.event = false;
  },

  gridrace_web_wait__deps: ['$WebScreen'],
  gridrace_web_wait: function() {
    Asyncify.handleSleep(function(wakeUp) {
      WebScreen.waiting = wakeUp;
    });
  },

  gridrace_web_yield__deps: ['$WebScreen'],
  gridrace_web_yield: function() {
    // A message comes back at the browser's next turn, with no minimum delay (a timeout of 0
    // may wait 4 ms or more).
    Asyncify.handleSleep(function(wakeUp) {
      if (!WebScreen.channel) WebScreen.channel = new MessageChannel();
      WebScreen.channel.port1.onmessage = function() { WebScreen.resume(wakeUp); };
      WebScreen.channel.port2.postMessage(0);
    });
  },

  gridrace_web_route_closed: function() {
    if (Module['onRouteClosed']) Module['onRouteClosed']();
  },
});
