// What the browser test drivers share: a line a check, the closing
// "N passed, N failed" with the exit code, and waiting on the page.
let passed = 0, failed = 0;

export function check(ok, text) {
  console.log((ok ? 'ok   ' : 'FAIL ') + text);
  ok ? passed++ : failed++;
}

export function finish() {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// What a page's calls fail with once a process of its browser has died
// (tests/web/engines.mjs): no wait outlasts it.
export class BrowserDied extends Error { name = 'BrowserDied'; }

// Polls fn(arg) in the page until it is true; an exception counts as false,
// but a browser that died ends the wait.
export async function waitFor(page, fn, ms = 30000, arg) {
  let last;
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    try {
      if (await page.evaluate(fn, arg)) return;
    } catch (error) {
      if (error instanceof BrowserDied) throw error;
      last = error;
    }
  }
  throw new Error(`timed out after ${ms} ms waiting for ${fn}${last ? ': ' + last.message : ''}`);
}
