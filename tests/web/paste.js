// A paste into the page, timed in the page itself: from its input event to
// the screen-reader line (what the screen shows of the answer) reading
// `want`. What the browser carries over the debugging protocol before the
// event is not the page's time. Resolves to the milliseconds.
'use strict';

async function timedPaste(page, text, want) {
  await page.evaluate((line) => {
    let begin = -1;
    document.addEventListener('beforeinput', () => {
      if (begin < 0) begin = performance.now();
    }, true);
    const spoken = document.getElementById('spoken');
    new MutationObserver(() => {
      if (spoken.textContent === line) window.zyrPasteMs = performance.now() - begin;
    }).observe(spoken, {childList: true, characterData: true, subtree: true});
  }, want);
  await page.keyboard.insertText(text);
  await page.waitForFunction(() => window.zyrPasteMs !== undefined, null, {timeout: 20000});
  return page.evaluate(() => window.zyrPasteMs);
}

module.exports = {timedPaste};
