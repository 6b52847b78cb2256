// The song's renderer for the page's audio thread, run in Node as the
// AudioWorklet would run it: the processor's script and its WebAssembly module
// from the page's folder, fed the module file and driven quantum by quantum.
//   node worklet_test.mjs PAGE_DIR MODULE_XM NATIVE_CAPTURE
// The sound must be the native build's, sample for sample within a level;
// row changes, a jump and a stop are reported as the page's clock needs them.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startProcessor } from './worklet_node.mjs';

const [pageDir, moduleFile, capture] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, text) {
  console.log((ok ? 'ok   ' : 'FAIL ') + text);
  ok ? passed++ : failed++;
}

// Exit code 77: the page, and so the renderer, is not built here.
if (!fs.existsSync(path.join(pageDir, 'snd_worklet.wasm'))) {
  console.log(`the page is not built in ${pageDir} (scripts/build-web.sh, with emscripten): skipped`);
  process.exit(77);
}

const node = await startProcessor(pageDir);
const sent = node.port.sent;
check(sent.length === 1 && sent[0].ready, `the renderer starts: ${JSON.stringify(sent)}`);
sent.length = 0;

const Quantum = 128;
// Runs `quanta` quanta; returns the sound, left and right interleaved.
function run(quanta) {
  const sound = new Float32Array(2 * Quantum * quanta);
  for (let q = 0; q < quanta; q++) {
    const out = [new Float32Array(Quantum), new Float32Array(Quantum)];
    node.process([], [out]);
    for (let i = 0; i < Quantum; i++) {
      sound[2 * (q * Quantum + i)] = out[0][i];
      sound[2 * (q * Quantum + i) + 1] = out[1][i];
    }
    currentFrame += Quantum;
  }
  return sound;
}
const marks = () => sent.flatMap((m) => m.marks).reduce((all, v, i) => (i % 4 ? all[all.length - 1].push(v) : all.push([v]), all), []);

// Before a song: silence and no reports.
check(run(4).every((v) => v === 0) && sent.length === 0, 'with no song it plays silence and reports nothing');

// Ten seconds of the song against the native build's sound track.
const seconds = 10, quanta = Math.ceil(seconds * sampleRate / Quantum);
const wav = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-worklet-')), 'native.wav');
execFileSync(capture, ['--size', '16x12', '--fps', '10', '--quit-at', String(seconds * 1000), '--wav', wav],
  { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } });
const native = new Int16Array(fs.readFileSync(wav).buffer.slice(44));
// Loaded and held, it waits in silence; started, it plays from the song's first frame.
node.receive({ play: 7, module: fs.readFileSync(moduleFile).buffer, hold: true });
check(run(4).every((v) => v === 0) && sent.length === 0, 'a song held plays silence and reports nothing');
node.receive({ start: true });
const startFrame = currentFrame;
const sound = run(quanta);
let worst = 0;
const compared = Math.min(sound.length, native.length);
for (let i = 0; i < compared; i++) worst = Math.max(worst, Math.abs(Math.round(Math.max(-1, Math.min(1, sound[i])) * 32767) - native[i]));
check(compared > 2 * sampleRate * (seconds - 1) && worst <= 2, `${compared / 2} frames as the native build renders them (worst ${worst} levels)`);

// Reports: every one names the play, and ends where the sound and context are.
check(sent.every((m) => m.play === 7), 'every report names its play');
check(sent.every((m) => m.context - m.end === startFrame) && sent[sent.length - 1].end > (quanta - 4) * Quantum,
  'each report pairs the frames rendered with the context frame they end at');
check(sent.every((m, i) => i === 0 || m.end - sent[i - 1].end <= 512), 'a report at least every 512 frames');
const rows = marks();
const steps = rows.slice(1).every((m, i) => m[0] > rows[i][0] && (m[1] === rows[i][1] ? m[2] === rows[i][2] + 1 : m[2] === 0));
check(rows[0].join() === '0,0,0,0' && steps && rows.length > 50,
  `${rows.length} row changes, each one row on or an order on at row 0, frames rising`);

// A jump: the next quantum starts the order asked for, and says it was a jump.
sent.length = 0;
node.receive({ seek: 5 });
run(1);
check(JSON.stringify(marks()[0]) === JSON.stringify([quanta * Quantum, 5, 0, 1]), `a jump is marked where it is heard: ${JSON.stringify(marks()[0])}`);

// A resync, as the page sends when its audio context runs again: the song
// goes on from the frame named, at the row it began in, and the rows after it
// fall where the first pass had them (within a chunk of 32 frames).
sent.length = 0;
const [rowFrame, rowOrder, rowRow] = rows[40];
const target = rowFrame + 1000;
node.receive({ resync: [rowOrder, rowRow, rowFrame, target] });
run(Math.ceil(3 * sampleRate / Quantum));
const resumed = marks(), first = rows.filter((m) => m[0] > target).slice(0, resumed.length);
check(sent[0].end === target + Quantum && sent.every((m, i) => i === 0 || m.end > sent[i - 1].end),
  `after a resync the reports go on from its frame (${sent[0].end}, asked ${target} + ${Quantum})`);
check(resumed.length > 20 && resumed.every((m, i) => m[1] === first[i][1] && m[2] === first[i][2] && Math.abs(m[0] - first[i][0]) <= 32),
  `${resumed.length} rows after it, each where the first pass had it`);

// A stop: silence and no more reports; a report of an old play is never sent.
sent.length = 0;
node.receive({ stop: true });
check(run(8).every((v) => v === 0) && sent.length === 0, 'after a stop: silence, no reports');

// A file that is not a module: no play starts.
node.receive({ play: 8, module: new TextEncoder().encode('Extended Module: junk').buffer });
check(run(4).every((v) => v === 0) && sent.every((m) => m.failed), `a file that is not a module starts nothing ${JSON.stringify(sent)}`);

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
