// Drives the web page in a browser engine (tests/web/engines.mjs), served from 127.0.0.1.
//   node web_test.mjs ENGINE golden PAGE_DIR GOLDEN_DIR
//   node web_test.mjs ENGINE demo PAGE_DIR NATIVE_CAPTURE
//   node web_test.mjs ENGINE dialog PAGE_DIR
//   node web_test.mjs ENGINE failures PAGE_DIR
//   node web_test.mjs ENGINE bench PAGE_DIR NATIVE_CAPTURE [FPS]   (a benchmark, not a test)
// ENGINE is chromium, firefox or webkit. Prints a line a check and ends with
// "N passed, N failed". Exit code 77, with a line saying why: the engine,
// its driver or the page is missing here, so nothing was tested.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { check, finish, sleep, waitFor } from './checks.mjs';
import { Engines, skipUnlessReady } from './engines.mjs';
import { readPng } from './png.mjs';
import { serve } from './serve.mjs';

const [engineName, what, pageDir, ...rest] = process.argv.slice(2);


// The page at `query` (index.html?...), `before` run ahead of its scripts.
async function open(query, before) {
  const script = (engine.preamble || '') + (before ? `\n(${before})();` : '');
  return engine.open(`${base}${server.page(script)}/${query}`);
}


const goFocused = (page) => waitFor(page, () => document.activeElement && document.activeElement.id === 'go');
const errors = async (page) => (await page.log()).errors;

const finished = (page, ms = 30000) =>
  waitFor(page, () => QuilloryProbe.finished !== undefined, ms).then(() => page.evaluate(() => QuilloryProbe.finished));
const noErrors = async (page, what = '') => {
  const list = await errors(page);
  check(list.length === 0, `${what}no console errors ${list.join(' | ')}`);
};

// A failed still as a binary PPM, upright, to look at beside its reference.
const stillsDir = path.join(process.env.TMPDIR || '/tmp', 'quillory-web-golden', process.argv[2]);
function writeStill(still, file) {
  fs.mkdirSync(stillsDir, { recursive: true });
  const rgb = Buffer.alloc(still.width * still.height * 3);
  for (let y = 0; y < still.height; y++)
    for (let x = 0; x < still.width; x++)
      for (let k = 0; k < 3; k++) rgb[(y * still.width + x) * 3 + k] = still.rgba[((still.height - 1 - y) * still.width + x) * 4 + k];
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6 ${still.width} ${still.height} 255\n`), rgb]));
}

// Every golden phase through the page's still mode, against the references.
// A channel may be off by 8 levels, as natively. Firefox and WebKit draw
// WebGL through Mesa, as the native build does, and are held to its 16
// pixels a frame off by more. Chromium's rasterizer (SwiftShader, and ANGLE's
// own line drawing) puts single pixels at polygon and line edges differently
// from Mesa's: up to 441 of 19,200 pixels were measured off by more, so up to
// 3% of a frame may be; a missing object or a wrong colour is far more. The
// layer itself is held to the native tolerance over Mesa's OpenGL ES
// (Golden.TheLayerOverOpenGlEs...).
const PixelsAllowed = { chromium: (pixels) => 0.03 * pixels, firefox: () => 16, webkit: () => 16 };
// The cases are golden/cases.txt, the table the native golden test reads.
async function golden([goldenDir]) {
  const cases = fs.readFileSync(path.join(goldenDir, 'cases.txt'), 'utf8').split('\n')
    .filter((line) => line && !line.startsWith('#')).map((line) => line.split(' ')).map(([name, ms]) => [name, +ms]);
  check(cases.length > 40 && cases.every(([name, ms]) => /^[a-z0-9-]+$/.test(name) && ms > 0),
    `${cases.length} golden cases read from cases.txt`);
  const page = await open(`index.html?size=160x120&fps=10&at=${cases.map((c) => c[1]).join(',')}`);
  await waitFor(page, () => document.title.startsWith('Quillory - still'), 600000);
  check(await page.title() === `Quillory - still ${cases[cases.length - 1][1]}`, 'the title names the last still');
  for (const [name, ms] of cases) {
    const still = await page.evaluate((t) => {
      const s = QuilloryProbe.stills[t];
      return s && { width: s.width, height: s.height, rgba: Array.from(s.rgba) };
    }, ms);
    if (!still) { check(false, `${name}: no still at ${ms} ms`); continue; }
    const want = readPng(path.join(goldenDir, name + '.png'));
    let differing = 0, worst = 0;
    for (let y = 0; y < want.height; y++)
      for (let x = 0; x < want.width; x++) {
        const g = ((still.height - 1 - y) * still.width + x) * 4, w = (y * want.width + x) * 3;
        const most = Math.max(...[0, 1, 2].map((k) => Math.abs(still.rgba[g + k] - want.rgb[w + k])));
        worst = Math.max(worst, most);
        if (most > 8) differing++;
      }
    const ok = still.width === want.width && differing <= PixelsAllowed[engineName](want.width * want.height);
    check(ok, `${name} at ${ms} ms: ${differing} pixels off by more than 8 (worst ${worst})`);
    if (!ok) writeStill(still, path.join(stillsDir, name + '.ppm'));
  }
  const shown = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  check(shown.join() === '160,120,160,120', `the last still stays on the canvas at its own size (${shown})`);
  await noErrors(page);
}

// How soon a jump asked for is heard, in ms: within the latency the page asks
// for (QuilloryProbe.sound.latencyHint) or the context's own where that is longer (its
// base and output latency: Chromium holds about three buffers of the size
// asked for, Firefox ignores the hint); the message reaches the worklet at the
// audio thread's next buffer, up to a base latency later (Chromium renders a
// buffer's quanta in one burst: a jump was heard 447 ms after being asked
// with 406 ms of latency); and 20 ms more for the worklet's next quantum.
const jumpAllowed = (hint, base, output) => Math.max(hint, base + output) + base + 20;

const sceneEnds = (lines) => lines.map((l) => /^scene (\d+) end (\d+) (\d+)$/.exec(l)).filter(Boolean).map((m) => [+m[1], +m[2]]);

// Counts the page's reads of its context's output latency and timestamp.
function countLatencyReads() {
  window.LatencyReads = 0;
  const proto = AudioContext.prototype, latency = Object.getOwnPropertyDescriptor(proto, 'outputLatency');
  if (latency) Object.defineProperty(proto, 'outputLatency', { ...latency, get() { LatencyReads++; return latency.get.call(this); } });
  const stamp = proto.getOutputTimestamp;
  if (stamp) proto.getOutputTimestamp = function () { LatencyReads++; return stamp.call(this); };
}

// The real path: Enter on the dialog, 20 s of the demo with sound, Escape;
// with a viewer's delay, which must hold the picture that far behind the sound.
const Delay = 250;
async function demo([capture]) {
  const native = execFileSync(capture, ['--size', '160x120', '--log', '--quit-at', '20000'],
    { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } }).toString();
  const nativeEnds = [...native.matchAll(/^scene (\d+) (\d+) (\d+) (\d+)$/gm)].filter((m) => m[4] === '1').map((m) => [+m[1], +m[3]]);
  const page = await open(`index.html?delay=${Delay}`, countLatencyReads);
  await goFocused(page);
  await page.press('Enter');
  await waitFor(page, () => QuilloryProbe.sound.context && QuilloryProbe.sound.context.state === 'running', 10000);
  // The song starts once the scenes are prepared; the clock is compared from then on.
  await waitFor(page, () => Module._Web_SongTime() > 0, 30000);
  // The context's time (and so the heard time) moves only when its audio
  // thread renders, a whole buffer at once in Chromium (about 100 ms), while
  // the song clock moves smoothly: each is read within 12 ms of the context's
  // time moving (a frame drawn meanwhile can hold the page's thread longer),
  // as the clock itself is set from the heard time then.
  const afterRender = () => page.evaluate(async () => {
    const context = QuilloryProbe.sound.context;
    for (let last = context.currentTime, end = performance.now() + 3000; performance.now() < end;) {
      const before = performance.now();
      await new Promise((done) => setTimeout(done, 4));
      if (context.currentTime === last) continue;
      if (performance.now() - before < 12) break;
      last = context.currentTime;
    }
    return [Module._Web_SongTime(), context.currentTime * 1000,
      QuilloryProbe.sound.heardTime(context) * 1000 - QuilloryProbe.sound.songStart * 1000 / context.sampleRate];
  });
  const samples = [];
  for (let i = 0; i <= 40; i++) {
    samples.push(await afterRender());
    await sleep(450);
  }
  const [first, last] = [samples[1], samples[samples.length - 1]];
  const rate = (last[0] - first[0]) / (last[1] - first[1]);
  check(samples.every((s, i) => i === 0 || s[0] >= samples[i - 1][0]), 'the song time never goes back');
  check(Math.abs(rate - 1) < 0.02, `the song time keeps to the audio context's time (ratio ${rate.toFixed(4)})`);
  const lag = samples.slice(1).map((s) => s[1] - s[0] - (first[1] - first[0]));
  check(Math.max(...lag.map(Math.abs)) < 150, `and stays within 150 ms of it (${Math.max(...lag.map(Math.abs)).toFixed(0)} ms)`);
  const behind = samples.slice(1).map((s) => s[2] - s[0]).sort((a, b) => a - b)[20];
  check(Math.abs(behind - Delay) < 25, `delay=${Delay}: the song clock is ${behind.toFixed(0)} ms behind the song heard`);
  const ends = sceneEnds((await page.log()).lines);
  check(nativeEnds.length > 0 && ends.length === nativeEnds.length, `scenes ended: ${JSON.stringify(ends)}, natively ${JSON.stringify(nativeEnds)}`);
  for (const [scene, ms] of nativeEnds) {
    const web = ends.find((e) => e[0] === scene);
    check(web && Math.abs(web[1] - ms) <= 100, `scene ${scene} ends at ${web && web[1]} ms, natively ${ms} ms`);
  }
  // A jump the demo asks for is heard soon after, and the clock's order follows it.
  const order = await page.evaluate(() => Module._Web_SongOrder());
  const target = order + 3;
  await page.evaluate((o) => Module._Web_SongJump(o), target);
  await waitFor(page, (o) => Module._Web_SongOrder() === o, 2000, target).catch(() => {});
  const [jumps, hint, base, output] = await page.evaluate(() =>
    [QuilloryProbe.jumps, QuilloryProbe.sound.latencyHint * 1000, (QuilloryProbe.sound.context.baseLatency || 0) * 1000, QuilloryProbe.sound.outputLatency(QuilloryProbe.sound.context, performance.now()) * 1000]);
  check(await page.evaluate(() => Module._Web_SongOrder()) === target, `a jump from order ${order} to ${target} is heard`);
  const allowed = jumpAllowed(hint, base, output);
  check(jumps.length === 1 && jumps[0] >= 0 && jumps[0] < allowed,
    `within ${allowed.toFixed(0)} ms of being asked for (${jumps.map((j) => j.toFixed(1))} ms)`);
  // A read of Firefox's output latency (or timestamp) can deadlock its page thread.
  if (engineName === 'firefox') {
    const reads = await page.evaluate(() => LatencyReads);
    check(reads === 0, `the output latency and timestamp are not read (${reads} reads)`);
  }
  await page.press('Escape');
  check(await finished(page) === 0, 'Escape ends the demo with 0');
  check(await page.evaluate(() => document.getElementById('status').textContent) === 'Quillory has ended.', 'the page says it has ended');
  check(await page.evaluate(() => QuilloryProbe.sound.context === null), 'the audio context is closed');
  await noErrors(page);
}

// The dialog's keys, Cancel, and the demo in full screen without music ended by
// the close control.
async function dialog() {
  let page = await open('index.html');
  await goFocused(page);
  const form = await page.evaluate(() => JSON.stringify({
    caption: document.getElementById('setup-caption').textContent,
    mode: document.getElementById('video-mode').selectedOptions[0].textContent,
    modes: document.getElementById('video-mode').options.length,
    rate: document.getElementById('sample-rate').selectedOptions[0].textContent,
    fullscreen: document.getElementById('fullscreen').checked,
    music: document.getElementById('music').checked,
  }));
  check(form === JSON.stringify({ caption: 'Quillory - Setup', mode: '640x480', modes: 9, rate: '44kHz', fullscreen: false, music: true }),
    `the form's caption, choices and defaults ${form}`);
  const focused = async () => page.evaluate(() => document.activeElement.id);
  const order = [];
  for (let i = 0; i < 3; i++) { await page.press('Tab'); order.push(await focused()); }
  check(order.join() === 'cancel,go,cancel', `Tab moves between the two buttons only (${order})`);
  await page.press('Escape');
  check(await page.evaluate(() => !document.getElementById('setup').hidden), 'Escape keeps the dialog');
  await page.press('Enter');   // on Cancel
  check(await finished(page) === 0, 'Enter on Cancel ends with 0');
  check(await page.evaluate(() => document.getElementById('status').textContent) === 'Setup cancelled: the demo did not start.', 'the page says the setup was cancelled');
  check(await page.evaluate(() => document.getElementById('stage').hidden && QuilloryProbe.sound.context === null), 'no canvas and no sound were started');
  await noErrors(page);
  await page.close();

  page = await open('index.html');
  await goFocused(page);
  await page.click('#music');
  await page.click('#fullscreen');
  await page.click('#go');
  await waitFor(page, () => Module._Web_SongTime && Module._Web_SongTime() > 0, 10000);
  // The picture is refitted at the next frame after the screen changes.
  await waitFor(page, () => {
    const c = document.getElementById('canvas'), scale = Math.min(innerWidth / 640, innerHeight / 480);
    return document.fullscreenElement && c.clientWidth === Math.floor(640 * scale) && c.clientHeight === Math.floor(480 * scale);
  }, 2000).catch(() => {});
  const [full, w, h, screenW, screenH] = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [document.fullscreenElement && document.fullscreenElement.id, c.clientWidth, c.clientHeight, innerWidth, innerHeight];
  });
  check(full === 'stage', `Fullscreen puts the picture in full screen (${full})`);
  const scale = Math.min(screenW / 640, screenH / 480);
  check(w === Math.floor(640 * scale) && h === Math.floor(480 * scale), `the picture keeps its 4:3 shape, scaled to the screen (${w}x${h} in ${screenW}x${screenH})`);
  const t0 = await page.evaluate(() => [Module._Web_SongTime(), performance.now()]);
  await sleep(3000);
  const t1 = await page.evaluate(() => [Module._Web_SongTime(), performance.now()]);
  const rate = (t1[0] - t0[0]) / (t1[1] - t0[1]);
  check(await page.evaluate(() => QuilloryProbe.sound.context === null), 'without music no audio context is made');
  check(Math.abs(rate - 1) < 0.05, `the song runs silently at wall-clock pace (ratio ${rate.toFixed(3)})`);
  await page.click('#close');
  check(await finished(page) === 0, 'the close control ends the demo with 0');
  await waitFor(page, () => !document.fullscreenElement, 5000).then(() => check(true, 'and leaves full screen'),
    () => check(false, 'and leaves full screen'));
  await noErrors(page);
}

// What a user meets when the browser cannot give what the demo needs.
async function failures() {
  const cases = [
    ['no WebGL 2', 'GL32 error', "Couldn't create rendering context.", 1, () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...more) { return kind === 'webgl2' ? null : get.call(this, kind, ...more); };
    }],
    ['no sound', 'FSOUND error', 'Error initializing output device.', 1, () => {
      window.AudioContext = function () { throw new Error('no audio device'); };
    }],
    ['no song worklet', 'FSOUND error', 'Error initializing output device.', 1, () => {
      AudioWorklet.prototype.addModule = () => Promise.reject(new Error('no worklet'));
    }],
    ['a song renderer that does not load', 'FSOUND error', 'Error initializing output device.', 1, () => {
      const get = window.fetch;
      window.fetch = (url, ...more) => /snd_worklet\.wasm$/.test(url) ? Promise.resolve(new Response('junk')) : get(url, ...more);
    }],
  ];
  for (const [name, caption, text, code, before] of cases) {
    const page = await open('index.html', before);
    await goFocused(page);
    await page.press('Enter');
    check(await finished(page) === code, `${name}: the demo ends with ${code}`);
    const box = await page.evaluate(() => [...document.querySelectorAll('#boxes .box')].map((b) => [b.firstChild.textContent, b.lastChild.textContent]));
    check(JSON.stringify(box) === JSON.stringify([[caption, text]]), `${name}: the page shows the box ${JSON.stringify(box)}`);
    check(await page.evaluate(() => document.getElementById('status').textContent) === 'Quillory could not start.', `${name}: the page says it could not start`);
    check(await page.evaluate(() => QuilloryProbe.sound.context === null && !QuilloryProbe.sound.node && !QuilloryProbe.sound.pacer), `${name}: no sound is left running`);
    await noErrors(page, `${name}: `);
    await page.close();
  }
  const bad = [
    ['size=640x480&at=500,100', /^at must be song times in ms, in order/],
    ['delay=1001', /^delay must be a whole number of ms from -1000 to 1000$/],
    ['delay=-1001', /^delay must be a whole number of ms from -1000 to 1000$/],
    ['delay=12.5', /^delay must be a whole number of ms from -1000 to 1000$/],
    ['delay=soon', /^delay must be a whole number of ms from -1000 to 1000$/],
  ];
  for (const [query, says] of bad) {
    const page = await open(`index.html?${query}`);
    check(await finished(page) === 2, `${query}: ends with 2`);
    const box = await page.evaluate(() => document.querySelector('#boxes .box pre').textContent);
    check(says.test(box), `and says why: ${box}`);
    await page.close();
  }
}

// Per-scene frame medians in the browser beside the native capture tool's,
// the page's weight, the time from Go! to the first frame and the frames a
// second after it.
async function bench([capture, fps = '60']) {
  const medians = (text) => Object.fromEntries([...text.matchAll(/^bench (\S+) (\d+) \S+ (\S+)/gm)].map((m) => [m[1], m[3]]));
  const native = medians(execFileSync(capture, ['--size', '640x480', '--fps', fps, '--bench'],
    { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } }).toString());
  let page = await open(`index.html?size=640x480&fps=${fps}&bench`);
  check(await finished(page, 1800000) === 0, 'the bench run ends with 0');
  const web = medians((await page.log()).lines.join('\n'));
  console.log(`| scene | ${engineName} (${engine.renderer}) median ms | native (llvmpipe) median ms |\n|---|---|---|`);
  for (const scene of Object.keys(native)) console.log(`| ${scene} | ${web[scene]} | ${native[scene]} |`);
  // What the GL layer sent to WebGL a frame, per scene.
  for (const line of (await page.log()).lines.filter((l) => l.startsWith('counts '))) console.log(line);
  const weight = ['index.html', 'index.js', 'index.wasm', 'snd_worklet.js', 'snd_worklet.wasm'].map((f) => zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), { level: 9 }).length);
  console.log(`page weight gzipped: ${weight.join(' + ')} = ${weight.reduce((a, b) => a + b)} bytes`);
  await page.close();
  page = await open('index.html');
  await goFocused(page);
  await page.press('Enter');
  await waitFor(page, () => QuilloryProbe.firstFrameAt, 30000);
  console.log(`Go! to the first frame: ${(await page.evaluate(() => QuilloryProbe.firstFrameAt - QuilloryProbe.goAt)).toFixed(0)} ms`);
  // Frames a second of the real path, with sound: frame ends counted over 20 s.
  const frames0 = await page.evaluate(() => QuilloryProbe.frames);
  const t0 = Date.now();
  await sleep(20000);
  const frames = await page.evaluate(() => QuilloryProbe.frames) - frames0;
  console.log(`frames a second, 20 s from the first frame: ${(frames * 1000 / (Date.now() - t0)).toFixed(1)}`);
  await page.press('Escape');
  await finished(page);
}

if (!Engines[engineName] || !{ golden, demo, dialog, failures, bench }[what]) {
  console.error('usage: node web_test.mjs chromium|firefox|webkit golden|demo|dialog|failures|bench PAGE_DIR ...');
  process.exit(2);
}
await skipUnlessReady(engineName, pageDir);
const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}`;
let engine;
try {
  engine = await Engines[engineName]();
  console.log(`${engineName}, drawing with ${engine.renderer}`);
  await { golden, demo, dialog, failures, bench }[what](rest);
} catch (error) {
  check(false, `${what}: ${error.stack || error}`);
} finally {
  if (engine) await engine.close();
  server.close();
}
finish();
