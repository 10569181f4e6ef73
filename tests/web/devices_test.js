// The page on the devices visitors come with, in headless Chromium with
// device emulation: a phone typing a whole run through input events and
// the on-screen keys, display scales, narrow windows, a huge paste, a
// screen reader's view, a strict Content-Security-Policy, less motion, and
// the page opened as a file.
//
//   ZYRAPP    the native binary (build/dev/zyrapp)
//   ZYR_PAGE  the folder of the built page (build/web/web)
//   CHROMIUM  the browser (/usr/bin/chromium)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('./serve.js');
const {timedPaste} = require('./paste.js');

const kTop = path.resolve(__dirname, '../..');
const kZyrapp = process.env.ZYRAPP || path.join(kTop, 'build/dev/zyrapp');
const kPage = process.env.ZYR_PAGE || path.join(kTop, 'build/web/web');
const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kDate = '09-21-1996';
const kSeed = '3';
const kPhone = {viewport: {width: 375, height: 667}, deviceScaleFactor: 3, isMobile: true,
                hasTouch: true};
const kStrict = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

let browser;
test.before(async () => {
  browser = await chromium.launch({executablePath: kChromium, args: ['--no-sandbox']});
});
test.after(async () => {
  await browser.close();
});

// A page of its own server and browser context; closed when `t` ends.
async function open(t, contextOptions = {}, serveOptions = {}, query = '') {
  const server = await serve(kPage, serveOptions);
  const context = await browser.newContext(contextOptions);
  t.after(async () => {
    await context.close();
    await server.close();
  });
  const page = await context.newPage();
  // What a Content-Security-Policy blocked.
  await page.addInitScript(() => {
    window.zyrViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.zyrViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url + query);
  return {page, errors};
}

async function until(page, what, predicate, arg) {
  await page.waitForFunction(predicate, arg, {timeout: 20000}).catch(() => {
    throw new Error(`timed out waiting for ${what}`);
  });
}

// What a screen reader is told of the text screen.
async function spoken(page, what, pattern) {
  await until(page, what, (source) => new RegExp(source).test(
      document.getElementById('spoken').textContent), pattern.source);
}

// The canvas as the device draws it: its box in CSS pixels and in device
// pixels. (ResizeObserver's device-pixel content box would say it too, but
// under emulation Chromium gives it in CSS pixels.)
function screenBox(page) {
  return page.evaluate(() => new Promise((resolve) => {
    // Measured after the page has fitted it to the latest size.
    requestAnimationFrame(() => {
      const canvas = document.getElementById('screen');
      const rect = canvas.getBoundingClientRect();
      resolve({left: rect.left, right: rect.right, top: rect.top, width: rect.width,
               deviceWidth: rect.width * devicePixelRatio,
               deviceHeight: rect.height * devicePixelRatio,
               ratio: devicePixelRatio, viewport: document.documentElement.clientWidth,
               rendering: getComputedStyle(canvas).imageRendering});
    });
  }));
}

// A line break, a deletion: the input events a phone's keyboard sends for
// Enter and Backspace.
function inputEvent(page, inputType) {
  return page.evaluate((type) => {
    const event = new InputEvent('beforeinput', {inputType: type, bubbles: true, cancelable: true});
    document.activeElement.dispatchEvent(event);
  }, inputType);
}

// A key as a phone's input method reports it: a name, no place, key code
// 229, with or without its input event after it.
async function imeKey(session, key) {
  await session.send('Input.dispatchKeyEvent',
                     {type: 'rawKeyDown', key, code: '', windowsVirtualKeyCode: 229});
  await session.send('Input.dispatchKeyEvent',
                     {type: 'keyUp', key, code: '', windowsVirtualKeyCode: 229});
}

test('a phone types a whole run through input events and the on-screen keys', async (t) => {
  // The native run of the same keys.
  const native = fs.mkdtempSync(path.join(os.tmpdir(), 'zyr-phone-'));
  t.after(() => fs.rmSync(native, {recursive: true, force: true}));
  const answers = ['Kelmor', '"Smith, John"', 'Caf\u00e9 - 1996...'];
  let script = 'x\n{Down}{Down}{Alt+F1}{Alt+F9}{Enter}\n';
  script += answers.map((answer) => `${answer}{Enter}\n`).join('');
  // The other answers left empty, and the closing screen's key.
  script += '{Enter}\n'.repeat(52 - answers.length + 1);
  fs.writeFileSync(path.join(native, 'keys'), script);
  const result = childProcess.spawnSync(
      kZyrapp, ['--script', 'keys', '--date', kDate, '--seed', kSeed], {cwd: native});
  assert.equal(result.status, 0, `the native run failed: ${result.stderr}`);

  const {page, errors} = await open(t, {...kPhone, acceptDownloads: true}, {},
                                    `?date=${kDate}&seed=${kSeed}`);
  await until(page, 'the intro', () => window.zyrPageStats.introFrames > 0);
  const box = await screenBox(page);
  assert.ok(box.left >= 0 && box.right <= 375, JSON.stringify(box));
  assert.ok(await page.locator('#keys').isVisible(), 'the on-screen keys');

  // A tap on the screen gives the page the keyboard, and it stays there.
  await page.touchscreen.tap((box.left + box.right) / 2, box.top + 100);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  const session = await page.context().newCDPSession(page);
  const type = (text) => session.send('Input.insertText', {text});

  await type('x');
  await spoken(page, 'the menu', /^\.Courier\.$/);
  for (const key of ['k0down', 'k0down', 'k2f1', 'k2f9']) {
    await page.tap(`#keys [data-key="${key}"]`);
  }
  await spoken(page, 'the highlight on Distro Site', /^\.Distro Site\.$/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  await page.tap('#keys [data-key="k0enter"]');

  // The questionnaire: a screen reader has the question.
  await spoken(page, 'the first question', /^Handle:$/);
  const tree = await page.locator('body').ariaSnapshot();
  assert.match(tree, /Handle:/);
  // Typed, mended with Backspace in the empty field (a key without an
  // input event) and ended with Enter (a key and its line break: one
  // Enter, or the next answer would be skipped).
  await type('Kelmorx');
  await imeKey(session, 'Backspace');
  await spoken(page, 'the handle', /^Handle: Kelmor$/);
  await imeKey(session, 'Enter');
  await inputEvent(page, 'insertLineBreak');
  // A phone's smart quotes, as the visitor meant them; a deletion.
  await type('\u201cSmith, John\u201d!');
  await inputEvent(page, 'deleteContentBackward');
  await inputEvent(page, 'insertLineBreak');
  // A composition, a dash and an ellipsis.
  await type('Caf');
  await session.send('Input.imeSetComposition', {text: 'e', selectionStart: 1, selectionEnd: 1});
  await session.send('Input.imeSetComposition', {text: '\u00e9', selectionStart: 1, selectionEnd: 1});
  await type('\u00e9');
  await type(' \u2013 1996\u2026');
  await inputEvent(page, 'insertLineBreak');
  for (let i = answers.length; i < 52; ++i) await inputEvent(page, 'insertLineBreak');

  const link = page.locator('#download');
  await link.waitFor({state: 'visible', timeout: 20000});
  await spoken(page, 'the closing message', /^If You Have Finished .* current dir!!! \[pause\]$/);
  const [download] = await Promise.all([page.waitForEvent('download'), link.tap()]);
  const bytes = fs.readFileSync(await download.path());
  assert.deepEqual(bytes, fs.readFileSync(path.join(native, 'zyr1996.app')));
  assert.deepEqual(errors, []);
});

test('the screen fits every viewport, sharp where it can be', async (t) => {
  // [what, context options, whether whole device pixels are expected]
  const cases = [
    ['a desktop at 150 %', {viewport: {width: 1280, height: 800}, deviceScaleFactor: 1.5}, true],
    ['a desktop at 125 %', {viewport: {width: 1280, height: 800}, deviceScaleFactor: 1.25}, true],
    ['a desktop at 100 %', {viewport: {width: 1280, height: 800}, deviceScaleFactor: 1}, true],
    ['a window 700 px wide', {viewport: {width: 700, height: 600}}, false],
    ['a phone held upright', kPhone, false],
    ['a phone on its side', {...kPhone, viewport: {width: 667, height: 375}}, true],
  ];
  for (const [what, options, sharp] of cases) {
    await t.test(what, async (t) => {
      const {page, errors} = await open(t, options);
      const box = await screenBox(page);
      const detail = JSON.stringify(box);
      assert.ok(box.left >= 0 && box.right <= box.viewport + 1e-6, `cut off: ${detail}`);
      assert.ok(Math.abs(box.left + box.right - box.viewport) <= 1, `not centred: ${detail}`);
      assert.equal(box.rendering, 'pixelated');
      assert.ok(Math.abs(box.deviceHeight - box.deviceWidth * 400 / 720) <= 1, detail);
      if (sharp) {
        // Layout keeps positions in 1/64 CSS pixel: within that of whole
        // device pixels is on them.
        const slack = box.ratio / 64 + 1e-3;
        const scale = Math.round(box.deviceWidth / 720);
        assert.ok(scale >= 1 && Math.abs(box.deviceWidth - 720 * scale) < slack &&
                  Math.abs(box.deviceHeight - 400 * scale) < slack,
                  `not whole device pixels: ${detail}`);
        const left = box.left * box.ratio;
        assert.ok(Math.abs(left - Math.round(left)) < slack, `between device pixels: ${detail}`);
      } else {
        assert.ok(box.width >= Math.min(box.viewport - 16, 480) - 1, `too small: ${detail}`);
      }
      assert.deepEqual(errors, []);
    });
  }
  // Turned on its side and back, the phone's screen is fitted again.
  await t.test('a phone turned', async (t) => {
    const {page} = await open(t, kPhone);
    await page.setViewportSize({width: 667, height: 375});
    const side = await screenBox(page);
    assert.ok(Math.abs(side.deviceWidth - 1440) < 0.05, JSON.stringify(side));
    await page.setViewportSize({width: 375, height: 667});
    const upright = await screenBox(page);
    assert.ok(upright.right <= 375, JSON.stringify(upright));
    assert.ok(await page.locator('#turn').isVisible(), 'the hint to turn the phone');
  });
});

test('a 64 KiB paste fills the answer at once', async (t) => {
  const {page} = await open(t);
  await page.locator('#typing').focus();
  await page.keyboard.insertText('x');
  await spoken(page, 'the menu', /^\.Courier\.$/);
  await page.keyboard.press('Enter');
  await spoken(page, 'the first question', /^Handle:$/);
  const paste = 'pasted '.repeat(Math.ceil(65536 / 7)).slice(0, 65536);
  const expected = 'Handle: ' + paste.slice(0, 255).trim();
  const elapsed = await timedPaste(page, paste, expected);
  assert.ok(elapsed < 100, `${elapsed} ms`);
  // The page goes on as before: the next key is the next answer's.
  await page.keyboard.press('Enter');
  await spoken(page, 'the next question', /^Real First & Last Name:$/);
});

test('the page runs under a strict policy, with less motion, and with a Dvorak layout', async (t) => {
  const {page, errors} = await open(t, {reducedMotion: 'reduce'},
                                    {headers: {'Content-Security-Policy': kStrict}});
  // Started at the logo: the intro left at once.
  await spoken(page, 'the menu', /^\.Courier\.$/);
  // Nothing blocked but the empty icon the page names so that no browser
  // asks for one.
  const violations = await page.evaluate(() => window.zyrViolations);
  assert.ok(violations.every((v) => /^img-src data/.test(v)), JSON.stringify(violations));
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('spoken')).position),
               'absolute', 'the page\'s style applies');
  assert.ok(await page.locator('#keyline').isVisible());
  assert.deepEqual(errors, []);

  // [code, key, modifiers, whether the page keeps it from the browser]
  const cases = [
    // A phone's keyboard names the key but gives no place for it.
    ['', 'Enter', {}, true],
    ['', 'Backspace', {}, true],
    ['', 'ArrowDown', {}, true],
    ['', 'Unidentified', {}, false],
    // Ctrl+C is the letter C wherever the layout puts it.
    ['KeyI', 'c', {ctrlKey: true}, true],
    ['KeyC', 'j', {ctrlKey: true}, false],
    ['KeyC', '\u0441', {ctrlKey: true}, true],
  ];
  const kept = await page.evaluate((list) => list.map(([code, key, modifiers]) => {
    const event = new KeyboardEvent('keydown', {code, key, cancelable: true, ...modifiers});
    document.getElementById('typing').dispatchEvent(event);
    return event.defaultPrevented;
  }), cases);
  for (let i = 0; i < cases.length; ++i) {
    assert.equal(kept[i], cases[i][3], JSON.stringify(cases[i]));
  }
});

test('opened as a file, the page says how to serve it', async (t) => {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto('file://' + path.join(kPage, 'index.html'));
  await page.locator('#status').waitFor({state: 'visible'});
  assert.match(await page.locator('#status').textContent(), /python3 -m http\.server/);
});
