// The page's half of the web screen (web_screen.cpp): the canvas, the pointer on it, and the
// program's waits for the browser. Each instance of the program has its own.
//
// What the page gives the instance: `canvas`, the <canvas> to draw on, and optionally
// `onRouteClosed`, called once the route file has been written and closed, `onRead(buttons)`,
// called with what every read of the buttons reports to the program, `onWait()`, called
// whenever a read waits for the pointer or the keys, and `onDrive({keys, steps, waiting})`, called with
// the drive's state each time it changes (see WebScreen::ReportDrive). What the instance gives the page:
// `endProgram()`, the End button (as the right button, for good), and `pressKey(code)`, a key
// pressed by one of the page's own controls (its character code).
//
// While the canvas has the focus, the keys typed on it are the keyboard's, and the keyboard is
// also a second mouse: Space or Enter held is the left button, Escape held the right one.

mergeInto(LibraryManager.library, {
  // Once the program has ended (by _exit, which runs no exit handlers: it comes through the
  // page's onExit), the page's elements hold on to nothing of it, and its memory can go.
  $WebScreen__postset: 'Module["endProgram"] = function() { WebScreen.end(); };' +
                       'Module["pressKey"] = function(code) { WebScreen.press(code); };' +
                       'Module["setWatchRate"] = function(rate) { WebScreen.setRate(rate); };' +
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
    held: 0,        // buttons held: the pointer's and the keys' together
    buttons: 0,     // the pointer's buttons held
    keyButtons: 0,  // the buttons that keys hold
    pressed: 0,
    x: 0,
    y: 0,
    ended: false,
    event: false,
    keys: [],       // character codes of the keys typed and not read yet, oldest first
    waiting: null,  // the wake-up of a read that waits for the pointer or a key
    channel: null,
    listeners: [],
    rate: 12,       // frames a second of a watched run
    mark: null,     // the trace's cell, [x0, y0, x1, y1] in screen pixels, or null
    sleeping: 0,    // the timer of a sleep of the program

    // Goes on with the program. When it ends there, its exit comes through here as an
    // ExitStatus: that is the end of the run, already reported to the page, not an error.
    resume: function(wakeUp) {
      try {
        wakeUp();
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    },
    setRate: function(rate) {
      rate = Math.round(Number(rate));
      if (rate >= 1 && rate <= 240) WebScreen.rate = rate;
    },
    wake: function() {
      if (WebScreen.sleeping) {
        clearTimeout(WebScreen.sleeping);
        WebScreen.sleeping = 0;
      }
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
    // As many keys wait as a keyboard buffer holds; later ones are dropped until keys are read.
    press: function(code) {
      if (!WebScreen.canvas || WebScreen.keys.length >= 16) return;
      WebScreen.keys.push(code);
      WebScreen.event = true;
      WebScreen.wake();
    },
    // The character code of a key typed on the canvas, as the keyboard device gives it: the
    // keypad's digits by their place, Backspace 8, Enter 13, a printable character as itself;
    // 0 for any other key and for keys with Ctrl, Alt or the system key.
    keyCode: function(e) {
      if (e.ctrlKey || e.altKey || e.metaKey) return 0;
      var pad = /^Numpad([0-9])$/.exec(e.code);
      if (pad) return 48 + Number(pad[1]);
      if (e.key === 'Backspace') return 8;
      if (e.key === 'Enter') return 13;
      if (e.key.length === 1) {
        var c = e.key.charCodeAt(0);
        if (c >= 32 && c <= 126) return c;
      }
      return 0;
    },
    key: function(e) {
      var code = WebScreen.keyCode(e);
      if (code === 0) return;
      // The key is the program's: Backspace does not go back a page, space does not scroll.
      e.preventDefault();
      WebScreen.press(code);
    },
    pointer: function(e) {
      var canvas = WebScreen.canvas;
      if (e.type === 'pointerdown') {
        // The release then comes here even when it happens off the canvas. (A press that the
        // page hands on once its pointer is up, a tap while zoomed, can no longer be captured.)
        try {
          canvas.setPointerCapture(e.pointerId);
        } catch (error) {
          // nothing to capture
        }
        e.preventDefault();
        // Kept from the mouse events that would have given it the focus: the keys go to it.
        canvas.focus({preventScroll: true});
      }
      WebScreen.buttons = e.type === 'pointercancel' ? 0 : e.buttons & 7;
      WebScreen.hold();
      var box = canvas.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) {
        WebScreen.x = Math.min(639, Math.max(0, Math.floor((e.clientX - box.left) * 640 / box.width)));
        WebScreen.y = Math.min(479, Math.max(0, Math.floor((e.clientY - box.top) * 480 / box.height)));
      }
      WebScreen.event = true;
      WebScreen.wake();
    },
    hold: function() {
      var held = WebScreen.buttons | WebScreen.keyButtons;
      WebScreen.pressed |= held & ~WebScreen.held;
      WebScreen.held = held;
    },
    keyButton: function(e) {
      if (e.ctrlKey || e.altKey || e.metaKey) return 0;
      if (e.key === ' ' || e.key === 'Enter') return 1;
      if (e.key === 'Escape') return 2;
      return 0;
    },
    keyHold: function(e) {
      var button = WebScreen.keyButton(e);
      if (e.type === 'blur') {
        // A key released while the focus is elsewhere is never heard of: all count as released.
        if (!WebScreen.keyButtons) return;
        WebScreen.keyButtons = 0;
      } else if (!button) {
        return;
      } else {
        // Not a scroll of the page, nor a click of the canvas.
        e.preventDefault();
        if (e.type === 'keydown') WebScreen.keyButtons |= button;
        else WebScreen.keyButtons &= ~button;
      }
      WebScreen.hold();
      WebScreen.event = true;
      WebScreen.wake();
    },
    detach: function() {
      // A port with a handler stays alive, and with it everything its handler reaches: the
      // whole instance.
      if (WebScreen.channel) {
        WebScreen.channel.port1.onmessage = null;
        WebScreen.channel.port1.close();
        WebScreen.channel.port2.close();
        WebScreen.channel = null;
      }
      WebScreen.waiting = null;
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
      // The trace's mark, a ring over the picture one screen pixel wide; the screen keeps its own.
      var m = WebScreen.mark;
      if (m) {
        var context = WebScreen.context;
        context.fillStyle = 'rgb(255, 85, 255)';
        context.fillRect(m[0], m[1], m[2] - m[0] + 1, 1);
        context.fillRect(m[0], m[3], m[2] - m[0] + 1, 1);
        context.fillRect(m[0], m[1], 1, m[3] - m[1] + 1);
        context.fillRect(m[2], m[1], 1, m[3] - m[1] + 1);
      }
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
    ['keydown', 'keyup', 'blur'].forEach(function(type) {
      WebScreen.listen(canvas, type, WebScreen.keyHold);
    });
    // The right button belongs to the program.
    WebScreen.listen(canvas, 'contextmenu', function(e) { e.preventDefault(); });
    // Keys come from the canvas while it has the focus: it takes it like a control.
    if (!canvas.hasAttribute('tabindex')) canvas.tabIndex = 0;
    WebScreen.keys = [];
    WebScreen.listen(canvas, 'keydown', WebScreen.key);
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
    if (Module['onWait']) Module['onWait']();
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

  gridrace_web_rate__deps: ['$WebScreen'],
  gridrace_web_rate: function() {
    return WebScreen.rate;
  },

  gridrace_web_set_rate__deps: ['$WebScreen'],
  gridrace_web_set_rate: function(rate) {
    WebScreen.setRate(rate);
  },

  gridrace_web_sleep__deps: ['$WebScreen'],
  gridrace_web_sleep: function(ms) {
    // As a wait for the pointer, which wakes it early too, with a timer of its own.
    Asyncify.handleSleep(function(wakeUp) {
      WebScreen.waiting = wakeUp;
      WebScreen.sleeping = setTimeout(function() {
        WebScreen.sleeping = 0;
        WebScreen.wake();
      }, ms);
    });
  },

  gridrace_web_end_asked__deps: ['$WebScreen'],
  gridrace_web_end_asked: function() {
    return WebScreen.ended || ((WebScreen.held | WebScreen.pressed) & 2) ? 1 : 0;
  },

  gridrace_web_caption: function(caption) {
    if (Module['onWatchFrame']) Module['onWatchFrame'](UTF8ToString(caption));
  },

  gridrace_web_mark__deps: ['$WebScreen'],
  gridrace_web_mark: function(x0, y0, x1, y1) {
    WebScreen.mark = x1 < x0 ? null : [x0, y0, x1, y1];
    if (!WebScreen.framePending) {
      WebScreen.framePending = true;
      requestAnimationFrame(WebScreen.paint);
    }
  },

  gridrace_web_key__deps: ['$WebScreen'],
  gridrace_web_key: function(peek) {
    if (WebScreen.keys.length === 0) return 0;
    return peek ? WebScreen.keys[0] : WebScreen.keys.shift();
  },

  gridrace_web_route_closed: function() {
    if (Module['onRouteClosed']) Module['onRouteClosed']();
  },

  gridrace_web_read: function(buttons) {
    if (Module['onRead']) Module['onRead'](buttons);
  },

  gridrace_web_drive: function(keys, steps, noPerson) {
    if (Module['onDrive']) {
      Module['onDrive']({keys: UTF8ToString(keys), steps: UTF8ToString(steps), waiting: noPerson !== 0});
    }
  },
});
