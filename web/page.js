// The page around the demo's runs: the address's options, read once; the
// loading sign; each run a fresh instance of the demo (index.js's
// QuilloryDemo) on a fresh canvas, so that nothing of the last run is left;
// the status line, the plain lines for the viewer and the way to play again.
// The backends' own sides are gl32/sys_web.js, music/snd_web.js,
// shell/setup_web.js and shell/main_web.js.
var QuilloryPage = {
  options: null,
  kept: {},   // between runs: the compiled demo, the song's code

  // ?delay=MS for any run; ?size=WxH&at=MS[,MS...]&fps=N, as the capture
  // tool takes them; with bench, each frame's drawing time too, and the run
  // goes on to the end. {delay, still (null for the real path), error}.
  readOptions(search, most) {
    const query = new URLSearchParams(search);
    const options = { delay: 0, still: null, error: null };
    const fail = (text) => Object.assign(options, { error: text });
    const delay = /^[+-]?\d{1,4}$/.test(query.get('delay')) ? Number(query.get('delay')) : NaN;
    if (query.has('delay') && !(Math.abs(delay) <= 1000))
      return fail('delay must be a whole number of ms from -1000 to 1000');
    options.delay = delay || 0;
    const bench = query.has('bench');
    if (!query.has('at') && !bench) return options;
    const size = /^(\d+)x(\d+)$/.exec(query.get('size') || '640x480');
    if (!size || +size[1] < 1 || +size[2] < 1 || +size[1] > 4096 || +size[2] > 4096)
      return fail('size must be WIDTHxHEIGHT, each 1 to 4096');
    const fps = Number(query.get('fps') || 60);
    if (!Number.isInteger(fps) || fps < 1 || fps > 1000) return fail('fps must be a whole number from 1 to 1000');
    const at = query.has('at') ? query.get('at').split(',').map(Number) : [];
    if (at.length > most || at.some((ms, i) => !Number.isInteger(ms) || ms < 0 || (i > 0 && ms < at[i - 1])))
      return fail('at must be song times in ms, in order, at most ' + most);
    options.still = { width: +size[1], height: +size[2], fps, bench, at };
    return options;
  },

  say(text) { document.getElementById('status').textContent = text; },

  // A plain line for the viewer under `key`, beside the system's boxes; null takes it away.
  note(key, text) {
    const notes = document.getElementById('notes');
    let line = notes.querySelector(`[data-key="${key}"]`);
    if (!text) return line && line.remove();
    if (!line) {
      line = document.createElement('p');
      line.dataset.key = key;
      notes.append(line);
    }
    line.textContent = text;
  },

  // The demo's WebAssembly, compiled once for every run while it downloads,
  // the loading sign counting its bytes where the server says how many.
  compiled() {
    if (!this.kept.demo) {
      this.kept.demo = this.download('index.wasm').catch((error) => {
        this.kept.demo = null;
        throw error;
      });
    }
    return this.kept.demo;
  },

  async download(file) {
    const response = await fetch(file);
    if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
    const bar = document.getElementById('loading-bar'), told = document.getElementById('loading-size');
    // A compressed download's length is not the length of what it gives.
    const total = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || typeof TransformStream === 'undefined' || !WebAssembly.compileStreaming)
      return WebAssembly.compile(await response.arrayBuffer());
    let got = 0;
    const counter = new TransformStream({
      transform(chunk, out) {
        got += chunk.length;
        if (total) bar.value = got / total;
        told.textContent = (got / 1e6).toFixed(1) + (total ? ` of ${(total / 1e6).toFixed(1)}` : '') + ' MB';
        out.enqueue(chunk);
      },
    });
    return WebAssembly.compileStreaming(new Response(response.body.pipeThrough(counter),
      { headers: { 'Content-Type': 'application/wasm' } }));
  },

  start() {
    this.options = this.readOptions(location.search, 256);
    this.run();
  },

  // A run of the demo: the dialog and the demo, or the stills. The canvas
  // is made afresh, so no WebGL state or context of the last run is met again.
  run() {
    const probe = QuilloryProbe;
    Object.assign(probe, { runs: probe.runs + 1, finished: undefined, goAt: 0, firstFrameAt: 0, frames: 0, jumps: [] });
    this.say('');
    document.getElementById('again').hidden = true;
    document.getElementById('boxes').replaceChildren();
    document.getElementById('notes').replaceChildren();
    const old = document.getElementById('canvas'), canvas = old.cloneNode();
    old.replaceWith(canvas);
    document.getElementById('loading').hidden = false;
    window.Module = {
      canvas,
      page: this,
      print: (text) => console.log(text),
      printErr: (text) => console.log(text),
      onAbort: (what) => {
        if (Module.abandon) Module.abandon();
        this.ended(3, 'Quillory stopped: ' + what);
      },
      instantiateWasm: (imports, receive) => {
        this.compiled().then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => this.failedToLoad(error));
        return {};
      },
      onRuntimeInitialized: () => { document.getElementById('loading').hidden = true; },
    };
    QuilloryDemo(Module);
  },

  failedToLoad(error) {
    console.log('loading: ' + error);
    document.getElementById('loading').hidden = true;
    this.ended(3, 'Quillory could not be loaded: ' + error.message + '.');
  },

  // The run has ended with `code` (shell/main_web.js), the page saying
  // `text`: a way to play again in the same page, unless the address itself
  // is wrong or it asked for stills.
  ended(code, text) {
    if (text) this.say(text);
    if (!this.options.error && !this.options.still) {
      const again = document.getElementById('again');
      again.hidden = false;
      again.onclick = () => this.run();
      again.focus();
    }
    QuilloryProbe.finished = code;
  },
};
