// The page's entry (shell/main_web.cpp): the address's options for the
// stills (read by web/page.js), the stills kept for whoever asked for them,
// a long still's progress, and the end of the run.
mergeInto(LibraryManager.library, {
  $WebMain__deps: ['$WebCanvas', '$WebSound'],
  $WebMain__postset: 'Module.abandon = WebMain.abandon;',
  $WebMain: {
    // A run that stopped where it was (an abort): nothing of it left running.
    abandon: function () {
      WebCanvas.end();
      if (WebSound.unwatch) WebSound.unwatch();
      clearInterval(WebSound.pacer);
      WebSound.pacer = null;
      WebSound.close();
    },

    shownAt: 0,   // when the still's progress was last shown
    reached: 0,   // the song time the stepped clock has reached, in ms
    // The stepped clock's progress towards a still far into the song, and how
    // to leave it; shown at most four times a second.
    progress: function (timeMs, toMs) {
      const now = performance.now();
      WebMain.reached = timeMs;
      if (now - WebMain.shownAt < 250) return;
      WebMain.shownAt = now;
      Module.page.say(`Drawing the still at ${(toMs / 1000).toFixed(1)} s: the song is at ${(timeMs / 1000).toFixed(1)} s. ` +
        'Escape stops.');
    },
  },

  // The number of stills the address asks for, one more with bench (size[3]
  // is then 1), 0 for neither; -1, with a box saying why, when its options
  // are wrong. size: width, height, fps, bench.
  Web_StillOptions__deps: ['$WebCanvas'],
  Web_StillOptions: function (size, at, most) {
    const { error, still } = Module.page.options;
    if (error) {
      WebCanvas.showBox(error, 'Quillory', 0);
      return -1;
    }
    if (!still) return 0;
    if (still.at.length > most) return -1;
    HEAP32.set([still.width, still.height, still.fps, still.bench ? 1 : 0], size >> 2);
    HEAP32.set(still.at, at >> 2);
    WebCanvas.fast = true;
    return still.at.length + (still.bench ? 1 : 0);
  },

  Web_KeepStill: function (ms, rgba, width, height) {
    QuilloryProbe.stills[ms] = { width, height, rgba: HEAPU8.slice(rgba, rgba + width * height * 4) };
    if (QuilloryProbe.onStill) QuilloryProbe.onStill(ms);
  },

  Web_StillProgress__deps: ['$WebMain'],
  Web_StillProgress: function (timeMs, toMs) { WebMain.progress(timeMs, toMs); },

  Web_StillsDone: function (ms) {
    Module.page.say('');
    document.title = 'Quillory - still ' + ms;
  },

  // The demo has ended with `code`: nothing of its sound or canvas is left
  // running, and the page says how it ended.
  Web_Ended__deps: ['$WebCanvas', '$WebSound', '$WebSetup', '$WebMain'],
  Web_Ended: function (code) {
    WebCanvas.end();
    WebSound.closeContext();
    const cancelled = WebSetup.cancelled;
    let text = '';
    if (cancelled) text = 'Setup cancelled: the demo did not start.';
    else if (!WebCanvas.fast) text = code === 0 ? 'Quillory has ended.' : 'Quillory could not start.';
    else if (code !== 0 && WebMain.reached) text = `The still was not drawn: the song had reached ${(WebMain.reached / 1000).toFixed(1)} s.`;
    if (!WebCanvas.fast) document.getElementById('stage').hidden = true;
    Module.page.ended(code, text);
  },
});
