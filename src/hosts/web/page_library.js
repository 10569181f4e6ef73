// The page's services for the program (declared in page.h). The waits
// suspend the program with Asyncify and resume it from the browser's event.
mergeInto(LibraryManager.library, {
  zyr_page_present: function(rgba, width, height, intro) {
    if (!ZyrPage.context) ZyrPage.context = ZyrPage.canvas.getContext('2d');
    if (!ZyrPage.image || ZyrPage.image.width !== width || ZyrPage.image.height !== height) {
      ZyrPage.image = ZyrPage.context.createImageData(width, height);
    }
    var begin = performance.now();
    ZyrPage.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    ZyrPage.context.putImageData(ZyrPage.image, 0, 0);
    if (intro) {
      var stats = ZyrPage.stats;
      var end = performance.now();
      if (stats.firstIntroFrameMs < 0) stats.firstIntroFrameMs = end;
      stats.introFrames++;
      if (stats.putMs.length < ZyrPage.kTimings) stats.putMs.push(end - begin);
      ZyrPage.shown = end;
    }
  },

  zyr_page_now: function() {
    return performance.now();
  },

  zyr_page_wait_frame__deps: ['$Asyncify'],
  zyr_page_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      // The program's work for one frame: from its last animation frame to
      // this wait.
      var stats = ZyrPage.stats;
      var now = performance.now();
      if (ZyrPage.resumed >= 0 && stats.frameWorkMs.length < ZyrPage.kTimings) {
        stats.frameWorkMs.push(now - ZyrPage.resumed);
      }
      // The intro's own work: from the last frame on the canvas to this wait.
      if (ZyrPage.shown >= 0 && stats.introMs.length < ZyrPage.kTimings) {
        stats.introMs.push(now - ZyrPage.shown);
      }
      ZyrPage.shown = -1;
      requestAnimationFrame(function(time) {
        ZyrPage.resumed = performance.now();
        wakeUp(time);
      });
    });
  },

  zyr_page_wait_input__deps: ['$Asyncify'],
  zyr_page_wait_input: function(timeout) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (ZyrPage.queue.length) {
        setTimeout(wakeUp, 0);
        return;
      }
      var timer = timeout >= 0 ? setTimeout(function() { done(); }, timeout) : 0;
      function done() {
        clearTimeout(timer);
        ZyrPage.wake = null;
        wakeUp();
      }
      ZyrPage.wake = done;
    });
  },

  zyr_page_take_input: function(out, size) {
    if (!ZyrPage.queue.length) return 0;
    var entry = ZyrPage.queue.shift();
    stringToUTF8(entry, out, size);
    return lengthBytesUTF8(entry);
  },

  zyr_page_offer_file: function(bytes, length) {
    if (ZyrPage.url) URL.revokeObjectURL(ZyrPage.url);
    var blob = new Blob([HEAPU8.slice(bytes, bytes + length)], {type: 'application/octet-stream'});
    ZyrPage.url = URL.createObjectURL(blob);
    ZyrPage.link.href = ZyrPage.url;
    ZyrPage.link.textContent = 'Download zyr1996.app';
    ZyrPage.link.hidden = false;
    ZyrPage.offered = true;
  },

  zyr_page_bell: function() {
    // Sounded once the program has handed the browser back: making the
    // page's first sound takes the browser a while, which a paste that
    // rings at the full line should not wait for. Bells rung together are
    // one.
    if (ZyrPage.ringing) return;
    ZyrPage.ringing = true;
    setTimeout(function() {
      ZyrPage.ringing = false;
      ZyrPage.ring();
    }, 0);
  },

  zyr_page_say: function(utf8) {
    ZyrPage.say(UTF8ToString(utf8));
  },

  zyr_page_run_started: function() {
    ZyrPage.queue.length = 0;
    if (ZyrPage.still) ZyrPage.queue.push('t ');
    ZyrPage.stats.runs++;
    ZyrPage.offered = false;
    ZyrPage.status.hidden = true;
    ZyrPage.again.hidden = true;
    if (!ZyrPage.link.hidden) ZyrPage.link.textContent = 'Download zyr1996.app (of the last run)';
    ZyrPage.focus();
  },

  zyr_page_run_ended: function(status) {
    ZyrPage.stats.ended = status;
    ZyrPage.status.textContent =
        status === 0 && ZyrPage.offered ? 'The program has ended: your application is the download above.'
        : status === 0 ? 'The program has ended.'
        : status === 130 ? 'The run was interrupted with Ctrl+C.'
        : 'The program stopped with an error (status ' + status + ').';
    ZyrPage.status.hidden = false;
    ZyrPage.again.hidden = false;
    // Enter or Space now starts the next run.
    ZyrPage.again.focus({preventScroll: true});
  },

  zyr_page_wait_restart__deps: ['$Asyncify'],
  zyr_page_wait_restart: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      ZyrPage.again.onclick = function() {
        ZyrPage.again.onclick = null;
        wakeUp();
      };
    });
  },
});
