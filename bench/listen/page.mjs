// The page's real path for the listening benchmark: the form, Enter, the demo
// in headless Chromium with its sound on, until the demo ends or SECONDS pass,
// then Escape. A frame counter injected before the page loads writes FRAMES_OUT:
// a line for every animation frame in which the page drew, the wall clock (ms
// since the epoch) and the song time then (Module._Web_SongTime, or - when the
// page has none).
// Usage: node page.mjs PAGE_DIR SECONDS FRAMES_OUT
import { createRequire } from 'node:module';
import fs from 'node:fs';
import { serve } from '../../tests/web/serve.mjs';

const { chromium } = createRequire(new URL('../../tests/web/package.json', import.meta.url))('playwright-core');
const [pageDir, seconds, framesOut] = process.argv.slice(2);

const server = await serve(pageDir);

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

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  ignoreDefaultArgs: ['--mute-audio'],
  args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
let code = 1;
try {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(counter);
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'go');
  await page.keyboard.press('Enter');
  const ended = () => page.waitForFunction(() => Quillory.finished !== undefined, null, { polling: 1000, timeout: +seconds * 1000 });
  await ended().catch(() => page.keyboard.press('Escape').then(ended));
  const finished = await page.evaluate(() => Quillory.finished);
  fs.writeFileSync(framesOut, (await page.evaluate(() => window.listenFrames)).join('\n') + '\n');
  console.log(`the page ended with ${finished}; console errors: ${errors.length ? errors.join(' | ') : 'none'}`);
  code = finished === 0 && !errors.length ? 0 : 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(code);
