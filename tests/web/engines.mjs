// The three browser engines behind one small page interface:
//   open(url) -> { evaluate(fn, arg), press(key), click(selector), title(), log(), close() }
// and a preamble: a script the page's server must put first in the page.
// Chromium: Debian's chromium, headless on SwiftShader, through playwright-core.
// Firefox: Debian's firefox-esr under Xvfb on Mesa, through WebDriver BiDi (puppeteer-core),
// with puppeteer's test profile: WebGL 2 on llvmpipe needs no preference of its own.
// WebKit: WebKitGTK's MiniBrowser under Xvfb on Mesa, through WebKitWebDriver (W3C
// WebDriver classic, spoken here with fetch).
// Firefox and WebKit each get an X server and a PulseAudio with a null sink of
// their own, started here and stopped with the browser. Each engine takes
// { sound: PULSE_SERVER } to play, unmuted, into that server instead.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const Executables = {
  chromium: '/usr/bin/chromium',
  firefox: '/usr/bin/firefox-esr',
  webkit: '/usr/bin/WebKitWebDriver',
};

// WebKitGTK keeps MiniBrowser in the library folder of the machine's own
// multiarch triplet (x86_64-linux-gnu, aarch64-linux-gnu, ...).
function miniBrowser() {
  let triplet = '';
  try {
    triplet = execFileSync('gcc', ['-print-multiarch'], { encoding: 'utf8' }).trim();
  } catch { /* no compiler: no triplet, so no MiniBrowser found */ }
  return `/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`;
}

// What each engine needs besides Node: programs, and the Node driver package.
const Needs = {
  chromium: { programs: [Executables.chromium], driver: 'playwright-core' },
  firefox: { programs: [Executables.firefox, 'Xvfb', 'openbox', 'pulseaudio'], driver: 'puppeteer-core' },
  webkit: { programs: [Executables.webkit, miniBrowser, 'Xvfb', 'openbox', 'pulseaudio'] },
};

function onPath(program) {
  if (program.includes('/')) return fs.existsSync(program);
  return (process.env.PATH || '').split(':').some((dir) => dir && fs.existsSync(path.join(dir, program)));
}

// Why the engine `name` cannot run on this machine, or '' when it can.
export async function missing(name) {
  const { programs, driver } = Needs[name];
  const absent = programs.map((p) => (typeof p === 'function' ? p() : p)).filter((p) => !onPath(p));
  if (absent.length) return `${name} needs ${absent.join(', ')}, not installed here (scripts/setup.sh installs them)`;
  if (driver) {
    try {
      await import(driver);
    } catch {
      return `${name} needs the Node package ${driver} in tests/web/node_modules (npm ci --prefix tests/web)`;
    }
  }
  return '';
}

// Ends a test that cannot run here with exit code 77 and the reason: the
// engine, its driver or the built page in `pageDir` is missing.
export async function skipUnlessReady(name, pageDir) {
  const lacking = await missing(name) || (!fs.existsSync(path.join(pageDir, 'index.html'))
    && `the page is not built in ${pageDir} (scripts/build-web.sh, with emscripten)`);
  if (!lacking) return;
  console.log(`${lacking}: skipped`);
  process.exit(77);
}

// What the page sends to its console, kept in the page itself, for a
// WebDriver without console events. The server puts it first in <head>.
export const ConsoleKeeper = `window.QuilloryLog = { lines: [], errors: [] };
for (const kind of ['log', 'info', 'warn', 'debug', 'error']) {
  const write = console[kind].bind(console);
  console[kind] = (...a) => { QuilloryLog[kind === 'error' ? 'errors' : 'lines'].push(a.join(' ')); write(...a); };
}
addEventListener('error', (e) => QuilloryLog.errors.push(e.message));
addEventListener('unhandledrejection', (e) => QuilloryLog.errors.push(String(e.reason)));`;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(what, test, ms = 10000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) if (await test()) return;
  throw new Error(`${what} did not come within ${ms} ms`);
}

function freePort() {
  return new Promise((done) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => done(port)); });
  });
}

// Processes started here, stopped in reverse order.
function spawned(list, command, args, options) {
  const child = spawn(command, args, { stdio: 'ignore', ...options });
  child.exited = new Promise((done) => child.on('exit', done));
  list.push(child);
  return child;
}
async function stopAll(list) {
  for (const child of list.reverse()) {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await Promise.race([child.exited, sleep(5000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
}

// An X server on a display of its own, a window manager, and a PulseAudio
// whose only output is a null sink (or the server `sound`); the environment
// that reaches them.
async function desktop(children, sound) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-engine-'));
  const x = spawned(children, 'Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((done, fail) => {
    let text = '';
    x.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) done(':' + text.trim()); });
    x.on('exit', () => fail(new Error('Xvfb did not start')));
  });
  const env = { ...process.env, DISPLAY: display, XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_SERVER: sound || `unix:${dir}/sound` };
  delete env.WAYLAND_DISPLAY;
  children.cleanup = () => fs.rmSync(dir, { recursive: true, force: true });
  spawned(children, 'openbox', ['--sm-disable'], { env });
  if (sound) return env;
  spawned(children, 'pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n', '--use-pid-file=no',
    '--load=module-null-sink sink_name=quillory', `--load=module-native-protocol-unix auth-anonymous=1 socket=${dir}/sound`],
  { env });
  await until('PulseAudio', () => fs.existsSync(`${dir}/sound`));
  return env;
}

// playwright's and puppeteer's pages, whose consoles come as events.
async function eventPage(page, url) {
  const log = { lines: [], errors: [] };
  page.on('console', (m) => (m.type() === 'error' ? log.errors : log.lines).push(m.text()));
  page.on('pageerror', (e) => log.errors.push(e.message));
  await page.goto(url);
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    // A key, or keys held with it: 'Shift+Tab'.
    async press(keys) {
      const held = keys.split('+'), key = held.pop();
      for (const k of held) await page.keyboard.down(k);
      await page.keyboard.press(key);
      for (const k of held.reverse()) await page.keyboard.up(k);
    },
    click: (selector) => page.click(selector),
    title: () => page.title(),
    log: async () => log,
    close: () => page.close(),
  };
}

async function chromium({ sound } = {}) {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({
    executablePath: Executables.chromium,
    ...(sound && { ignoreDefaultArgs: ['--mute-audio'], env: { ...process.env, PULSE_SERVER: sound } }),
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required'],
  });
  return {
    renderer: 'SwiftShader',
    // emulate: more of playwright's page options (a phone's viewport, scale
    // and touch; reducedMotion), and network: CDP's emulated network conditions.
    emulates: true,
    open: async (url, { network, ...emulate } = {}) => {
      const page = await browser.newPage({ viewport: { width: 1024, height: 768 }, ...emulate });
      if (network) await (await page.context().newCDPSession(page)).send('Network.emulateNetworkConditions', { offline: false, ...network });
      return eventPage(page, url);
    },
    close: () => browser.close(),
  };
}

async function firefox({ sound } = {}) {
  const puppeteer = (await import('puppeteer-core')).default;
  const children = [];
  const env = await desktop(children, sound);
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: Executables.firefox,
    headless: false,
    env,
    defaultViewport: { width: 1024, height: 768 },
    protocolTimeout: 60000,   // a page that stops answering fails in a minute
    dumpio: Boolean(process.env.QUILLORY_BROWSER_LOG),   // Firefox's own output, to find why it failed
  });
  return {
    renderer: 'Mesa llvmpipe (Xvfb)',
    open: async (url) => eventPage(await browser.newPage(), url),
    async close() {
      await browser.close().catch(() => {});   // a browser that went away still leaves its X server and sound
      await stopAll(children);
      children.cleanup();
    },
  };
}

// W3C WebDriver classic over HTTP.
const Keys = { Enter: '\uE007', Tab: '\uE004', Escape: '\uE00C', Shift: '\uE008', ArrowDown: '\uE015' };
async function webkit({ sound } = {}) {
  const children = [];
  const env = await desktop(children, sound);
  const port = await freePort();
  spawned(children, Executables.webkit, [`--port=${port}`], { env });
  const call = async (method, route, body) => {
    const response = await fetch(`http://127.0.0.1:${port}${route}`, {
      method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${route}: ${value.error}: ${value.message}`);
    return value;
  };
  await until('WebKitWebDriver', () => call('GET', '/status').then((v) => v.ready, () => false));
  const session = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] } } },
  });
  const s = `/session/${session.sessionId}`;
  await call('POST', `${s}/window/rect`, { width: 1024, height: 768 });
  let opened = false;
  return {
    renderer: 'Mesa llvmpipe (Xvfb)',
    preamble: ConsoleKeeper,
    // One page at a time, in the session's window: a new page is a new load.
    async open(url) {
      if (opened) throw new Error('one WebKit page at a time');
      opened = true;
      await call('POST', `${s}/url`, { url });
      const evaluate = (fn, arg) => call('POST', `${s}/execute/sync`, { script: `return (${fn})(arguments[0])`, args: [arg ?? null] });
      return {
        evaluate,
        // A key, or keys held with it ('Shift+Tab'); a letter as itself.
        press: (keys) => {
          const values = keys.split('+').map((k) => Keys[k] || k);
          const steps = [...values.map((value) => ({ type: 'keyDown', value })), ...values.reverse().map((value) => ({ type: 'keyUp', value }))];
          return call('POST', `${s}/actions`, { actions: [{ type: 'key', id: 'keys', actions: steps }] });
        },
        async click(selector) {
          const element = await call('POST', `${s}/element`, { using: 'css selector', value: selector });
          await call('POST', `${s}/element/${Object.values(element)[0]}/click`, {});
        },
        title: () => call('GET', `${s}/title`),
        // The window minimized (hidden to the page) or shown again.
        minimize: () => call('POST', `${s}/window/minimize`, {}),
        restore: () => call('POST', `${s}/window/rect`, { width: 1024, height: 768 }),
        log: () => evaluate(() => QuilloryLog),
        async close() { await call('POST', `${s}/url`, { url: 'about:blank' }); opened = false; },
      };
    },
    async close() {
      await call('DELETE', s).catch(() => {});
      await stopAll(children);
      children.cleanup();
    },
  };
}

export const Engines = { chromium, firefox, webkit };
