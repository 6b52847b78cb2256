// The page's real path for the listening benchmark: the form, Enter, the demo
// with its sound on, in one browser engine (tests/web/engines.mjs: chromium,
// firefox or webkit), until the demo ends or SECONDS pass, then Escape. The
// engine plays into the sound server PULSE_SERVER names. A frame counter put
// before the page's scripts writes FRAMES_OUT: a line for every animation frame
// in which the page drew, the wall clock (ms since the epoch) and the song time
// then (Module._Web_SongTime, or - when the page has none). Prints the time
// from the click on Go! to the first frame and how long after being asked
// each jump in the song was heard. QUILLORY_LATENCY_HINT, where set, is the
// audio context's latencyHint ('interactive', 'balanced', 'playback' or
// seconds) in place of the page's own (QuilloryProbe.sound.latencyHint).
// With --control, the same engine's control: the page's form, where Enter
// opens an audio context as the page would and plays one 440 Hz oscillator
// into it for SECONDS, with no demo, worklet or drawing.
// Usage: node page.mjs [--control] ENGINE PAGE_DIR SECONDS FRAMES_OUT
import fs from 'node:fs';
import { Engines } from '../../tests/web/engines.mjs';
import { serve } from '../../tests/web/serve.mjs';

const control = process.argv[2] === '--control';
const [engineName, pageDir, seconds, framesOut] = process.argv.slice(control ? 3 : 2);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The audio context made with another latency hint.
function latency(hint) {
  const Real = AudioContext;
  window.AudioContext = function (options) { return new Real({ ...options, latencyHint: hint }); };
}

// Counts the animation frames in which the canvas was drawn to.
function counter() {
  const log = (window.listenFrames = []);
  let drawn = false;
  const proto = WebGL2RenderingContext.prototype;
  for (const name of ['clear', 'drawArrays', 'drawElements']) {
    const real = proto[name];
    proto[name] = function (...args) { drawn = true; return real.apply(this, args); };
  }
  const tick = () => {
    if (drawn) {
      drawn = false;
      const song = typeof Module !== 'undefined' && Module._Web_SongTime ? Module._Web_SongTime() : '-';
      log.push(`${(performance.timeOrigin + performance.now()).toFixed(3)} ${song}`);
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

async function until(page, fn, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(500))
    if (await page.evaluate(fn).catch(() => false)) return true;
  return false;
}

// Enter, taken before the form sees it, plays the oscillator instead of the demo.
function oscillator() {
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.stopImmediatePropagation();
    e.preventDefault();
    const context = new AudioContext({ sampleRate: Number(document.getElementById('sample-rate').value), latencyHint: QuilloryProbe.sound.latencyHint });
    const tone = new OscillatorNode(context, { frequency: 440 });
    const gain = new GainNode(context, { gain: 0.3 });
    tone.connect(gain).connect(context.destination);
    tone.start();
    context.resume();
    window.controlContext = context;
  }, true);
}

const server = await serve(pageDir);
const engine = await Engines[engineName]({ sound: process.env.PULSE_SERVER });
let code = 1;
try {
  const hint = process.env.QUILLORY_LATENCY_HINT;
  const script = `${engine.preamble || ''}\n(${control ? oscillator : counter})();` +
    (hint ? `\n(${latency})(${JSON.stringify(isNaN(hint) ? hint : +hint)});` : '');
  const page = await engine.open(`http://127.0.0.1:${server.address().port}${server.page(script)}/index.html`);
  await until(page, () => document.activeElement && document.activeElement.id === 'go', 30000);
  await page.press('Enter');
  if (control) {
    await sleep(+seconds * 1000);
    const state = await page.evaluate(() => window.controlContext && window.controlContext.state);
    await page.evaluate(() => { if (window.controlContext) window.controlContext.close(); });
    const { errors } = await page.log();
    console.log(`${engineName}: the oscillator's context was ${state}; console errors: ${errors.length ? errors.join(' | ') : 'none'}`);
    code = state === 'running' && !errors.length ? 0 : 1;
  } else {
    // The page's probes; a page built before they had an object of their own kept them in Quillory.
    const ended = () => (typeof QuilloryProbe !== 'undefined' ? QuilloryProbe : Quillory).finished !== undefined;
    if (!await until(page, ended, +seconds * 1000)) {
      await page.press('Escape');
      await until(page, ended, 30000);
    }
    const [finished, frames, firstFrame, jumps] = await page.evaluate(() => {
      const probe = typeof QuilloryProbe !== 'undefined' ? QuilloryProbe : Quillory;
      return [probe.finished, window.listenFrames, probe.firstFrameAt - probe.goAt, probe.jumps || []];
    });
    fs.writeFileSync(framesOut, frames.join('\n') + '\n');
    const { errors } = await page.log();
    console.log(`${engineName}: Go! to the first frame ${firstFrame.toFixed(0)} ms`);
    console.log(`jumps heard after (ms): ${jumps.map((ms) => ms.toFixed(1)).join(' ') || 'none'}`);
    console.log(`the page ended with ${finished}; console errors: ${errors.length ? errors.join(' | ') : 'none'}`);
    code = finished === 0 && !errors.length ? 0 : 1;
  }
} finally {
  await engine.close();
  server.close();
}
process.exit(code);
