// The page's sound when the browser or the system takes it away: the audio
// context suspended from outside (as a browser does to a background page or
// the system on an interruption), with the page free to resume it at once or
// kept from it until the next change of the page's visibility; and the song
// without music beside a busy page thread.
//   node sound_faults.mjs ENGINE PAGE_DIR
// The picture never freezes: the song time follows the wall clock while
// nothing is heard, never goes back, and follows the context's time again
// once sound is heard. Prints a line a check and ends with "N passed, N failed".
import { check, finish, sleep, waitFor } from './checks.mjs';
import { Engines, skipUnlessReady } from './engines.mjs';
import { serve } from './serve.mjs';

const [engineName, pageDir] = process.argv.slice(2);

// Whether fn(arg) came true in the page within ms.
const waited = (page, fn, ms, arg) => waitFor(page, fn, ms, arg).then(() => true, () => false);

// The page with the dialog's Go!, music on or off, once the song plays; then
// every 5 ms the page notes [song ms, performance.now(), context ms, context
// state, fresh]: fresh when the context's time moved within the last 12 ms.
// The context's time moves only as its audio thread renders (Chromium a
// 100 ms buffer at once); the clock, set from it then, is compared with it
// in fresh samples only.
async function start(music) {
  const page = await engine.open(`${base}${server.page(engine.preamble || '')}/index.html`);
  await waited(page, () => document.activeElement && document.activeElement.id === 'go', 30000);
  if (!music) await page.click('#music');
  await page.click('#go');
  check(await waited(page, () => Module._Web_SongTime && Module._Web_SongTime() > 500, 30000), 'the song plays');
  await page.evaluate(() => {
    window.Samples = [];
    let last = [0, -1];
    window.Sampler = setInterval(() => {
      const c = QuilloryProbe.sound.context, now = performance.now(), time = c ? c.currentTime * 1000 : 0;
      Samples.push([Module._Web_SongTime(), now, time, c ? c.state : 'none', time !== last[1] && now - last[0] < 12]);
      last = [now, time];
    }, 5);
  });
  return page;
}

const samples = (page) => page.evaluate(() => Samples);
const between = (list, from, to) => list.filter((s) => s[1] >= from && s[1] <= to);

// Song ms per wall ms between two samples, the worst over every 1 s and
// the wall time that second began.
function rates(list) {
  const overall = (list[list.length - 1][0] - list[0][0]) / (list[list.length - 1][1] - list[0][1]);
  let worst = 1, at = 0;
  for (let i = 0, j = 0; i < list.length; i++) {
    while (j < list.length && list[j][1] < list[i][1] + 1000) j++;
    if (j === list.length) break;
    const r = (list[j][0] - list[i][0]) / (list[j][1] - list[i][1]);
    if (Math.abs(r - 1) > Math.abs(worst - 1)) [worst, at] = [r, list[i][1]];
  }
  return [overall, worst, at];
}

async function end(page, what) {
  const all = await samples(page);
  const back = all.filter((s, i) => i > 0 && s[0] < all[i - 1][0]).length;
  check(back === 0, `${what}: the song time never goes back (${all.length} samples)`);
  await page.press('Escape');
  check(await waited(page, () => QuilloryProbe.finished === 0, 30000), `${what}: Escape ends the demo with 0`);
  check(await page.evaluate(() => QuilloryProbe.sound.context === null && !QuilloryProbe.sound.node && !QuilloryProbe.sound.pacer && !QuilloryProbe.sound.unwatch),
    `${what}: no sound, pacer or watcher is left running`);
  const { errors } = await page.log();
  check(errors.length === 0, `${what}: no console errors ${errors.join(' | ')}`);
  await page.close();
}

// Suspended from outside, the page kept from resuming it until its
// visibility changes: the clock keeps to the wall clock while nothing is
// heard, then follows the context's time again.
async function suspendedUntilVisible() {
  const what = 'suspended until the page is shown again';
  const page = await start(true);
  await sleep(2000);
  const t0 = await page.evaluate(() => {
    const c = QuilloryProbe.sound.context, resume = c.resume.bind(c);
    window.ResumeHeld = true;
    c.resume = () => (ResumeHeld ? Promise.reject(new Error('not now')) : resume());
    c.suspend();
    return performance.now();
  });
  check(await waited(page, () => QuilloryProbe.sound.context.state === 'suspended', 3000), `${what}: the context is suspended`);
  await sleep(4000);
  const t1 = await page.evaluate(() => {
    ResumeHeld = false;
    document.dispatchEvent(new Event('visibilitychange'));
    return performance.now();
  });
  check(await waited(page, () => QuilloryProbe.sound.context.state === 'running', 5000), `${what}: the page resumes the context when it is shown`);
  await sleep(7000);
  const all = await samples(page);
  // From half a second after the context was seen suspended (a busy engine
  // can take a while to suspend it) until 100 ms before the page was shown
  // again (WebKit's clock for the page is coarse, and its resume quick).
  const suspendedAt = all.find((s) => s[1] >= t0 && s[3] === 'suspended');
  const quiet = between(all, (suspendedAt ? suspendedAt[1] : t0) + 500, t1 - 100);
  const running = quiet.filter((s) => s[3] === 'running').map((s) => Math.round(s[1] - t0));
  const [rate, worst] = rates(quiet);
  check(running.length === 0 && Math.abs(rate - 1) < 0.03 && Math.abs(worst - 1) < 0.15,
    `${what}: while suspended the song time follows the wall clock (${rate.toFixed(3)}, worst second ${worst.toFixed(3)}` +
    `${running.length ? `; running at ${running.join(', ')} ms of ${Math.round(t1 - t0)}` : ''})`);
  // From 3 s after the resume (Firefox's context time crept for the first
  // seconds after it ran again): the song against the context's time.
  const heard = between(all, t1 + 3000, Infinity).filter((s) => s[4]);
  const offsets = heard.map((s) => s[0] - s[2]);
  const spread = Math.max(...offsets) - Math.min(...offsets);
  const heardRate = (heard[heard.length - 1][0] - heard[0][0]) / (heard[heard.length - 1][2] - heard[0][2]);
  check(heard.length > 20 && Math.abs(heardRate - 1) < 0.02 && spread < 150,
    `${what}: then it follows the context's time (ratio ${heardRate.toFixed(4)}, within ${spread.toFixed(0)} ms)`);
  const [, worstAll, at] = rates(between(all, t0 - 200, Infinity));
  check(Math.abs(worstAll - 1) < 0.25, `${what}: from the suspension on, no second freezes or races (worst ${worstAll.toFixed(3)}, ` +
    `${(at - t0).toFixed(0)} ms from the suspension, ${(at - t1).toFixed(0)} ms from the resume)`);
  await end(page, what);
}

// Suspended from outside, the page free to resume it: it runs again at once
// and the clock goes on.
async function suspendedAndResumed() {
  const what = 'suspended and resumed at once';
  const page = await start(true);
  await sleep(2000);
  const t0 = await page.evaluate(() => { QuilloryProbe.sound.context.suspend(); return performance.now(); });
  check(await waited(page, () => QuilloryProbe.sound.context.state === 'running' && Samples.some((s) => s[3] === 'suspended'), 5000) ||
    await page.evaluate(() => QuilloryProbe.sound.context.state === 'running'), `${what}: the context runs again`);
  await sleep(4000);
  const all = await samples(page);
  const [rate, worst] = rates(between(all, t0 - 200, Infinity));
  check(Math.abs(rate - 1) < 0.03 && Math.abs(worst - 1) < 0.25,
    `${what}: the song time keeps to the wall clock across it (${rate.toFixed(3)}, worst second ${worst.toFixed(3)})`);
  await end(page, what);
}

// Music off, the page's thread kept busy 30 ms of every 35: the song still
// keeps to the wall clock.
async function silentUnderLoad() {
  const what = 'music off beside a busy page';
  const page = await start(false);
  const t0 = await page.evaluate(() => {
    window.Busy = setInterval(() => { const until = performance.now() + 30; while (performance.now() < until); }, 35);
    return performance.now();
  });
  await sleep(6000);
  await page.evaluate(() => clearInterval(Busy));
  const [rate, worst] = rates(between(await samples(page), t0 + 500, t0 + 5500));
  check(Math.abs(rate - 1) < 0.02 && Math.abs(worst - 1) < 0.1,
    `${what}: the song time keeps to the wall clock (${rate.toFixed(3)}, worst second ${worst.toFixed(3)})`);
  await end(page, what);
}

if (!Engines[engineName]) {
  console.error('usage: node sound_faults.mjs chromium|firefox|webkit PAGE_DIR');
  process.exit(2);
}
await skipUnlessReady(engineName, pageDir);
const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}`;
let engine;
try {
  engine = await Engines[engineName]();
  console.log(`${engineName}, drawing with ${engine.renderer}`);
  for (const test of [suspendedUntilVisible, suspendedAndResumed, silentUnderLoad]) {
    try {
      await test();
    } catch (error) {
      check(false, `${test.name}: ${error.stack || error}`);
    }
  }
} finally {
  if (engine) await engine.close();
  server.close();
}
finish();
