// Finds where stretches of a recording lie in the song's own sound track (the
// capture tool's WAV), by normalised cross-correlation of their mono sound:
// first on the sound averaged over 8 frames, then frame by frame near the
// best place. A lost stretch of the recording (a dropout) then reads as lost,
// and a late one as late.
//
// Usage: node match.mjs RAW TRACK [TRACK2] < REQUESTS
// RAW: 16-bit stereo as recorded; TRACK: a 16-bit stereo WAV. Each request
// line "START FRAMES FROM TO" asks where the recording's frames START to
// START+FRAMES begin in the track, between track frames FROM and TO; each
// answer line is "START AT SCORE RUNNER_UP" (AT -1 when nothing can be
// searched), RUNNER_UP being the best score more than 50 ms from AT: near
// SCORE, the stretch is ambiguous. With TRACK2, a second run of the same
// demo at another frame rate, the first answer line is "differ FRAME", the
// first frame at which the two tracks differ by more than rounding: a jump
// in the song is taken at a frame, so the tracks agree only before it.
import fs from 'node:fs';

const Coarse = 8;

// Mono samples of 16-bit stereo bytes.
export function mono(bytes) {
  const pcm = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2 << 1);
  const out = new Float32Array(pcm.length >> 1);
  for (let i = 0; i < out.length; i++) out[i] = (pcm[2 * i] + pcm[2 * i + 1]) / 65536;
  return out;
}

// The PCM bytes and the rate of a 16-bit stereo WAV file.
export function wavData(bytes) {
  const text = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  if (text(0) !== 'RIFF' || text(8) !== 'WAVE') throw new Error('not a WAV file');
  let rate = 0;
  for (let at = 12; at + 8 <= bytes.length; at += 8 + view.getUint32(at + 4, true)) {
    if (text(at) === 'fmt ') {
      if (view.getUint16(at + 10, true) !== 2 || view.getUint16(at + 22, true) !== 16) throw new Error('the WAV is not 16-bit stereo');
      rate = view.getUint32(at + 12, true);
    }
    if (text(at) === 'data')
      return { pcm: bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + view.getUint32(at + 4, true))), rate };
  }
  throw new Error('the WAV has no data');
}

// The sound and its running sums of squares, at full rate and averaged.
export function prepare(samples) {
  const coarse = new Float32Array(Math.floor(samples.length / Coarse));
  for (let i = 0; i < coarse.length; i++) {
    let sum = 0;
    for (let k = 0; k < Coarse; k++) sum += samples[i * Coarse + k];
    coarse[i] = sum / Coarse;
  }
  const energy = (x) => {
    const e = new Float64Array(x.length + 1);
    for (let i = 0; i < x.length; i++) e[i + 1] = e[i] + x[i] * x[i];
    return e;
  };
  return { full: samples, coarse, fullEnergy: energy(samples), coarseEnergy: energy(coarse) };
}

// Normalised correlation of rec[a, a+n) with song[at, at+n).
function score(rec, a, recEnergy, song, songEnergy, at, n) {
  let dot = 0;
  for (let i = 0; i < n; i++) dot += rec[a + i] * song[at + i];
  const e = (recEnergy[a + n] - recEnergy[a]) * (songEnergy[at + n] - songEnergy[at]);
  return e > 0 ? dot / Math.sqrt(e) : 0;
}

// Where rec's frames [start, start+frames) begin in song, between frames
// from and to: { at, score, runnerUp }, at -1 when the range is empty.
export function locate(rec, song, start, frames, from, to, rate) {
  from = Math.max(0, from);
  to = Math.min(to, song.full.length - frames);
  if (to < from || start < 0 || start + frames > rec.full.length) return { at: -1, score: 0, runnerUp: 0 };
  const c = (x) => Math.floor(x / Coarse), n = c(frames);
  const scores = [];
  for (let at = c(from); at <= c(to); at++)
    scores.push([at * Coarse, score(rec.coarse, c(start), rec.coarseEnergy, song.coarse, song.coarseEnergy, at, n)]);
  let [best] = scores.reduce((a, b) => (b[1] > a[1] ? b : a));
  const apart = rate / 20;
  const runnerUp = Math.max(0, ...scores.filter(([at]) => Math.abs(at - best) > apart).map(([, s]) => s));
  // Frame by frame within 8 ms of it: the averaged sound keeps only the low
  // notes, whose peak is broad.
  let top = -Infinity;
  const near = Math.round(rate / 125);
  for (let at = Math.max(from, best - near), last = Math.min(to, best + near); at <= last; at++) {
    const s = score(rec.full, start, rec.fullEnergy, song.full, song.fullEnergy, at, frames);
    if (s > top) [top, best] = [s, at];
  }
  return { at: best, score: top, runnerUp };
}

// The first frame at which two 16-bit stereo tracks differ by more than
// `levels` (rendered in other chunks, the same song may differ by a level),
// or the shorter one's length.
export function firstDifference(a, b, levels = 64) {
  const n = Math.min(a.length, b.length) >> 1 << 1;
  for (let i = 0; i < n; i++) if (Math.abs(a[i] - b[i]) > levels) return i >> 1;
  return n >> 1;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [rawPath, trackPath, otherPath] = process.argv.slice(2);
  const rec = prepare(mono(fs.readFileSync(rawPath)));
  const track = wavData(fs.readFileSync(trackPath));
  const song = prepare(mono(track.pcm)), rate = track.rate;
  const out = [];
  if (otherPath) {
    const samples = (pcm) => new Int16Array(Uint8Array.prototype.slice.call(pcm).buffer, 0, pcm.length >> 1);
    out.push(`differ ${firstDifference(samples(track.pcm), samples(wavData(fs.readFileSync(otherPath)).pcm))}`);
  }
  for (const line of fs.readFileSync(0, 'utf8').split('\n')) {
    const [start, frames, from, to] = line.split(' ').map(Number);
    if (!(frames > 0)) continue;
    const m = locate(rec, song, start, frames, from, to, rate);
    out.push(`${start} ${m.at} ${m.score.toFixed(4)} ${m.runnerUp.toFixed(4)}`);
  }
  console.log(out.join('\n'));
}
