// The page around the program: the canvas at a whole-number scale, the
// keyboard, the download link and the button for another run. The program
// reaches it through page_library.js.
var ZyrPage = {
  canvas: document.getElementById('screen'),
  typing: document.getElementById('typing'),
  link: document.getElementById('download'),
  status: document.getElementById('status'),
  again: document.getElementById('again'),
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

// A browser that cannot run the program says so below the screen.
Module['onAbort'] = function(what) {
  ZyrPage.status.textContent = 'The program could not run in this browser: ' + what;
  ZyrPage.status.hidden = false;
};

// Input waits here until the program asks for it. The queue is bounded:
// what comes beyond it (a paste of a whole book) is dropped, as a PC's
// full keyboard buffer drops keys.
ZyrPage.kQueueLimit = 1024;
ZyrPage.push = function(entry) {
  if (ZyrPage.queue.length >= ZyrPage.kQueueLimit) return;
  ZyrPage.queue.push(entry);
  if (ZyrPage.wake) ZyrPage.wake();
};

// The largest whole-number scale that fits the window, at least 1.
ZyrPage.fit = function() {
  var scale = Math.max(1, Math.floor(Math.min((window.innerWidth - 16) / 720,
                                              (window.innerHeight - 140) / 400)));
  ZyrPage.canvas.style.width = 720 * scale + 'px';
  ZyrPage.canvas.style.height = 400 * scale + 'px';
};
window.addEventListener('resize', ZyrPage.fit);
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
  if (ZyrPage.names.hasOwnProperty(code)) return ZyrPage.names[code];
  // The keypad without Num Lock: its keys are the cursor keys.
  if (/^Numpad/.test(code) && ZyrPage.names.hasOwnProperty(event.key)) {
    return ZyrPage.names[event.key];
  }
  var f = /^F([1-9]|10)$/.exec(code);
  if (f) return 'f' + f[1];
  if (code === 'KeyC' && event.ctrlKey && !event.altKey && !event.metaKey) return 'c';
  return null;
};

ZyrPage.typing.addEventListener('keydown', function(event) {
  if (event.isComposing || event.metaKey) return;
  var name = ZyrPage.keyName(event);
  if (name === null) return;
  event.preventDefault();
  var modifiers = (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0);
  ZyrPage.push('k' + modifiers + name);
});

// Typed text, whatever the keyboard layout (dead keys and input methods
// included): what the field received goes to the program and the field is
// emptied again.
ZyrPage.takeText = function() {
  var text = ZyrPage.typing.value;
  ZyrPage.typing.value = '';
  // One character an entry, each a key of its own for the program.
  for (var character of text) {
    if (ZyrPage.queue.length >= ZyrPage.kQueueLimit) break;
    ZyrPage.push('t' + character);
  }
};
ZyrPage.typing.addEventListener('input', function(event) {
  if (!event.isComposing) ZyrPage.takeText();
});
ZyrPage.typing.addEventListener('compositionend', ZyrPage.takeText);

// The keyboard belongs to the program wherever the page is clicked, except
// on the link and the button.
ZyrPage.focus = function() { ZyrPage.typing.focus({preventScroll: true}); };
// Said below the screen while keys would not reach the program.
ZyrPage.unfocused = document.getElementById('unfocused');
ZyrPage.typing.addEventListener('blur', function() {
  // The link and the button take the keyboard on purpose.
  setTimeout(function() {
    var owner = document.activeElement;
    if (owner !== ZyrPage.typing && owner !== ZyrPage.link && owner !== ZyrPage.again) {
      ZyrPage.unfocused.style.visibility = 'visible';
    }
  }, 0);
});
ZyrPage.typing.addEventListener('focus', function() {
  ZyrPage.unfocused.style.visibility = '';
});
document.addEventListener('pointerup', function(event) {
  if (event.target !== ZyrPage.link && event.target !== ZyrPage.again) ZyrPage.focus();
});
ZyrPage.focus();
