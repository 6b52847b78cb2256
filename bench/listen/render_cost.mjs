// What the song's rendering costs the page's audio thread: the worklet's
// processor and its wasm, run in Node quantum by quantum over the whole song,
// each quantum timed. Prints the total against real time, the quantum's
// median, 99th and 99.9th percentile and longest, and how many took over 1 ms.
//   node bench/listen/render_cost.mjs PAGE_DIR MODULE_XM
import fs from 'node:fs';
import { startProcessor } from '../../tests/web/worklet_node.mjs';

const [pageDir, moduleFile] = process.argv.slice(2);
const node = await startProcessor(pageDir);
node.receive({ play: 1, module: fs.readFileSync(moduleFile).buffer });

const Quantum = 128, seconds = 300, quanta = Math.ceil(seconds * sampleRate / Quantum);
const out = [new Float32Array(Quantum), new Float32Array(Quantum)];
const took = new Float64Array(quanta);
let longest = 0;
const start = performance.now();
for (let q = 0; q < quanta; q++) {
  const before = performance.now();
  node.process([], [out]);
  took[q] = performance.now() - before;
  if (took[q] > took[longest]) longest = q;
  currentFrame += Quantum;
  node.port.sent.length = 0;
}
const total = performance.now() - start;
const over = took.filter((ms) => ms > 1).length;
took.sort();
const at = (share) => took[Math.min(quanta - 1, Math.floor(quanta * share))].toFixed(3);
console.log(`${seconds} s of song in ${total.toFixed(0)} ms (${(100 * total / seconds / 1000).toFixed(2)} % of real time)`);
console.log(`a quantum (${(1000 * Quantum / sampleRate).toFixed(1)} ms of sound): median ${at(0.5)} ms, 99% ${at(0.99)}, ` +
  `99.9% ${at(0.999)}, longest ${took[quanta - 1].toFixed(3)} (quantum ${longest} of ${quanta}); over 1 ms: ${over}`);
