// The page in headless Chromium against the native program: the same run
// typed into both, the pictures of the intro and the logo compared pixel
// for pixel, the downloaded application compared byte for byte.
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
const zlib = require('zlib');
const {chromium} = require('playwright-core');
const {serve} = require('./serve.js');
const {readPng} = require('./png.js');

const kTop = path.resolve(__dirname, '../..');
const kZyrapp = process.env.ZYRAPP || path.join(kTop, 'build/dev/zyrapp');
const kPage = process.env.ZYR_PAGE || path.join(kTop, 'build/web/web');
const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kDate = '06-15-1996';
const kSeed = '7';
const kWidth = 720;
const kHeight = 400;
// The intro frames whose pictures are compared.
const kIntroFrames = [1, 2, 40];

// The run, step by step: [kind, value] with kind 'key' (a key by its
// KeyboardEvent name and its key-script name), 'text' (typed characters),
// 'paste' (characters that come in one input event) or 'logo' (the logo
// screen is compared here).
function key(page, script) {
  return ['key', page, script];
}
const kRun = (() => {
  const steps = [['text', 'x'], ['logo']];
  // Keys the menu ignores (F5 would reload a page that let it through),
  // then Alt+F9 twice and Alt+F1, which move like Down and Up, and Down:
  // the Distro Site row.
  steps.push(key('F5', 'F5'), key('ArrowLeft', 'Left'));
  steps.push(key('Alt+F9', 'Alt+F9'), key('Alt+F9', 'Alt+F9'), key('Alt+F1', 'Alt+F1'));
  steps.push(key('ArrowDown', 'Down'), key('Enter', 'Enter'));
  // Handle: typed, then mended with Left, Home, Delete, End and Backspace.
  steps.push(['text', 'xKelmr'], key('ArrowLeft', 'Left'), ['text', 'o'], key('Home', 'Home'));
  steps.push(key('Delete', 'Del'), key('End', 'End'), ['text', '!'], key('Backspace', 'Backspace'));
  steps.push(key('Enter', 'Enter'));
  // RealName: Esc clears the line; characters of other keyboards.
  steps.push(['text', 'wrong'], key('Escape', 'Esc'), ['text', 'Renée Müller'], key('Enter', 'Enter'));
  steps.push(['paste', '555-0199 "Ça va" ½'], key('Enter', 'Enter'));
  // The other answers: a few typed, the rest left empty.
  for (let i = 3; i < 52; ++i) {
    if (i % 10 === 0) steps.push(['text', `"Answer ${i}: café, 1996 {ok}"`]);
    steps.push(key('Enter', 'Enter'));
  }
  return steps;
})();

// The same run as a key script for the native program.
function keyScript() {
  let text = kIntroFrames.map((frame, i) => {
    const wait = frame - (i === 0 ? 1 : kIntroFrames[i - 1]);
    return (wait > 0 ? `{wait ${wait}}` : '') + `{snap intro${frame} vga2x}`;
  }).join('');
  for (const [kind, value, script] of kRun) {
    if (kind === 'logo') text += '{snap logo text}';
    if (kind === 'key') text += `{${script}}`;
    if (kind === 'text' || kind === 'paste') text += value.replace(/\{/g, '{{');
    text += '\n';
  }
  // The pause at the end.
  return text + '{Enter}\n';
}

function runNative() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zyr-page-'));
  fs.writeFileSync(path.join(dir, 'keys'), keyScript());
  const result = childProcess.spawnSync(
      kZyrapp, ['--script', 'keys', '--snapshots', 'snaps', '--date', kDate, '--seed', kSeed],
      {cwd: dir, encoding: 'utf8'});
  assert.equal(result.status, 0, `the native run failed: ${result.stderr}`);
  return dir;
}

// Pixels that differ between the canvas and a picture placed at `left`.
function differences(canvas, picture, left) {
  const found = [];
  for (let y = 0; y < kHeight; ++y) {
    for (let x = 0; x < kWidth; ++x) {
      const px = x - left;
      const inside = px >= 0 && px < picture.width && y < picture.height;
      for (let c = 0; c < 4; ++c) {
        const want = inside ? picture.rgba[4 * (y * picture.width + px) + c] : c === 3 ? 255 : 0;
        if (canvas[4 * (y * kWidth + x) + c] !== want) {
          found.push([x, y]);
          break;
        }
      }
    }
  }
  return found;
}

// Whether every difference lies on the cursor's underline, scan lines 13
// and 14 of one 9x16 cell: the page shows the cursor, the picture does not.
function onlyTheCursor(found) {
  if (found.length === 0) return true;
  const cell = (p) => `${Math.floor(p[0] / 9)},${Math.floor(p[1] / 16)}`;
  return found.every((p) => cell(p) === cell(found[0]) && p[1] % 16 >= 13 && p[1] % 16 <= 14);
}

async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d')
        .getImageData(0, 0, 720, 400).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Keeps copies of chosen frames as the page puts them on the canvas; the
// first frames of the page are the intro's.
function captureFrames(wanted) {
  window.zyrCaptured = {};
  let count = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
    put.call(this, image, ...rest);
    ++count;
    if (wanted.includes(count)) {
      let text = '';
      for (let i = 0; i < image.data.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, image.data.subarray(i, i + 0x8000));
      }
      window.zyrCaptured[count] = btoa(text);
    }
  };
}

async function until(page, what, predicate, arg) {
  await page.waitForFunction(predicate, arg, {timeout: 20000}).catch(() => {
    throw new Error(`timed out waiting for ${what}`);
  });
}

test('a whole run in the page matches the native run', async (t) => {
  const native = runNative();
  const server = await serve(kPage);
  const browser = await chromium.launch({executablePath: kChromium, args: ['--no-sandbox']});
  t.after(async () => {
    await browser.close();
    await server.close();
    fs.rmSync(native, {recursive: true, force: true});
  });
  const page = await browser.newPage({acceptDownloads: true});
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const requests = [];
  page.on('request', (request) => requests.push(request.url().split('?')[0]));
  await page.addInitScript(captureFrames, kIntroFrames);
  await page.goto(`${server.url}?date=${kDate}&seed=${kSeed}`);
  // The canvas at a whole-number scale, pixelated.
  const look = await page.evaluate(() => {
    const style = getComputedStyle(document.getElementById('screen'));
    return {width: parseFloat(style.width), height: parseFloat(style.height),
            rendering: style.imageRendering};
  });
  assert.equal(look.rendering, 'pixelated');
  assert.ok(look.width % 720 === 0 && look.width / 720 === look.height / 400, JSON.stringify(look));

  const last = kIntroFrames[kIntroFrames.length - 1];
  await until(page, 'the intro', (n) => Object.keys(window.zyrCaptured).length === n,
              kIntroFrames.length);
  const captured = await page.evaluate(() => window.zyrCaptured);
  for (const frame of kIntroFrames) {
    const picture = readPng(path.join(native, `snaps/intro${frame}-vga2x.png`));
    const found = differences(Buffer.from(captured[frame], 'base64'), picture, 40);
    assert.deepEqual(found.slice(0, 5), [], `intro frame ${frame} differs`);
  }
  assert.ok(await page.evaluate((n) => window.zyrPageStats.introFrames >= n, last));

  const logo = readPng(path.join(native, 'snaps/logo.png'));
  for (const [kind, value] of kRun) {
    if (kind === 'text') await page.keyboard.type(value);
    if (kind === 'paste') await page.keyboard.insertText(value);
    if (kind === 'key') await page.keyboard.press(value);
    if (kind !== 'logo') continue;
    // The logo is drawn at once; a blinking character may be in its dark
    // half, so the canvas is looked at until it matches.
    let found = [];
    for (let attempt = 0; attempt < 40; ++attempt) {
      await page.waitForTimeout(100);
      found = differences(await canvasPixels(page), logo, 0);
      if (onlyTheCursor(found)) break;
    }
    assert.ok(onlyTheCursor(found), `the logo screen differs at ${JSON.stringify(found.slice(0, 5))}`);
  }

  // The link comes once the file is complete, while the closing screen
  // waits for its key.
  await page.locator('#download').waitFor({state: 'visible', timeout: 20000});
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'zyr1996.app');
  assert.equal(await page.locator('#download').textContent(), 'Download zyr1996.app');
  const bytes = fs.readFileSync(await download.path());
  assert.deepEqual(bytes, fs.readFileSync(path.join(native, 'zyr1996.app')));
  await page.focus('#typing');
  await page.keyboard.press('Enter');
  await until(page, 'the end of the run', () => window.zyrPageStats.ended === 0);
  assert.match(await page.locator('#status').textContent(), /download above/);

  // Another run in the same page, begun with Enter on the button that has
  // the focus now, and ended with Ctrl+C.
  const frames = await page.evaluate(() => window.zyrPageStats.introFrames);
  await page.keyboard.press('Enter');
  await until(page, 'the second intro', (n) => window.zyrPageStats.introFrames > n + 5, frames);
  await page.keyboard.press('Control+c');
  await until(page, 'the interrupt', () => window.zyrPageStats.ended === 130);
  assert.equal(await page.evaluate(() => window.zyrPageStats.runs), 2);
  assert.deepEqual(errors, []);
  // The page's three files, and nothing from anywhere else.
  assert.deepEqual([...new Set(requests)].sort(),
                   ['', 'zyrapp.js', 'zyrapp.wasm'].map((name) => server.url + name));
});

test('only the program\'s keys are kept from the browser', async (t) => {
  const server = await serve(kPage);
  const browser = await chromium.launch({executablePath: kChromium, args: ['--no-sandbox']});
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.newPage();
  await page.goto(server.url);
  await until(page, 'the intro', () => window.zyrPageStats.introFrames > 0);
  // [code, key, modifiers, whether the page keeps it from the browser]
  const cases = [
    ['ArrowUp', 'ArrowUp', {}, true],
    ['PageDown', 'PageDown', {}, true],
    ['Insert', 'Insert', {}, true],
    ['Escape', 'Escape', {}, true],
    ['NumpadEnter', 'Enter', {}, true],
    ['F1', 'F1', {shiftKey: true}, true],
    ['F9', 'F9', {altKey: true}, true],
    ['F10', 'F10', {ctrlKey: true}, true],
    ['KeyC', 'c', {ctrlKey: true}, true],
    // The keypad is the cursor keys without Num Lock, digits with it.
    ['Numpad2', 'ArrowDown', {}, true],
    ['Numpad2', '2', {}, false],
    // Characters come as text; the browser's own keys stay the browser's.
    ['KeyA', 'a', {}, false],
    ['Space', ' ', {}, false],
    ['KeyC', 'c', {ctrlKey: true, altKey: true}, false],  // AltGr
    ['KeyV', 'v', {ctrlKey: true}, false],
    ['KeyR', 'r', {ctrlKey: true}, false],
    ['Tab', 'Tab', {}, false],
    ['F11', 'F11', {}, false],
    ['F12', 'F12', {}, false],
    ['ArrowLeft', 'ArrowLeft', {metaKey: true}, false],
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

test('the page is three files, its script and module within 110 KiB gzipped', () => {
  assert.deepEqual(fs.readdirSync(kPage).sort(), ['index.html', 'zyrapp.js', 'zyrapp.wasm']);
  const gzipped = ['zyrapp.js', 'zyrapp.wasm']
      .map((name) => zlib.gzipSync(fs.readFileSync(path.join(kPage, name)), {level: 9}).length)
      .reduce((a, b) => a + b, 0);
  assert.ok(gzipped <= 110 * 1024, `${gzipped} bytes gzipped`);
});
