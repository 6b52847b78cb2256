// The page's loading over a slow network, in headless Chromium with CDP's
// emulated network conditions (1.6 Mbit/s both ways, 150 ms latency unless
// told otherwise): from the first byte of index.html, the first paint of
// anything (first-contentful-paint) and the setup form shown; then, Go!
// pressed WAIT ms after the form came, the time from Go! to the demo's
// first frame. Each page folder is served plain, and with --precompressed its
// .br/.gz files too; the folders take turns, RUNS times each, and the medians
// are printed as a table.
//   node bench/page_load.mjs [--precompressed] [--wait MS] [--runs N] [--kbps N] [--latency MS] PAGE_DIR...
import { Engines } from '../tests/web/engines.mjs';
import { serve } from '../tests/web/serve.mjs';

const args = process.argv.slice(2), dirs = [];
const options = { precompressed: false, wait: 0, runs: 3, kbps: 1600, latency: 150 };
while (args.length) {
  const a = args.shift();
  if (a === '--precompressed') options.precompressed = true;
  else if (a.startsWith('--')) options[a.slice(2)] = Number(args.shift());
  else dirs.push(a);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
async function until(page, fn, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50))
    if (await page.evaluate(fn).catch(() => false)) return true;
  return false;
}

// Notes when the form is first shown, before the page's scripts.
function watch() {
  new MutationObserver(() => {
    const setup = document.getElementById('setup');
    if (setup && !setup.hidden && !window.FormAt) window.FormAt = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
}

const engine = await Engines.chromium();
const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
const results = dirs.map(() => ({ paint: [], form: [], first: [] }));
const servers = await Promise.all(dirs.map((dir) => serve(dir, { precompressed: options.precompressed })));
try {
  for (let run = 0; run < options.runs; run++) {
    for (const [i, server] of servers.entries()) {
      const page = await engine.open(`http://127.0.0.1:${server.address().port}${server.page(`(${watch})();`)}/index.html`, {
        network: { latency: options.latency, downloadThroughput: options.kbps * 125, uploadThroughput: options.kbps * 125 },
      });
      if (!await until(page, () => window.FormAt && document.activeElement.id === 'go', 120000)) throw new Error(`${dirs[i]}: no form`);
      await sleep(options.wait);
      await page.press('Enter');
      // The probes' object, or the page's own object on a page built before it had one.
      await until(page, () => (typeof QuilloryProbe !== 'undefined' ? QuilloryProbe : Quillory).firstFrameAt > 0, 120000);
      const r = await page.evaluate(() => {
        const first = performance.getEntriesByType('navigation')[0].responseStart;
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        const probe = typeof QuilloryProbe !== 'undefined' ? QuilloryProbe : Quillory;
        return [paint ? paint.startTime - first : NaN, window.FormAt - first, probe.firstFrameAt - probe.goAt];
      });
      results[i].paint.push(r[0]);
      results[i].form.push(r[1]);
      results[i].first.push(r[2]);
      await page.press('Escape');
      await page.close();
    }
  }
} finally {
  await engine.close();
  servers.forEach((s) => s.close());
}
console.log(`${options.kbps / 1000} Mbit/s, ${options.latency} ms, ${options.precompressed ? 'precompressed files sent' : 'plain files'}, ` +
  `Go! ${options.wait} ms after the form, medians of ${options.runs}`);
console.log('| page | first paint after the first byte, ms | form, ms | Go! to the first frame, ms |\n|---|---|---|---|');
for (const [i, dir] of dirs.entries())
  console.log(`| ${dir} | ${median(results[i].paint).toFixed(0)} | ${median(results[i].form).toFixed(0)} | ${median(results[i].first).toFixed(0)} |`);
