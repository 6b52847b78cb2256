// The page around the demo as a viewer meets it, in a browser engine
// (tests/web/engines.mjs), served from 127.0.0.1:
//   node page_test.mjs ENGINE PAGE_DIR
// again: every end (Escape, Cancel, a failure) offers to play again in the
//   same page, with every audio context and interval of the last run closed.
// keys: every control of the form reached and used by keyboard; the close
//   control during the demo; what a screen reader is told.
// fullscreen: a browser with no full screen plays the demo in the page.
// lines: the plain lines beside the system's boxes (no WebGL 2, an insecure
//   page, sound held back until a click).
// still: a still far into the song shows its progress and is left with Escape.
// Where the engine can emulate them (Chromium): phone, a phone's touch sizes,
//   hint and fitting; screens, the picture's shape and sharpness on large and
//   dense screens; motion, the flashing notice and the reduced-motion setting;
//   loading, something on screen within 1 s of the first byte at 1.6 Mbit/s.
// Prints a line a check and ends with "N passed, N failed"; exit code 77
// when the engine, its driver or the page is missing here.
import { check, finish, sleep, waitFor } from './checks.mjs';
import { Engines, skipUnlessReady } from './engines.mjs';
import { serve } from './serve.mjs';

const [engineName, pageDir] = process.argv.slice(2);

let server, base, engine;
async function open(query, before, emulate) {
  const script = (engine.preamble || '') + (before ? `\n(${before})();` : '');
  return engine.open(`${base}${server.page(script)}/${query}`, emulate);
}
const waited = (page, fn, ms, arg) => waitFor(page, fn, ms, arg).then(() => true, () => false);
const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const noErrors = async (page, what) => {
  const { errors } = await page.log();
  check(errors.length === 0, `${what}: no console errors ${errors.join(' | ')}`);
};
const formShown = (page) => waited(page, () => document.activeElement && document.activeElement.id === 'go', 30000);
const ended = (page) => waited(page, () => QuilloryProbe.finished !== undefined, 30000)
  .then(() => page.evaluate(() => QuilloryProbe.finished));
const notes = (page) => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#notes p')].map((p) => [p.dataset.key, p.textContent])));

// Every audio context the page makes and every interval it sets, counted
// before the page's scripts: those still open or running.
function counting() {
  const Real = window.AudioContext, made = [], intervals = new Set();
  window.AudioContext = class extends Real {
    constructor(options) { super(options); made.push(this); }
  };
  const [set, clear] = [window.setInterval, window.clearInterval];
  window.setInterval = (...args) => { const id = set(...args); intervals.add(id); return id; };
  window.clearInterval = (id) => { intervals.delete(id); clear(id); };
  window.Left = () => ({ made: made.length, open: made.filter((c) => c.state !== 'closed').length, intervals: intervals.size });
}
const left = (page) => page.evaluate(() => Left());

async function again() {
  const page = await open('index.html', counting);
  check(await formShown(page), 'again: the form is shown');
  await page.press('Enter');
  check(await waited(page, () => Module._Web_SongTime() > 500, 30000), 'again: the demo plays with music');
  await page.press('Escape');
  check(await ended(page) === 0, 'again: Escape ends the demo with 0');
  check(await text(page, 'status') === 'Quillory has ended.', 'again: the page says it has ended');
  await sleep(500);
  let counts = await left(page);
  check(counts.made === 1 && counts.open === 0 && counts.intervals === 0, `again: nothing of the run is left (${JSON.stringify(counts)})`);
  check(await waited(page, () => !document.getElementById('again').hidden && document.activeElement.id === 'again', 2000),
    'again: "Play again" is shown, in focus');

  await page.press('Enter');
  check(await formShown(page), 'again: Enter on it shows the form again');
  const form = await page.evaluate(() => [QuilloryProbe.runs, document.getElementById('video-mode').options.length,
    document.getElementById('video-mode').selectedOptions[0].textContent, document.getElementById('music').checked,
    document.getElementById('stage').hidden, document.getElementById('status').textContent]);
  check(JSON.stringify(form) === JSON.stringify([2, 9, '640x480', true, true, '']),
    `again: the second run's form has its lists and defaults, and nothing of the last run shows ${JSON.stringify(form)}`);
  await page.click('#cancel');
  check(await ended(page) === 0 && await text(page, 'status') === 'Setup cancelled: the demo did not start.', 'again: Cancel ends it');
  check(await waited(page, () => !document.getElementById('again').hidden, 2000), 'again: and offers to play again');

  // A failure: no sound device this time.
  await page.evaluate(() => {
    window.KeptAudioContext = window.AudioContext;
    window.AudioContext = function () { throw new Error('no audio device'); };
  });
  await page.click('#again');
  check(await formShown(page), 'again: the form after Cancel');
  await page.press('Enter');
  check(await ended(page) === 1, 'again: a run with no sound device ends with 1');
  const box = await page.evaluate(() => [...document.querySelectorAll('#boxes .box')].map((b) => b.textContent));
  check(box.length === 1 && box[0] === 'FSOUND errorError initializing output device.', `again: with its box ${JSON.stringify(box)}`);
  check(await waited(page, () => !document.getElementById('again').hidden, 2000), 'again: and offers to play again');

  await page.evaluate(() => { window.AudioContext = window.KeptAudioContext; });
  await page.click('#again');
  check(await formShown(page), 'again: the form after the failure');
  check(await page.evaluate(() => document.querySelectorAll('#boxes .box').length) === 0, 'again: the last run\'s box is gone');
  await page.press('Enter');
  check(await waited(page, () => Module._Web_SongTime() > 2000 && QuilloryProbe.frames > 20, 30000), 'again: the fourth run plays and draws');
  await page.press('Escape');
  check(await ended(page) === 0, 'again: and ends with 0');
  await sleep(500);
  counts = await left(page);
  check(counts.made === 2 && counts.open === 0 && counts.intervals === 0, `again: after four runs nothing is left (${JSON.stringify(counts)})`);
  await noErrors(page, 'again');
  await page.close();
}

async function keys() {
  const page = await open('index.html');
  check(await formShown(page), 'keys: the form is shown, Go! in focus');
  const visited = [];
  for (let i = 0; i < 8; i++) { await page.press('Shift+Tab'); visited.push(await focused(page)); }
  check(visited.join() === 'sample-rate,music,fullscreen,video-mode,sharp,licences,cancel,go',
    `keys: Shift+Tab goes back through every control (${visited})`);
  for (let i = 0; i < 4; i++) await page.press('Shift+Tab');
  check(await focused(page) === 'video-mode', 'keys: back to Video mode');
  await page.press('ArrowDown');
  check(await page.evaluate(() => document.getElementById('video-mode').selectedIndex) === 5, 'keys: a key changes the list in focus');
  const forward = [];
  for (let i = 0; i < 5; i++) { await page.press('Tab'); forward.push(await focused(page)); }
  check(forward.join() === 'fullscreen,music,sample-rate,go,cancel', `keys: Tab goes on through the form to Go! and Cancel (${forward})`);
  await page.press('Tab');
  await page.press('m');
  check(await page.evaluate(() => !document.getElementById('music').checked && document.activeElement.id === 'music'),
    'keys: M, without Alt, unticks Play music');
  await page.press('f');
  await page.press('f');
  check(await page.evaluate(() => !document.getElementById('fullscreen').checked), 'keys: F ticks and unticks Fullscreen');
  const told = await page.evaluate(() => {
    const form = document.getElementById('setup-form');
    return [form.getAttribute('role'), document.getElementById(form.getAttribute('aria-labelledby')).textContent,
      document.getElementById(form.getAttribute('aria-describedby')).textContent.startsWith('Flashing light:')];
  });
  check(JSON.stringify(told) === JSON.stringify(['dialog', 'Quillory - Setup', true]),
    `keys: the form is a dialog named by its caption, described by the flashing notice ${JSON.stringify(told)}`);
  await page.press('g');
  check(await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 500, 30000), 'keys: G starts the demo');
  check(await page.evaluate(() => (document.getElementById('canvas').getAttribute('aria-label') || '').startsWith('Quillory')),
    'keys: the canvas is named');
  await page.press('Tab');
  check(await focused(page) === 'close', 'keys: Tab reaches the close control during the demo');
  const close = await page.evaluate(() => {
    const r = document.getElementById('close').getBoundingClientRect(), style = getComputedStyle(document.getElementById('close'));
    return [r.width, r.height, style.backgroundColor, style.color];
  });
  check(close[0] >= 24 && close[1] >= 24 && close[2] !== 'rgba(0, 0, 0, 0)' && close[3] === 'rgb(255, 255, 255)',
    `keys: the close control is 24 px or more, white on its own dark ground (${close})`);
  await page.press('Enter');
  check(await ended(page) === 0, 'keys: Enter on it ends the demo with 0');
  check(await page.evaluate(() => document.getElementById('status').getAttribute('aria-live') === 'polite'
    && document.getElementById('status').textContent === 'Quillory has ended.'), 'keys: the end is announced');
  await noErrors(page, 'keys');
  await page.close();
}

async function fullscreen() {
  const page = await open('index.html', () => {
    for (const proto of [Element.prototype, HTMLElement.prototype]) {
      delete proto.requestFullscreen;
      delete proto.webkitRequestFullscreen;
    }
  });
  check(await formShown(page), 'fullscreen: the form is shown');
  await page.click('#music');
  await page.click('#fullscreen');
  await page.click('#go');
  check(await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 500, 30000), 'fullscreen: with no full screen, Go! starts the demo');
  const line = (await notes(page)).fullscreen || '';
  check(/plays in the page/.test(line), `fullscreen: and says it plays in the page: ${line}`);
  const [w, h, W, H] = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.clientWidth, c.clientHeight, innerWidth, innerHeight];
  });
  check(w === Math.floor(Math.min(W, H * 4 / 3)) && h === Math.floor(Math.min(W * 3 / 4, H)), `fullscreen: the picture fills the page at 4:3 (${w}x${h} in ${W}x${H})`);
  await page.press('Escape');
  check(await ended(page) === 0, 'fullscreen: Escape ends it with 0');
  await noErrors(page, 'fullscreen');
  await page.close();
}

async function lines() {
  const cases = [
    ['no WebGL 2', 'webgl', /WebGL 2, which the demo needs to draw/, () => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...more) { return kind === 'webgl2' ? null : get.call(this, kind, ...more); };
    }],
    ['an insecure page', 'insecure', /https:\/\/ address or from localhost.*untick Play music/, () => {
      Object.defineProperty(window, 'isSecureContext', { value: false });
    }],
  ];
  for (const [name, key, says, before] of cases) {
    const page = await open('index.html', before);
    check(await formShown(page), `lines: ${name}: the form is shown`);
    const line = (await notes(page))[key] || '';
    check(says.test(line), `lines: ${name}: a plain line before Go! says what to do: ${line}`);
    await noErrors(page, `lines: ${name}`);
    await page.close();
  }
  // The browser holds the sound back until the viewer clicks: the context
  // stays suspended until SoundAllowed.
  const page = await open('index.html', () => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(options) { super(options); this.suspend(); }
      resume() { return window.SoundAllowed ? super.resume() : Promise.resolve(); }
    };
  });
  check(await formShown(page), 'lines: sound held back: the form is shown');
  await page.press('Enter');
  check(await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 1000, 30000), 'lines: sound held back: the picture runs');
  const held = (await notes(page)).held || '';
  check(/holding the sound back: click, tap or press a key/.test(held), `lines: sound held back: a line says so: ${held}`);
  await page.evaluate(() => { window.SoundAllowed = true; });
  await page.click('#canvas');
  check(await waited(page, () => QuilloryProbe.sound.context.state === 'running' && !document.querySelector('#notes [data-key=held]'), 5000),
    'lines: sound held back: a click lets it in, and the line goes');
  await page.press('Escape');
  check(await ended(page) === 0, 'lines: sound held back: Escape ends it with 0');
  await noErrors(page, 'lines: sound held back');
  await page.close();
}

async function still() {
  const page = await open('index.html?size=160x120&fps=60&at=290000');
  const progress = async () => {
    const m = /^Drawing the still at 290\.0 s: the song is at (\d+\.\d) s\. Escape stops\.$/.exec(await text(page, 'status'));
    return m && Number(m[1]);
  };
  check(await waited(page, () => / the song is at [1-9]/.test(document.getElementById('status').textContent), 60000),
    'still: a still far into the song shows the song time reached');
  const first = await progress();
  await sleep(1500);
  const second = await progress();
  check(first > 0 && second > first, `still: and it goes on (${first} s, then ${second} s)`);
  await page.press('Escape');
  check(await waited(page, () => QuilloryProbe.finished !== undefined, 10000), 'still: Escape leaves it');
  const said = await text(page, 'status');
  check(/^The still was not drawn: the song had reached \d+\.\d s\.$/.test(said), `still: and the page says how far it got: ${said}`);
  await page.close();
}

// A phone held upright, then turned; a still from a link on it.
const Phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
async function phone() {
  let page = await open('index.html', null, Phone);
  check(await formShown(page), 'phone: the form is shown');
  const sizes = await page.evaluate(() => Object.fromEntries(['go', 'cancel', 'fullscreen', 'music', 'video-mode', 'sample-rate', 'licences', 'sharp']
    .map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return [id, [Math.round(r.width), Math.round(r.height)]]; })));
  const small = Object.entries(sizes).filter(([, [w, h]]) => w < 24 || h < 24);
  check(small.length === 0, `phone: every control is 24 px or more ${JSON.stringify(sizes)}`);
  const fonts = await page.evaluate(() => ['setup-caption', 'go', 'licences', 'keys', 'flash-notice'].map((id) => parseFloat(getComputedStyle(document.getElementById(id)).fontSize)));
  check(fonts.every((px) => px >= 16), `phone: text is 16 px or more (${fonts})`);
  check(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'phone: the form fits the screen\'s width');
  await page.click('#music');
  await page.click('#go');
  check(await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 500, 30000), 'phone: the demo plays');
  const upright = await page.evaluate(() => [getComputedStyle(document.getElementById('turn')).display, document.getElementById('canvas').clientWidth]);
  check(upright[0] === 'block' && upright[1] === 390, `phone: held upright, the picture is the screen's width and a hint says to turn it (${upright})`);
  await page.close();

  page = await open('index.html', null, { ...Phone, viewport: { width: 844, height: 390 } });
  await formShown(page);
  await page.click('#music');
  await page.click('#go');
  await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 500, 30000);
  const turned = await page.evaluate(() => [getComputedStyle(document.getElementById('turn')).display, document.getElementById('canvas').clientWidth,
    document.getElementById('canvas').clientHeight]);
  check(JSON.stringify(turned) === JSON.stringify(['none', 520, 390]), `phone: turned, no hint and the picture as large as the screen allows (${turned})`);
  await page.close();

  page = await open('index.html?size=640x480&at=1000', null, Phone);
  check(await waited(page, () => document.title === 'Quillory - still 1000', 60000), 'phone: a still from a link is drawn');
  const fit = await page.evaluate(() => [document.getElementById('canvas').clientWidth, document.documentElement.scrollWidth, innerWidth]);
  check(fit[0] <= fit[2] && fit[1] <= fit[2], `phone: and fits the screen (${fit[0]} px wide, the page ${fit[1]} in ${fit[2]})`);
  await page.close();
}

// The picture's shape and sharpness: the mode's drawing size scaled by a
// whole number of screen pixels keeps its square pixels, otherwise it is
// filtered; 1280x1024 is shown 4:3; drawing sharp, the drawing buffer is the
// screen's pixels under the picture, and the demo draws all of it.
async function screens() {
  const cases = [
    ['640x480 at 1366x768', { viewport: { width: 1366, height: 768 } }, 4, false, [1024, 768, 640, 480, 'auto']],
    ['640x480 at 1280x960', { viewport: { width: 1280, height: 960 } }, 4, false, [1280, 960, 640, 480, 'pixelated']],
    ['1280x1024 at 1366x768', { viewport: { width: 1366, height: 768 } }, 8, false, [1024, 768, 1280, 1024, 'auto']],
    ['sharp at 1366x768 on a screen of density 2', { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 2 }, 4, true, [1024, 768, 2048, 1536, 'pixelated']],
  ];
  for (const [name, emulate, mode, sharp, want] of cases) {
    const page = await open('index.html', () => addEventListener('load', () => {
      QuilloryProbe.onFrame = () => { window.Viewport = [...document.getElementById('canvas').getContext('webgl2').getParameter(0x0BA2)]; };
    }), emulate);
    await formShown(page);
    await page.evaluate(([m, s]) => {
      document.getElementById('video-mode').selectedIndex = m;
      document.getElementById('music').checked = false;
      document.getElementById('sharp').checked = s;
    }, [mode, sharp]);
    await page.click('#go');
    await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 1000, 30000);
    const got = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.clientWidth, c.clientHeight, c.width, c.height, c.style.imageRendering];
    });
    check(JSON.stringify(got) === JSON.stringify(want), `screens: ${name}: shown ${got[0]}x${got[1]}, drawn ${got[2]}x${got[3]}, ${got[4]}`);
    const viewport = await page.evaluate(() => window.Viewport);
    check(JSON.stringify(viewport) === JSON.stringify([0, 0, want[2], want[3]]), `screens: ${name}: the demo draws the whole of it (viewport ${viewport})`);
    await page.press('Escape');
    await ended(page);
    await noErrors(page, `screens: ${name}`);
    await page.close();
  }
}

// The flashing notice before Go!, and the viewer's reduced-motion setting
// handed to the demo (its _quillory_reduce_motion) at Go!.
async function motion() {
  for (const [setting, on, says] of [['reduce', 1, /asks for reduced motion, so the flicker is held steady/],
    ['no-preference', 0, /With the device set to reduce motion, the flicker is held steady/]]) {
    const page = await open('index.html', null, { reducedMotion: setting });
    await formShown(page);
    const notice = await text(page, 'flash-notice');
    check(/^Flashing light: about 11\.6 seconds in, the centre of the picture flickers/.test(notice) && says.test(notice),
      `motion: ${setting}: the form gives the notice: ${notice.replace(/\s+/g, ' ')}`);
    await page.evaluate(() => {
      const real = Module._quillory_reduce_motion;
      Module._quillory_reduce_motion = (value) => { window.ReduceMotion = value; if (real) real(value); };
    });
    await page.click('#music');
    await page.click('#go');
    check(await waited(page, (v) => window.ReduceMotion === v, 5000, on), `motion: ${setting}: the demo is told ${on}`);
    await page.press('Escape');
    await ended(page);
    await page.close();
  }
}

// 1.6 Mbit/s and 150 ms: the loading sign on screen within 1 s of the first
// byte, counting the demo's bytes; the form once it has come.
async function loading() {
  const page = await open('index.html', () => {
    window.Loading = [];
    addEventListener('load', () => {
      const bar = document.getElementById('loading-bar');
      const note = () => { Loading.push(bar.value); if (!document.getElementById('loading').hidden) setTimeout(note, 250); };
      note();
    });
  }, { network: { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 } });
  check(await formShown(page), 'loading: the form comes');
  const [paint, form, bar] = await page.evaluate(() => {
    const first = performance.getEntriesByType('navigation')[0].responseStart;
    const fcp = performance.getEntriesByName('first-contentful-paint')[0];
    return [fcp ? fcp.startTime - first : Infinity, performance.now() - first, Loading];
  });
  check(paint < 1000, `loading: something is on screen ${paint.toFixed(0)} ms after the first byte`);
  check(bar.some((v) => v > 0.1 && v < 0.9) && bar.every((v, i) => i === 0 || v >= bar[i - 1]),
    `loading: the sign counts the download (${bar.map((v) => v.toFixed(2)).join(' ')})`);
  console.log(`loading: the form ${form.toFixed(0)} ms after the first byte`);
  check(await waited(page, () => performance.getEntriesByType('resource').some((r) => r.name.endsWith('snd_worklet.wasm') && r.responseEnd > 0), 60000),
    'loading: the song\'s code comes while the form is shown');
  await page.close();
}

const Cases = { again, keys, fullscreen, lines, still };
const Emulated = { phone, screens, motion, loading };
if (!Engines[engineName] || !pageDir) {
  console.error('usage: node page_test.mjs chromium|firefox|webkit PAGE_DIR [CASE...]');
  process.exit(2);
}
await skipUnlessReady(engineName, pageDir);
server = await serve(pageDir);
base = `http://127.0.0.1:${server.address().port}`;
const only = process.argv.slice(4);
try {
  engine = await Engines[engineName]();
  console.log(`${engineName}, drawing with ${engine.renderer}`);
  for (const [name, test] of Object.entries({ ...Cases, ...Emulated })) {
    if (only.length && !only.includes(name)) continue;
    if (Emulated[name] && !engine.emulates) {
      console.log(`${name}: ${engineName}'s driver cannot emulate devices, networks or settings here: not tested`);
      continue;
    }
    try {
      await test();
    } catch (error) {
      check(false, `${name}: ${error.stack || error}`);
    }
  }
} catch (error) {
  check(false, `${error.stack || error}`);
} finally {
  if (engine) await engine.close();
  server.close();
}
finish();
