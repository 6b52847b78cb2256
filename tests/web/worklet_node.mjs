// The page's song processor outside a browser, as its AudioWorklet runs it:
// as much of the worklet's global scope as the processor uses, and its
// script and WebAssembly module from the page's folder. The processor's
// messages to the page collect in node.port.sent.
import fs from 'node:fs';
import path from 'node:path';

// Resolves once the processor has said it is ready or failed (or after 5 s).
export async function startProcessor(pageDir) {
  let Processor;
  globalThis.AudioWorkletProcessor = class {
    constructor() { this.port = { sent: [], postMessage(m) { this.sent.push(m); } }; }
  };
  globalThis.registerProcessor = (name, kind) => { Processor = kind; };
  globalThis.sampleRate = 44100;
  globalThis.currentFrame = 0;
  globalThis.currentTime = 0;
  await import(path.resolve(pageDir, 'snd_worklet.js'));
  const node = new Processor({ processorOptions: { wasm: fs.readFileSync(path.join(pageDir, 'snd_worklet.wasm')) } });
  for (let i = 0; i < 100 && !node.port.sent.length; i++) await new Promise((done) => setTimeout(done, 50));
  return node;
}
