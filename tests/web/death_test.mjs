// A browser process that dies mid-test ends the test's wait within 30 s,
// naming the process and how it ended (tests/web/engines.mjs watches them).
//   node death_test.mjs chromium|firefox|webkit PAGE_DIR
// Each case starts the engine, opens the page, kills one of its processes
// (SIGKILL, which no crash handler catches) and waits on the page as a test
// would, for up to 600 s. Ends with "N passed, N failed"; 77 when the engine
// or the page is missing here.
import { BrowserDied, check, finish, sleep, waitFor } from './checks.mjs';
import { Engines, processesBelow, skipUnlessReady } from './engines.mjs';
import { serve } from './serve.mjs';

const [engineName, pageDir] = process.argv.slice(2);

// The process drawing the page, and the browser itself, of each engine.
const Victims = {
  chromium: { page: (p) => p.name === 'chromium renderer', browser: (p) => p.name === 'chromium' },
  firefox: { page: (p) => p.name === 'firefox-esr tab', browser: (p) => p.name === 'firefox-esr' },
  webkit: { page: (p) => p.name === 'WebKitWebProcess', browser: (p) => p.name === 'MiniBrowser' },
};
const Reported = 30000;

async function dies(server, what) {
  const engine = await Engines[engineName]();
  try {
    const page = await engine.open(`http://127.0.0.1:${server.address().port}${server.page(engine.preamble || '')}/index.html`);
    await waitFor(page, () => document.activeElement && document.activeElement.id === 'go');
    await sleep(1500);   // mid-test: the watch has seen the processes
    const before = processesBelow();
    const victims = before.filter(Victims[engineName][what]);
    check(victims.length > 0, `${what}: found ${victims.map((v) => `${v.name} ${v.pid}`).join(', ')}`);
    const start = Date.now();
    for (const v of victims) process.kill(v.pid, 'SIGKILL');
    const error = await waitFor(page, () => false, 600000).then(() => null, (e) => e);
    const ms = Date.now() - start;
    check(error instanceof BrowserDied && ms < Reported, `${what}: the wait ends after ${ms} ms (${error})`);
    check(victims.some((v) => String(error).includes(`${v.name} (pid ${v.pid}) died`)) && /kernel log/.test(error),
      `${what}: the process killed is named, and how it ended`);
    await engine.close();
    // Nothing of the browser is left running, the killed one's helpers included.
    for (const end = Date.now() + 10000; Date.now() < end && before.some((p) => isRunning(p.pid)); await sleep(200));
    const left = before.filter((p) => isRunning(p.pid));
    check(left.length === 0, `${what}: nothing left running ${left.map((p) => `${p.name} ${p.pid}`).join(', ')}`);
  } catch (error) {
    check(false, `${what}: ${error.stack || error}`);
    await engine.close();
  }
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

if (!Victims[engineName] || !pageDir) {
  console.error('usage: node death_test.mjs chromium|firefox|webkit PAGE_DIR');
  process.exit(2);
}
await skipUnlessReady(engineName, pageDir);
const server = await serve(pageDir);
for (const what of ['page', 'browser']) await dies(server, what);
server.close();
finish();
