// A lost WebGL context in a browser engine (tests/web/engines.mjs), the page
// served from 127.0.0.1, the context taken away with WEBGL_lose_context:
//   node gl_faults.mjs ENGINE PAGE_DIR GOLDEN_DIR
// restore: lost in the middle of a scene in the still mode and given back;
//   the stills after it are held to the golden frames.
// live: lost for 3 s on the real path with sound; the clock and the frames go
//   on, and the frames after it have a picture again.
// hidden: the window minimized 3 s and shown again (where the driver can).
// gone: lost for good on the real path; the page says so and the demo ends as
//   on Escape.
// Prints a line a check and ends with "N passed, N failed"; exit code 77
// when the engine, its driver or the page is missing here.
import path from 'node:path';
import { check, finish, sleep, waitFor } from './checks.mjs';
import { Engines, skipUnlessReady } from './engines.mjs';
import { readPng } from './png.mjs';
import { serve } from './serve.mjs';

const [engineName, pageDir, goldenDir] = process.argv.slice(2);


let server, base, engine;
async function open(query, before) {
  const script = (engine.preamble || '') + (before ? `\n(${before})();` : '');
  return engine.open(`${base}${server.page(script)}/${query}`);
}
const lose = () => { window.LoseExt = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context'); window.LoseExt.loseContext(); };
const noErrors = async (page, what) => {
  const { errors } = await page.log();
  check(errors.length === 0, `${what}: no console errors ${errors.join(' | ')}`);
};
// Escape ends the demo with 0, with no console error; then the page closes.
const escapeAndClose = async (page, what) => {
  await page.press('Escape');
  await waitFor(page, () => QuilloryProbe.finished !== undefined, 30000);
  check(await page.evaluate(() => QuilloryProbe.finished) === 0, `${what}: Escape then ends the demo with 0`);
  await noErrors(page, what);
  await page.close();
};

// As the golden test holds each engine (web_test.mjs): a channel may be 8
// levels off; Chromium's SwiftShader places edge pixels its own way.
const PixelsAllowed = { chromium: (pixels) => 0.03 * pixels, firefox: () => 16, webkit: () => 16 };
function offPixels(still, want) {
  let off = 0;
  for (let y = 0; y < want.height; y++)
    for (let x = 0; x < want.width; x++) {
      const g = ((still.height - 1 - y) * still.width + x) * 4, w = (y * want.width + x) * 3;
      if ([0, 1, 2].some((k) => Math.abs(still.rgba[g + k] - want.rgb[w + k]) > 8)) off++;
    }
  return off;
}

// The credits scene: lost just after the still at 10 s, back half a second
// later; the stepped clock waits meanwhile.
async function restore() {
  const cases = [['credits-1-fade-in', 10000], ['credits-2-turning', 13000], ['credits-3-tiles-zoom', 15500],
    ['credits-3-tiles-flash', 17600]];
  const page = await open(`index.html?size=160x120&fps=10&at=${cases.map((c) => c[1]).join(',')}`, () =>
    addEventListener('load', () => {
      QuilloryProbe.onStill = (ms) => {
        if (ms !== 10000) return;
        const ext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
        ext.loseContext();
        setTimeout(() => ext.restoreContext(), 500);
      };
    }));
  await waitFor(page, () => document.title.startsWith('Quillory - still') || QuilloryProbe.finished !== undefined, 300000);
  check(await page.title() === 'Quillory - still 17600', 'restore: the stills are all taken');
  const { lines } = await page.log();
  check(lines.some((l) => l.startsWith('The picture was lost')) && lines.some((l) => l.startsWith('The picture is back')),
    'restore: the page saw the context go and come back');
  for (const [name, ms] of cases) {
    const still = await page.evaluate((t) => {
      const s = QuilloryProbe.stills[t];
      return s && { width: s.width, height: s.height, rgba: Array.from(s.rgba) };
    }, ms);
    const want = readPng(path.join(goldenDir, name + '.png'));
    const off = still ? offPixels(still, want) : Infinity;
    check(off <= PixelsAllowed[engineName](want.width * want.height),
      `restore: ${name} at ${ms} ms ${ms > 10000 ? 'after' : 'before'} the loss: ${off} pixels off by more than 8`);
  }
  await noErrors(page, 'restore');
  await page.close();
}

// Counts the frames that end, and on asking reads the finished frame back
// (before it is handed to the browser): its pixels unlike its commonest
// colour. A frame of nothing but the clear colour has none.
function probe() {
  addEventListener('load', () => {
    window.FrameProbe = { frames: 0, read: false, drawn: -1 };
    QuilloryProbe.onFrame = () => {
      const p = window.FrameProbe;
      p.frames++;
      if (p.read) {
        const canvas = document.getElementById('canvas'), gl = canvas.getContext('webgl2');
        const pixels = new Uint8Array(canvas.width * canvas.height * 4);
        gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        const words = new Uint32Array(pixels.buffer), counts = new Map();
        for (const w of words) counts.set(w, (counts.get(w) || 0) + 1);
        p.drawn = words.length - Math.max(...counts.values());
        p.read = false;
      }
    };
  });
}

async function startDemo(page) {
  await waitFor(page, () => document.activeElement && document.activeElement.id === 'go');
  await page.press('Enter');
  await waitFor(page, () => Module._Web_SongTime && Module._Web_SongTime() > 0, 30000);
}

const drawnNow = async (page) => {
  await page.evaluate(() => { window.FrameProbe.read = true; });
  await waitFor(page, () => !window.FrameProbe.read, 5000);
  return page.evaluate(() => window.FrameProbe.drawn);
};

async function live() {
  const page = await open('index.html', probe);
  await startDemo(page);
  await waitFor(page, () => Module._Web_SongTime() >= 10000, 30000);
  const before = await drawnNow(page);
  const clock = () => [Module._Web_SongTime(), QuilloryProbe.sound.context.currentTime * 1000, window.FrameProbe.frames];
  const at = await page.evaluate(clock);
  await page.evaluate(lose);
  await sleep(3000);
  const back = await page.evaluate(clock);
  await page.evaluate(() => window.LoseExt.restoreContext());
  await waitFor(page, () => QuilloryProbe.canvas.lost === null, 5000).catch(() => {});
  const rate = (back[0] - at[0]) / (back[1] - at[1]), frames = back[2] - at[2];
  // The song follows what is heard: its time is held to the audio context's.
  check(back[0] - at[0] > 1000 && Math.abs(rate - 1) < 0.05,
    `live: the song time runs on while the context is away (${back[0] - at[0]} ms, ratio to the audio context's ${rate.toFixed(3)})`);
  check(frames >= 60, `live: frames keep coming while it is away (${frames} in 3 s)`);
  await sleep(500);
  const after = await drawnNow(page);
  const pixels = await page.evaluate(() => document.getElementById('canvas').width * document.getElementById('canvas').height);
  check(before > 0.01 * pixels && after > 0.01 * pixels,
    `live: a picture before the loss and after the restore (${before} and ${after} of ${pixels} pixels drawn)`);
  check(await page.evaluate(() => document.querySelectorAll('#boxes .box').length) === 0, 'live: no box is shown');
  await escapeAndClose(page, 'live');
}

// The window minimized for 3 s, so the page is hidden and the browser stops
// its animation frames: the first frame after it is shown again is at the
// song's current moment. Only WebKit's driver minimizes its window here;
// headless Chromium keeps its pages visible.
async function hidden() {
  const page = await open('index.html');
  if (!page.minimize) {
    console.log(`hidden: ${engineName}'s driver cannot hide the page here: not tested`);
    await page.close();
    return;
  }
  await startDemo(page);
  await page.evaluate(() => {
    window.Frames = [];
    const note = () => { Frames.push([performance.now(), Module._Web_SongTime(), document.visibilityState]); requestAnimationFrame(note); };
    requestAnimationFrame(note);
  });
  await sleep(1000);
  await page.minimize();
  check(await waitFor(page, () => document.visibilityState === 'hidden', 5000).then(() => true, () => false), 'hidden: the page is hidden');
  await sleep(3000);
  await page.restore();
  await waitFor(page, () => document.visibilityState === 'visible', 5000).catch(() => {});
  await sleep(1000);
  const frames = await page.evaluate(() => Frames);
  let gap = 1;
  for (let i = 2; i < frames.length; i++) if (frames[i][0] - frames[i - 1][0] > frames[gap][0] - frames[gap - 1][0]) gap = i;
  const [wall, song] = [frames[gap][0] - frames[gap - 1][0], frames[gap][1] - frames[gap - 1][1]];
  check(wall > 2000 && Math.abs(song - wall) < 100,
    `hidden: the first frame shown again is at the song's moment (no frame for ${wall.toFixed(0)} ms, the song ${song} ms on)`);
  check(frames.length - gap > 10, `hidden: frames come again (${frames.length - gap})`);
  await escapeAndClose(page, 'hidden');
}

async function gone() {
  const page = await open('index.html', probe);
  await startDemo(page);
  await waitFor(page, () => Module._Web_SongTime() >= 2000, 30000);
  const lostAt = Date.now();
  await page.evaluate(lose);
  await waitFor(page, () => QuilloryProbe.finished !== undefined, 20000);
  const waited = Date.now() - lostAt;
  check(await page.evaluate(() => QuilloryProbe.finished) === 0, `gone: the demo ends with 0, as on Escape (${waited} ms after the loss)`);
  check(waited >= 5000 && waited < 8000, 'gone: about 5 s after the loss');
  const box = await page.evaluate(() => [...document.querySelectorAll('#boxes .box')].map((b) => [b.firstChild.textContent, b.lastChild.textContent]));
  check(JSON.stringify(box) === JSON.stringify([['Quillory', 'The browser took the picture away and did not give it back within 5 seconds.']]),
    `gone: the page says why ${JSON.stringify(box)}`);
  check(await page.evaluate(() => document.getElementById('status').textContent) === 'Quillory has ended.', 'gone: the page says it has ended');
  check(await page.evaluate(() => QuilloryProbe.sound.context === null), 'gone: the audio context is closed');
  await noErrors(page, 'gone');
  await page.close();
}

if (!Engines[engineName] || !pageDir || !goldenDir) {
  console.error('usage: node gl_faults.mjs chromium|firefox|webkit PAGE_DIR GOLDEN_DIR');
  process.exit(2);
}
await skipUnlessReady(engineName, pageDir);
server = await serve(pageDir);
base = `http://127.0.0.1:${server.address().port}`;
try {
  engine = await Engines[engineName]();
  console.log(`${engineName}, drawing with ${engine.renderer}`);
  for (const test of [restore, live, hidden, gone]) {
    try {
      await test();
    } catch (error) {
      check(false, `${test.name}: ${error.stack || error}`);
    }
  }
} catch (error) {
  check(false, `${error.stack || error}`);
} finally {
  if (engine) await engine.close();
  server.close();
}
finish();
