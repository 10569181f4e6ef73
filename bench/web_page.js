// The page's start and frame rate in headless Chromium: loads the built page
// from a local static server again and again and prints the medians of
//   start   ms from the start of the navigation to the first intro frame
//   fps     intro frames a second over 3 s
//   work    the page's work for one intro frame (the frame, its picture and
//           putting it on the canvas), the canvas's share of it, and the
//           intro's own computing of the frame
// and the gzipped size of the script and the module.
//
//   node bench/web_page.js [loads]     (after cmake --build --preset web and
//                                      npm ci in tests/web)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const top = path.resolve(__dirname, '..');
const {chromium} = require(path.join(top, 'tests/web/node_modules/playwright-core'));
const {serve} = require(path.join(top, 'tests/web/serve.js'));
const {timedPaste} = require(path.join(top, 'tests/web/paste.js'));

const kPage = process.env.ZYR_PAGE || path.join(top, 'build/web/web');
const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kLoads = Number(process.argv[2] || 15);
const kFpsLoads = 3;
const kPasteLoads = 5;
const kPaste = 'pasted '.repeat(Math.ceil(65536 / 7)).slice(0, 65536);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

(async () => {
  let gzipped = 0;
  for (const name of ['zyrapp.js', 'zyrapp.wasm']) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(kPage, name)), {level: 9}).length;
    console.log(`${name.padEnd(12)} ${(size / 1024).toFixed(1)} KiB gzipped`);
    gzipped += size;
  }
  console.log(`together     ${(gzipped / 1024).toFixed(1)} KiB gzipped (budget 110 KiB)`);

  const server = await serve(kPage);
  const browser = await chromium.launch({executablePath: kChromium, args: ['--no-sandbox']});
  const starts = [];
  const rates = [];
  const work = [];
  const put = [];
  const intro = [];
  const pastes = [];
  for (let i = 0; i < kLoads; ++i) {
    // A fresh context each time: nothing cached from the last load.
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.zyrPageStats.firstIntroFrameMs >= 0);
    starts.push(await page.evaluate(() => window.zyrPageStats.firstIntroFrameMs));
    if (i < kFpsLoads) {
      rates.push(await page.evaluate(() => new Promise((resolve) => {
        const frames = window.zyrPageStats.introFrames;
        const begin = performance.now();
        setTimeout(() => {
          const seconds = (performance.now() - begin) / 1000;
          resolve((window.zyrPageStats.introFrames - frames) / seconds);
        }, 3000);
      })));
    }
    const stats = await page.evaluate(() => window.zyrPageStats);
    // The first frames warm the module up; the rest are the steady work.
    work.push(...stats.frameWorkMs.slice(10));
    put.push(...stats.putMs.slice(10));
    intro.push(...stats.introMs.slice(10));
    // (A page without the line a screen reader reads, as it was before,
    // cannot show when the answer has come: not timed.)
    if (i < kPasteLoads && await page.$('#spoken')) {
      // To the first question, then the paste.
      const said = (text) => page.waitForFunction(
          (want) => document.getElementById('spoken').textContent === want, text);
      await page.locator('#typing').focus();
      await page.keyboard.insertText('x');
      await said('.Courier.');
      await page.keyboard.press('Enter');
      await said('Handle:');
      pastes.push(await timedPaste(page, kPaste, 'Handle: ' + kPaste.slice(0, 255).trim()));
    }
    await context.close();
  }
  await browser.close();
  await server.close();
  console.log(`start        median ${median(starts).toFixed(1)} ms of ${kLoads} loads ` +
              `(min ${Math.min(...starts).toFixed(1)}, max ${Math.max(...starts).toFixed(1)}; budget 150 ms)`);
  console.log(`intro frame  median ${(median(work) * 1000).toFixed(0)} µs of work a frame in all, ` +
              `${(median(put) * 1000).toFixed(0)} µs of it putting the picture on the canvas ` +
              `(${work.length} frames; the whole frame is 28.6 ms)`);
  // The browser counts time in steps of 100 µs: the mean of many frames
  // says more than their median here.
  const mean = intro.reduce((a, b) => a + b, 0) / intro.length;
  console.log(`intro alone  mean ${(mean * 1000).toFixed(0)} µs (median ` +
              `${(median(intro) * 1000).toFixed(0)} µs in the browser's 100 µs steps) for the ` +
              'next frame\'s stars and scroller in WebAssembly; bench/intro_bench.cpp has the native figure');
  console.log(`intro        median ${median(rates).toFixed(2)} frames/s over 3 s, ${kFpsLoads} loads ` +
              `(${rates.map((r) => r.toFixed(2)).join(', ')}; the machine's rate is 35)`);
  if (pastes.length) console.log(`paste        median ${median(pastes).toFixed(1)} ms from a 64 KiB paste's input ` +
              `event to the answer on the screen, ${pastes.length} loads ` +
              `(${pastes.map((p) => p.toFixed(1)).join(', ')}; budget 100 ms)`);
})();
