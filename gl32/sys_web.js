// GL32's side in the page (gl32/sys_web.cpp): the canvas fitted to the
// window, the system's boxes, the end of a frame, the close control, and the
// WebGL context while the browser has taken it away.
mergeInto(LibraryManager.library, {
  $WebCanvas__postset: 'QuilloryProbe.canvas = WebCanvas;',
  $WebCanvas: {
    fast: false,     // still mode: frames follow each other without waiting for the display
    closeAsked: false,
    sharp: false,    // draw at the screen's own pixels under the picture
    resized: false,  // the page gave the canvas another drawing size
    size: null,
    observer: null,  // refits the canvas when the stage changes size
    channel: null,   // still mode's turn for the browser between frames
    waiting: [],
    lost: null,      // while the WebGL context is away: since when, the timer that gives up on it
    whenBack: [],    // still mode's frames waiting for the context
    contextWait: 5000,

    // Whether the browser gives this page WebGL 2 at all: a plain line before Go! when not.
    available: function () {
      const gl = document.createElement('canvas').getContext('webgl2');
      const lose = gl && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return Boolean(gl);
    },

    showBox: function (text, caption, icon) {
      const box = document.createElement('div');
      box.className = 'box' + (icon === 1 ? ' warning' : '');
      box.setAttribute('role', 'alert');
      const title = document.createElement('strong');
      title.textContent = caption;
      const body = document.createElement('pre');
      body.textContent = text;
      box.append(title, body);
      document.getElementById('boxes').append(box);
      console.log(caption + ': ' + text);
    },

    show: function (width, height) {
      WebCanvas.size = [width, height];
      const stage = document.getElementById('stage');
      stage.hidden = false;
      stage.classList.toggle('still', WebCanvas.fast);
      document.getElementById('starting').hidden = WebCanvas.fast;
      document.getElementById('close').onclick = () => { WebCanvas.closeAsked = true; };
      // The stage fills the window, or the screen in full screen: refit when
      // it changes size (WebKitGTK enters full screen with no resize event).
      WebCanvas.observer = new ResizeObserver(() => WebCanvas.fit());
      WebCanvas.observer.observe(stage);
      WebCanvas.fit();
    },

    // Every picture is shown 4:3, the shape its frustum draws, scaled to the
    // window with black bars (a 1280x1024 mode too, as on a 4:3 monitor); a
    // still at its own size, or narrower to fit the page. Scaled by a whole
    // number of the screen's pixels the picture keeps its square pixels;
    // otherwise it is filtered, so that no row or column is drawn wider than
    // the next. Asked to draw sharp, the drawing buffer is the screen's own
    // pixels under the picture, and the demo is told of its new size.
    fit: function () {
      if (!WebCanvas.size) return;
      const [w, h] = WebCanvas.size, canvas = Module.canvas, stage = document.getElementById('stage');
      let width, height;
      if (WebCanvas.fast) {
        const scale = Math.min(1, stage.clientWidth / w);
        [width, height] = [Math.floor(w * scale), Math.floor(h * scale)];
      } else {
        const unit = Math.min(stage.clientWidth / 4, stage.clientHeight / 3);
        [width, height] = [Math.floor(unit * 4), Math.floor(unit * 3)];
      }
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
      const ratio = window.devicePixelRatio || 1;
      if (WebCanvas.sharp && !WebCanvas.fast) {
        const [bw, bh] = [Math.min(4096, Math.round(width * ratio)), Math.min(3072, Math.round(height * ratio))];
        if (bw > 0 && bh > 0 && (canvas.width !== bw || canvas.height !== bh)) {
          [canvas.width, canvas.height] = [bw, bh];
          WebCanvas.resized = true;
        }
      }
      const whole = (shown, drawn) => Number.isInteger(shown * ratio / drawn);
      canvas.style.imageRendering = whole(width, canvas.width) && whole(height, canvas.height) ? 'pixelated' : 'auto';
    },

    nextFrame: function () {
      const probe = QuilloryProbe;
      probe.frames++;
      if (!probe.firstFrameAt) {
        probe.firstFrameAt = performance.now();
        document.getElementById('starting').hidden = true;
      }
      if (probe.onFrame) probe.onFrame();
      if (!WebCanvas.fast) return new Promise((done) => requestAnimationFrame(() => done()));
      // The stepped clock waits while the context is away: a still of it would show nothing.
      const gl = Module.canvas.getContext('webgl2');
      if (gl && gl.isContextLost()) return new Promise((done) => WebCanvas.whenBack.push(done));
      if (!WebCanvas.channel) {
        WebCanvas.channel = new MessageChannel();
        WebCanvas.channel.port1.onmessage = () => WebCanvas.waiting.shift()();
      }
      return new Promise((done) => { WebCanvas.waiting.push(done); WebCanvas.channel.port2.postMessage(0); });
    },

    // The browser took the WebGL context away. The song and the clock go on and
    // frames keep coming, drawing nothing, while the browser may give it back
    // (the demo then makes its GPU objects again); not back in time, the page
    // says so and the demo ends as on Escape.
    contextLost: function () {
      console.log('The picture was lost: waiting for the browser to give it back.');
      WebCanvas.lost = { at: performance.now(), timer: setTimeout(() => WebCanvas.contextGone(), WebCanvas.contextWait) };
    },

    contextBack: function () {
      if (!WebCanvas.lost) return;
      clearTimeout(WebCanvas.lost.timer);
      console.log(`The picture is back after ${(performance.now() - WebCanvas.lost.at).toFixed(0)} ms.`);
      WebCanvas.lost = null;
      WebCanvas.whenBack.splice(0).forEach((done) => done());
    },

    contextGone: function () {
      WebCanvas.lost = null;
      WebCanvas.showBox('The browser took the picture away and did not give it back within '
        + WebCanvas.contextWait / 1000 + ' seconds.', 'Quillory', 0);
      WebCanvas.closeAsked = true;
      WebCanvas.whenBack.splice(0).forEach((done) => done());
    },

    // The run is over: no timer, observer or channel of it is left.
    end: function () {
      if (WebCanvas.lost) clearTimeout(WebCanvas.lost.timer);
      WebCanvas.lost = null;
      if (WebCanvas.observer) WebCanvas.observer.disconnect();
      if (WebCanvas.channel) WebCanvas.channel.port1.close();
      WebCanvas.observer = WebCanvas.channel = null;
    },
  },

  Web_ShowBox__deps: ['$WebCanvas'],
  Web_ShowBox: function (text, caption, icon) { WebCanvas.showBox(UTF8ToString(text), UTF8ToString(caption), icon); },

  Web_ShowCanvas__deps: ['$WebCanvas'],
  Web_ShowCanvas: function (width, height) { WebCanvas.show(width, height); },

  Web_LeaveFullscreen: function () {
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
    else if (document.webkitFullscreenElement && document.webkitExitFullscreen) document.webkitExitFullscreen();
  },

  Web_NextFrame__deps: ['$WebCanvas'],
  Web_NextFrame: function () { return Asyncify.handleAsync(() => WebCanvas.nextFrame()); },

  Web_Resized__deps: ['$WebCanvas'],
  Web_Resized: function () {
    const resized = WebCanvas.resized;
    WebCanvas.resized = false;
    return resized ? 1 : 0;
  },

  Web_CloseAsked__deps: ['$WebCanvas'],
  Web_CloseAsked: function () { return WebCanvas.closeAsked ? 1 : 0; },

  Web_ContextLost__deps: ['$WebCanvas'],
  Web_ContextLost: function () { WebCanvas.contextLost(); },

  Web_ContextBack__deps: ['$WebCanvas'],
  Web_ContextBack: function () { WebCanvas.contextBack(); },
});
