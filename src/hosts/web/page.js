// The page around the program: the canvas fitted to the device's pixels,
// the keyboard (a real one, a phone's, pastes), the keys a phone lacks, the
// line a screen reader reads, the download link and the button for another
// run. The program reaches it through page_library.js.
var ZyrPage = {
  canvas: document.getElementById('screen'),
  frame: document.getElementById('frame'),
  typing: document.getElementById('typing'),
  keys: document.getElementById('keys'),
  spoken: document.getElementById('spoken'),
  turn: document.getElementById('turn'),
  link: document.getElementById('download'),
  status: document.getElementById('status'),
  again: document.getElementById('again'),
  full: document.getElementById('fullscreen'),
  context: null,
  image: null,
  queue: [],
  wake: null,
  url: null,
  audio: null,
  // Whether this run's application has been offered.
  offered: false,
  // When the program last resumed for an animation frame, and last put an
  // intro frame on the canvas (ms; -1: not since the last wait).
  resumed: -1,
  shown: -1,
  // For the tests and the benchmark: when the first frame of the intro was
  // shown (ms since the page began to load), how many were shown, and the
  // times (ms) of the first frames' work: in all, on the canvas, and the
  // intro's own computing of the next frame.
  stats: {firstIntroFrameMs: -1, introFrames: 0, runs: 0, ended: -1, frameWorkMs: [], putMs: [],
          introMs: []},
  kTimings: 1000,
};
window['zyrPageStats'] = ZyrPage.stats;

// The page's look, given from here rather than from a <style> element, so
// that a Content-Security-Policy without 'unsafe-inline' allows it.
(function() {
  var css =
      'html,body{margin:0;background:#000;color:#aaa;font:15px/1.4 monospace}' +
      // A scroll bar that comes and goes would move the screen off its
      // device pixels without a resize to fit it again.
      'html{scrollbar-gutter:stable}' +
      'main{padding:0 0 12px}' +
      '#frame{position:relative;width:720px}' +
      'canvas{display:block;image-rendering:pixelated;width:720px;height:400px;outline:none}' +
      // The field that takes the keyboard lies over the screen, unseen, so
      // that a tap on the screen is a tap on it.
      '#typing{position:absolute;left:0;top:0;width:100%;height:100%;margin:0;padding:0;' +
      'border:0;opacity:0;resize:none;overflow:hidden;background:transparent;' +
      'color:transparent;caret-color:transparent;font-size:16px;outline:none;cursor:default}' +
      '#keys{display:flex;flex-wrap:wrap;justify-content:center;gap:4px;margin:8px 4px 0}' +
      '#keys[hidden]{display:none}' +
      '#keys button{min-width:44px;min-height:44px;margin:0;padding:0 6px;font-size:14px}' +
      'p{max-width:720px;margin:10px auto 0;padding:0 8px;text-align:center}' +
      'a{color:#5ff}' +
      'button{font:inherit;margin:8px auto 0;display:block}' +
      'button[hidden]{display:none}' +
      // Shown and hidden without moving anything else on the page.
      '.quiet{visibility:hidden}' +
      // Read by screen readers, not seen.
      '#spoken{position:absolute;width:1px;height:1px;margin:0;padding:0;overflow:hidden;' +
      'clip-path:inset(50%);white-space:nowrap}';
  try {
    var sheet = new CSSStyleSheet();
    sheet.replaceSync(css);
    document.adoptedStyleSheets = [sheet];
  } catch (e) {
    // A browser without constructed style sheets (before 2023): a <style>
    // element, which a strict policy blocks there; the page still works,
    // unstyled.
    var style = document.createElement('style');
    style.textContent = css;
    document.head.appendChild(style);
  }
})();

// The date and the random seed can be fixed in the address, for a run that
// repeats exactly: ?date=MM-DD-YYYY&seed=N.
(function() {
  var query = new URLSearchParams(location.search);
  var args = [];
  // A date that the calendar has, as MM-DD-YYYY; anything else is today.
  var date = query.get('date');
  var parts = /^([0-9]{2})-([0-9]{2})-([0-9]{4})$/.exec(date || '');
  if (parts) {
    var day = new Date(Date.UTC(+parts[3], +parts[1] - 1, +parts[2]));
    if (day.getUTCFullYear() === +parts[3] && day.getUTCMonth() === +parts[1] - 1 &&
        day.getUTCDate() === +parts[2]) {
      args.push('--date', date);
    }
  }
  var seed = query.get('seed');
  if (seed && /^[0-9]{1,10}$/.test(seed) && Number(seed) <= 4294967295) args.push('--seed', seed);
  Module['arguments'] = args;
})();

// Opened from the disk, browsers load no WebAssembly: the page says how to
// serve it instead of staying black.
ZyrPage.fromFile = location.protocol === 'file:';
ZyrPage.tell = function(text) {
  ZyrPage.status.textContent = text;
  ZyrPage.status.hidden = false;
};
if (ZyrPage.fromFile) {
  ZyrPage.tell('Opened as a file, the page cannot start: browsers load no WebAssembly from ' +
               'file://. Serve its folder over HTTP instead: in the folder, run ' +
               '"python3 -m http.server 8000" and open http://localhost:8000/.');
}

// A browser that cannot run the program says so below the screen.
Module['onAbort'] = function(what) {
  if (!ZyrPage.fromFile) ZyrPage.tell('The program could not run in this browser: ' + what);
};

// Input waits here until the program asks for it. The queue is bounded:
// what comes beyond it is dropped, as a PC's full keyboard buffer drops
// keys.
ZyrPage.kQueueLimit = 1024;
ZyrPage.push = function(entry) {
  ZyrPage.release();
  if (ZyrPage.queue.length >= ZyrPage.kQueueLimit) return;
  ZyrPage.queue.push(entry);
  if (ZyrPage.wake) ZyrPage.wake();
};

// Typed or pasted text as one entry. An answer holds 255 characters: a
// paste is cut to one more (which rings the bell at the full line), so a
// book pasted takes no longer than a line.
ZyrPage.kTextLimit = 256;
ZyrPage.text = function(text) {
  if (!text) return;
  var kept = '';
  var count = 0;
  for (var character of text) {
    if (++count > ZyrPage.kTextLimit) break;
    kept += character;
  }
  ZyrPage.push('t' + kept);
};

// The screen at the largest whole number of device pixels per pixel of
// the PC that fits the window, or, where that would leave it smaller than
// this many CSS pixels across (a phone held upright), as wide as the
// window allows, pixelated.
ZyrPage.kSmallest = 480;
// The device pixels per CSS pixel that the browser really draws with,
// where it tells (ResizeObserver's device-pixel box).
ZyrPage.measured = 0;
ZyrPage.touch = false;
ZyrPage.fit = function() {
  var ratio = ZyrPage.measured || window.devicePixelRatio || 1;
  var width = document.documentElement.clientWidth || window.innerWidth;
  var keys = ZyrPage.keys.hidden ? 0 : ZyrPage.keys.offsetHeight + 8;
  var roomWidth = width - 16;
  var roomHeight = window.innerHeight - 24 - keys;
  var scale = Math.floor(Math.min(roomWidth * ratio / 720, roomHeight * ratio / 400));
  var cssWidth;
  var cssHeight;
  ZyrPage.sharp = scale >= 1 && 720 * scale / ratio > ZyrPage.kSmallest - 1;
  if (ZyrPage.sharp) {
    cssWidth = 720 * scale / ratio;
    cssHeight = 400 * scale / ratio;
  } else {
    var fitted = Math.max(1, Math.floor(Math.min(roomWidth, roomHeight * 720 / 400) * ratio));
    cssWidth = fitted / ratio;
    cssHeight = Math.round(fitted * 400 / 720) / ratio;
  }
  var style = ZyrPage.canvas.style;
  style.width = cssWidth + 'px';
  style.height = cssHeight + 'px';
  // Centred, on a whole device pixel.
  ZyrPage.frame.style.width = cssWidth + 'px';
  ZyrPage.frame.style.marginLeft = Math.max(0, Math.round((width - cssWidth) / 2 * ratio)) / ratio + 'px';
  ZyrPage.frame.style.paddingTop = Math.round(12 * ratio) / ratio + 'px';
  ZyrPage.turn.hidden = ZyrPage.sharp || !ZyrPage.touch || window.innerWidth > window.innerHeight;
};
window.addEventListener('resize', function() {
  ZyrPage.measured = 0;
  ZyrPage.fit();
});
window.addEventListener('orientationchange', ZyrPage.fit);
try {
  new ResizeObserver(function(entries) {
    var entry = entries[entries.length - 1];
    var device = entry.devicePixelContentBoxSize;
    var css = entry.contentRect.width;
    if (!device || !css || !ZyrPage.sharp || device[0].inlineSize % 720 === 0) return;
    // The browser draws with a slightly other ratio than it says: fitted
    // again by what it really draws. (An emulated phone reports its box in
    // CSS pixels: a ratio far off is not taken.)
    var real = device[0].inlineSize / css;
    var said = window.devicePixelRatio || 1;
    if (Math.abs(real - said) < 0.1 * said &&
        Math.abs(real - (ZyrPage.measured || said)) > 1e-3) {
      ZyrPage.measured = real;
      // After this round of observations, not inside it.
      requestAnimationFrame(ZyrPage.fit);
    }
  }).observe(ZyrPage.canvas, {box: 'device-pixel-content-box'});
} catch (e) {
}

// On a touch screen, the keys that a phone's keyboard lacks, under the
// screen: they keep the keyboard where it is.
ZyrPage.showKeys = function() {
  if (ZyrPage.touch) return;
  ZyrPage.touch = true;
  ZyrPage.keys.hidden = false;
  ZyrPage.fit();
};
if (window.matchMedia && matchMedia('(any-pointer: coarse)').matches) ZyrPage.showKeys();
document.addEventListener('pointerdown', function(event) {
  if (event.pointerType === 'touch') ZyrPage.showKeys();
}, true);
ZyrPage.keys.addEventListener('mousedown', function(event) { event.preventDefault(); });
ZyrPage.keys.addEventListener('pointerdown', function(event) { event.preventDefault(); });
ZyrPage.keys.addEventListener('click', function(event) {
  var button = event.target.closest('button');
  if (!button) return;
  ZyrPage.push(button.getAttribute('data-key'));
  ZyrPage.focus();
});
ZyrPage.fit();

// Keys by their place on the keyboard (KeyboardEvent.code), named as the
// program's key table names them. Only these, F1 to F10 and Ctrl+C are the
// program's; every other key keeps what the browser does with it, and
// printable characters come as text from the input field.
ZyrPage.names = {
  'ArrowUp': 'up', 'ArrowDown': 'down', 'ArrowLeft': 'left', 'ArrowRight': 'right',
  'Home': 'home', 'End': 'end', 'PageUp': 'pgup', 'PageDown': 'pgdn', 'Insert': 'ins',
  'Delete': 'del', 'Enter': 'enter', 'NumpadEnter': 'enter', 'Escape': 'esc',
  'Backspace': 'backspace',
};

ZyrPage.keyName = function(event) {
  var code = event.code;
  var key = event.key;
  if (ZyrPage.names.hasOwnProperty(code)) return ZyrPage.names[code];
  // The keypad without Num Lock: its keys are the cursor keys. A phone's
  // keyboard gives no place at all, only the key.
  if ((!code || /^Numpad/.test(code)) && ZyrPage.names.hasOwnProperty(key)) {
    return ZyrPage.names[key];
  }
  var f = /^F([1-9]|10)$/.exec(code || key);
  if (f) return 'f' + f[1];
  // Ctrl+C by the letter the layout gives (Dvorak's C is elsewhere), by the
  // key's place where the layout has no Latin letters.
  if (event.ctrlKey && !event.altKey && !event.metaKey &&
      (key === 'c' || key === 'C' || (code === 'KeyC' && !/^[a-zA-Z]$/.test(key)))) {
    return 'c';
  }
  return null;
};

// A key that an input method handles (keyCode 229, as a phone's keyboard
// sends them) usually brings its input event too: Enter a line break,
// Backspace a deletion. That event is then the key; the key counts by
// itself only where none comes (Backspace in the empty field), and before
// anything else that comes.
ZyrPage.held = null;
ZyrPage.heldTimer = 0;
ZyrPage.kHoldMs = 50;
ZyrPage.hold = function(entry) {
  ZyrPage.release();
  ZyrPage.held = entry;
  ZyrPage.heldTimer = setTimeout(ZyrPage.release, ZyrPage.kHoldMs);
};
ZyrPage.release = function() {
  var entry = ZyrPage.held;
  if (entry === null) return;
  ZyrPage.held = null;
  clearTimeout(ZyrPage.heldTimer);
  ZyrPage.push(entry);
};
// The key that an input event stands for: the held key is that event.
ZyrPage.inputKey = function(entry) {
  if (ZyrPage.held === entry) {
    ZyrPage.held = null;
    clearTimeout(ZyrPage.heldTimer);
  }
  ZyrPage.push(entry);
};

ZyrPage.typing.addEventListener('keydown', function(event) {
  if (event.isComposing || event.metaKey) return;
  var name = ZyrPage.keyName(event);
  if (name === null) return;
  var modifiers = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0);
  if (event.keyCode === 229) {
    ZyrPage.hold('k' + modifiers + name);
    return;
  }
  event.preventDefault();
  ZyrPage.push('k' + modifiers + name);
});

// Typed text, whatever the keyboard (dead keys, input methods, a phone's
// keyboard): what the field is about to receive goes to the program
// instead, and what still lands in the field is taken from there.
ZyrPage.typing.addEventListener('beforeinput', function(event) {
  var type = event.inputType;
  // A composition ends with its text, taken at its end.
  if (event.isComposing || type === 'insertCompositionText') return;
  if (type === 'insertLineBreak' || type === 'insertParagraph') {
    ZyrPage.inputKey('k0enter');
  } else if (type === 'deleteContentBackward') {
    ZyrPage.inputKey('k0backspace');
  } else if (type === 'deleteContentForward') {
    ZyrPage.inputKey('k0del');
  } else if (/^insert/.test(type) && event.data) {
    ZyrPage.text(event.data);
  } else {
    return;
  }
  event.preventDefault();
});
ZyrPage.takeText = function() {
  var text = ZyrPage.typing.value;
  ZyrPage.typing.value = '';
  ZyrPage.text(text);
};
ZyrPage.typing.addEventListener('input', function(event) {
  if (!event.isComposing) ZyrPage.takeText();
});
ZyrPage.typing.addEventListener('compositionend', ZyrPage.takeText);
ZyrPage.typing.addEventListener('paste', function(event) {
  var text = event.clipboardData && event.clipboardData.getData('text/plain');
  if (!text) return;
  event.preventDefault();
  ZyrPage.text(text);
});

// The keyboard belongs to the program wherever the page is tapped or
// clicked, except on the link and the buttons; a press elsewhere does not
// take it away first (on a phone that would close the keyboard again).
ZyrPage.focus = function() { ZyrPage.typing.focus({preventScroll: true}); };
ZyrPage.owns = function(target) { return !(target.closest && target.closest('a, button')); };
// Said below the screen while keys would not reach the program.
ZyrPage.unfocused = document.getElementById('unfocused');
ZyrPage.typing.addEventListener('blur', function() {
  // The link and the buttons take the keyboard on purpose.
  setTimeout(function() {
    var owner = document.activeElement;
    if (owner === ZyrPage.typing || !ZyrPage.owns(owner)) return;
    ZyrPage.unfocused.style.visibility = 'visible';
  }, 0);
});
ZyrPage.typing.addEventListener('focus', function() {
  ZyrPage.unfocused.style.visibility = '';
});
document.addEventListener('mousedown', function(event) {
  if (event.target !== ZyrPage.typing && ZyrPage.owns(event.target)) event.preventDefault();
});
['pointerup', 'click'].forEach(function(type) {
  document.addEventListener(type, function(event) {
    if (ZyrPage.owns(event.target)) ZyrPage.focus();
  });
});
ZyrPage.focus();

// The whole page on the whole screen, where the browser allows it.
if (document.fullscreenEnabled) {
  ZyrPage.full.hidden = false;
  ZyrPage.full.addEventListener('click', function() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(function() {});
    }
    ZyrPage.focus();
  });
  document.addEventListener('fullscreenchange', function() {
    ZyrPage.full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });
}

ZyrPage.ring = function() {
  // A short beep of the PC's speaker, where the browser lets the page
  // make a sound (after a key press it does).
  try {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!ZyrPage.audio) ZyrPage.audio = new Context();
    var audio = ZyrPage.audio;
    // Bells that come while one sounds (a key held at a full line) are
    // one bell, not a din.
    if (audio.currentTime < (ZyrPage.bellUntil || 0)) return;
    ZyrPage.bellUntil = audio.currentTime + 0.1;
    var tone = audio.createOscillator();
    var gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    gain.gain.value = 0.05;
    tone.connect(gain);
    gain.connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.1);
  } catch (e) {
  }
};

// The meaningful line of the text screen, for screen readers.
ZyrPage.say = function(text) {
  ZyrPage.spoken.textContent = text;
};

// A visitor who asks for less motion starts at the logo: the intro is
// left at once, as by a key.
ZyrPage.still = !!(window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches);
