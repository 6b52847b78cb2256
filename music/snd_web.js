// The sound layer's side in the page (music/snd_web.cpp): the audio context,
// made by the click on Go!; the song's worklet (music/snd_worklet.js with its
// own WebAssembly, fetched while the form is shown); what is heard when; the
// silent pacer's timer.
mergeInto(LibraryManager.library, {
  $WebSound__postset: 'QuilloryProbe.sound = WebSound;',
  $WebSound: {
    context: null,
    node: null,      // the song's worklet node
    pacer: null,
    // The audio context's latency: a demo takes no input, so it plays with
    // the shortest buffer that measured no dropouts.
    latencyHint: 0.1,
    // Firefox's page thread can deadlock for good on a read of its context's
    // output latency (which its output timestamp reads too): the read holds
    // the audio graph's lock while it waits on the sound server, whose
    // callback may be waiting on the graph. In Firefox the page reads neither
    // and takes the output latency measured there (26 to 29 ms on PulseAudio).
    fixedLatency: 0,
    play: 0,         // the song's play number the reports are taken from
    songStart: 0,    // the context frame the song started at
    jumpAskedAt: 0,
    unwatch: null,
    changed: null,

    // Why the music cannot play in this page, or '' when it can: the browser
    // gives an audio worklet only to a page opened from https or localhost.
    unavailable: function () {
      if (!window.isSecureContext) return 'insecure';
      if (typeof AudioWorkletNode === 'undefined') return 'no worklet';
      return '';
    },

    // The song's code, fetched once for every run while the form is shown.
    songCode: function () {
      const kept = Module.page.kept;
      if (!kept.song) {
        kept.song = fetch('snd_worklet.wasm').then((response) => {
          if (!response.ok) throw new Error(`snd_worklet.wasm: ${response.status}`);
          return response.arrayBuffer();
        });
        kept.song.catch(() => { kept.song = null; });
        fetch('snd_worklet.js').catch(() => {});   // into the browser's cache for addModule
      }
      return kept.song;
    },

    // Made by the click on Go!: browsers start sound only from a user's gesture.
    make: function (rate) {
      WebSound.fixedLatency = navigator.userAgent.includes('Firefox/') ? 0.028 : 0;
      try {
        WebSound.context = new AudioContext({ sampleRate: rate, latencyHint: WebSound.latencyHint });
        WebSound.context.resume().catch(() => {});
      } catch (error) {
        console.log('sound: ' + error);
      }
    },

    closeContext: function () {
      if (WebSound.context && WebSound.context.state !== 'closed') WebSound.context.close().catch(() => {});
      WebSound.context = null;
      Module.page.note('held', null);
    },

    // The audio context's time being heard now: its output timestamp carried
    // on to now, but never later than its time less its base latency (its own
    // buffer before the system's) and its output latency (the system's), the
    // latest frame that can have reached the output. The stamp's performanceTime
    // should be about now; WebKitGTK's runs ahead of now by the context's time,
    // and a stamp that is ahead or stale is not used. Firefox's stamp pairs the
    // heard frame with the time it was rendered, so it reads a latency early
    // (and is not read: fixedLatency); Chromium's leaves out its base latency.
    heardTime: function (context) {
      const stamp = context.getOutputTimestamp && !WebSound.fixedLatency ? context.getOutputTimestamp() : {};
      const now = performance.now();
      const latest = context.currentTime - (context.baseLatency || 0) - WebSound.outputLatency(context, now);
      if (stamp.contextTime !== undefined && stamp.performanceTime <= now + 20 && stamp.performanceTime > now - 500)
        return Math.min(latest, stamp.contextTime + (now - stamp.performanceTime) / 1000);
      return latest;
    },

    // The context's output latency, read with its time: in Chromium both move
    // with each callback's buffer. Each read asks the sound system, so a
    // context that reports none (WebKitGTK's) is asked again only once a second.
    outputLatency: function (context, now) {
      if (WebSound.fixedLatency) return WebSound.fixedLatency;
      const kept = WebSound.latencyKept;
      if (kept && kept.context === context && kept.value === 0 && now - kept.at < 1000) return 0;
      WebSound.latencyKept = { context, at: now, value: context.outputLatency || 0 };
      return WebSound.latencyKept.value;
    },

    // Resolves once the context's time keeps to the wall clock (within a
    // quarter, over two spans of 250 ms running), or after 3 s. WebKitGTK's
    // time stands while the worklet loads the song, then races to catch up,
    // and its output drops what was rendered meanwhile: a song started then
    // would be heard from half a second in or later.
    steady: async function (context) {
      const end = performance.now() + 3000;
      for (let good = 0, last = [performance.now(), context.currentTime]; good < 2 && performance.now() < end;) {
        await new Promise((done) => setTimeout(done, 250));
        const now = [performance.now(), context.currentTime];
        const pace = (now[1] - last[1]) * 1000 / (now[0] - last[0]);
        good = Math.abs(pace - 1) < 0.25 ? good + 1 : 0;
        last = now;
      }
    },

    // Where the song goes: straight to the output, or through a delay line
    // when the sound is to wait behind the picture (a negative delay).
    output: function (context) {
      const delay = Module.page.options.delay;
      if (delay >= 0) return context.destination;
      const line = new DelayNode(context, { delayTime: -delay / 1000, maxDelayTime: -delay / 1000 });
      line.connect(context.destination);
      return line;
    },

    // 1 when the context (made by the click on Go!) plays at this rate
    // through the song's worklet, ready to take a song.
    open: async function (rate) {
      const context = WebSound.context;
      if (!context || context.state === 'closed' || context.sampleRate !== rate || !context.audioWorklet) return 0;
      try {
        const wasm = await WebSound.songCode();
        await context.audioWorklet.addModule('snd_worklet.js');
        const node = new AudioWorkletNode(context, 'quillory-song',
          { numberOfInputs: 0, outputChannelCount: [2], processorOptions: { wasm } });
        await new Promise((ready, failed) => {
          node.port.onmessage = (e) => e.data.ready ? ready() : failed(e.data.failed);
          setTimeout(() => failed('the song worklet did not start'), 10000);
        });
        node.port.onmessage = (e) => WebSound.report(context, rate, e.data);
        node.connect(WebSound.output(context));
        WebSound.node = node;
        // The song starts on the audio thread once the context runs (waited
        // for at most 2 s), not on the pacer.
        await Promise.race([context.resume(), new Promise((done) => setTimeout(done, 2000))]);
        return 1;
      } catch (error) {
        console.log('sound: ' + error);
        return 0;
      }
    },

    // A report from the audio thread of what it rendered.
    report: function (context, rate, m) {
      if (m.failed) console.log('sound: ' + m.failed);
      if (m.play !== WebSound.play) return;
      for (let i = 0; i < m.marks.length; i += 4)
        _Snd_WebMark(m.marks[i], m.marks[i + 1], m.marks[i + 2], m.marks[i + 3]);
      // The song's frame being heard now: the context's (heardTime) less the
      // context frame the song started at. Reading the context's own time,
      // not the report's, keeps a late report from holding it back.
      const now = performance.now();
      const start = (WebSound.songStart = m.context - m.end);
      const heard = WebSound.heardTime(context) * rate - start;
      const rendered = Math.max(m.end, context.currentTime * rate - start);
      // The picture shows the song a viewer's delay (delay=MS) behind it.
      const shown = heard - Math.max(0, Module.page.options.delay) * rate / 1000;
      const queued = Math.min(rendered, Math.max(0, rendered - shown));
      _Snd_WebHeard(rendered, queued);
      // When each jump is heard, after it was asked for, in ms.
      for (let i = 0; i < m.marks.length; i += 4)
        if (m.marks[i + 3]) QuilloryProbe.jumps.push(now + (m.marks[i] - heard) * 1000 / rate - WebSound.jumpAskedAt);
    },

    close: function () {
      const node = WebSound.node;
      if (node) {
        node.port.postMessage({ stop: true });
        node.port.onmessage = null;
        node.disconnect();
      }
      WebSound.node = null;
      WebSound.closeContext();
    },

    // Tells the sound layer whenever the context stops or starts running, and
    // asks a context that the browser or the system suspended to run again: at
    // once, and at the next user gesture or change of the page's visibility.
    // While a running page's context is held back, a plain line says that a
    // click or a key lets the sound in.
    watch: function () {
      const context = WebSound.context;
      const resume = () => {
        if (context.state !== 'running' && context.state !== 'closed') context.resume().catch(() => {});
      };
      // Running again, the sound goes on only once the context's time keeps to
      // the wall clock (WebKitGTK's stands, then races to catch up, as at the
      // start); until then the worklet holds silent and the clock stays on the pacer.
      let runs = 0;
      const changed = () => {
        if (context.state === 'closed') return;
        const run = ++runs;
        if (context.state === 'running') {
          Module.page.note('held', null);
          WebSound.steady(context).then(() => {
            if (run === runs && context.state === 'running' && WebSound.changed) _Snd_WebRunning(1);
          });
          return;
        }
        if (document.visibilityState === 'visible')
          Module.page.note('held', 'The browser is holding the sound back: click, tap or press a key in the page to hear it.');
        if (WebSound.node) WebSound.node.port.postMessage({ hold: true });
        _Snd_WebRunning(0);
        resume();
      };
      const gestures = ['pointerdown', 'keydown', 'touchend'];
      context.addEventListener('statechange', changed);
      for (const kind of gestures) addEventListener(kind, resume, true);
      document.addEventListener('visibilitychange', resume);
      WebSound.changed = changed;
      WebSound.unwatch = () => {
        context.removeEventListener('statechange', changed);
        for (const kind of gestures) removeEventListener(kind, resume, true);
        document.removeEventListener('visibilitychange', resume);
        WebSound.changed = WebSound.unwatch = null;
      };
    },
  },

  Web_AudioOpen__deps: ['$WebSound'],
  Web_AudioOpen: function (rate) { return Asyncify.handleAsync(() => WebSound.open(rate)); },

  Web_AudioClose__deps: ['$WebSound'],
  Web_AudioClose: function () { WebSound.close(); },

  // Play number `play` of the song's bytes; later reports of earlier plays are
  // dropped. The worklet loads the song, then starts it once the context's time
  // keeps to the wall clock again (steady): loading holds up the audio thread,
  // and some engines drop what they render to catch up after it.
  Web_SongPlay__deps: ['$WebSound'],
  Web_SongPlay: function (play, bytes, length) {
    WebSound.play = play;
    WebSound.node.port.postMessage({ play, module: HEAPU8.slice(bytes, bytes + length).buffer, hold: true });
    WebSound.steady(WebSound.context).then(() => {
      if (WebSound.play === play && WebSound.node) WebSound.node.port.postMessage({ start: true });
    });
  },

  Web_SongSeek__deps: ['$WebSound'],
  Web_SongSeek: function (order) {
    WebSound.jumpAskedAt = performance.now();
    WebSound.node.port.postMessage({ seek: order });
  },

  Web_SongStop__deps: ['$WebSound'],
  Web_SongStop: function () {
    WebSound.play = 0;
    if (WebSound.node) WebSound.node.port.postMessage({ stop: true });
  },

  Web_SongResync__deps: ['$WebSound'],
  Web_SongResync: function (order, row, rowFrame, frame) {
    WebSound.node.port.postMessage({ resync: [order, row, rowFrame, frame] });
  },

  Web_SongSkip__deps: ['$WebSound'],
  Web_SongSkip: function (frames) { WebSound.node.port.postMessage({ skip: frames }); },

  Web_AudioWatch__deps: ['$WebSound'],
  Web_AudioWatch: function () { WebSound.watch(); },

  Web_AudioUnwatch__deps: ['$WebSound'],
  Web_AudioUnwatch: function () { if (WebSound.unwatch) WebSound.unwatch(); },

  Web_AudioCheck__deps: ['$WebSound'],
  Web_AudioCheck: function () { if (WebSound.changed) WebSound.changed(); },

  Web_PacerStart__deps: ['$WebSound'],
  Web_PacerStart: function () { WebSound.pacer = setInterval(() => _Snd_WebPace(), 5); },

  Web_PacerStop__deps: ['$WebSound'],
  Web_PacerStop: function () {
    clearInterval(WebSound.pacer);
    WebSound.pacer = null;
  },
});
