// The listening benchmark's matcher on made-up recordings of a made-up song:
// each stretch must be found where it truly lies in the song, a dropout must
// not shift what follows it, a stall must, and a repeating song must be
// reported as ambiguous. Run: node --test bench/listen/
import test from 'node:test';
import assert from 'node:assert/strict';
import { firstDifference, locate, mono, prepare, wavData } from './match.mjs';

const Rate = 16000;
const Window = Rate * 3 / 4;

// A song of decaying notes, bass to middle C and their octaves, from a seeded
// generator: no stretch repeats.
function song(seconds, seed = 7) {
  let state = seed;
  const next = () => ((state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32);
  const out = new Float32Array(seconds * Rate);
  for (let at = 0; at < out.length; at += Math.floor(Rate * (0.05 + 0.1 * next()))) {
    const freq = 60 + 200 * next(), gain = 0.1 + 0.3 * next();
    for (let i = 0; at + i < out.length && i < Rate / 4; i++)
      out[at + i] += gain * Math.exp(-i / (Rate / 20)) * (Math.sin(2 * Math.PI * freq * i / Rate) + Math.sin(4 * Math.PI * freq * i / Rate) / 2);
  }
  return out;
}

// The song as a listener got it: `before` frames of silence, then the song;
// each edit is [frame of the recording, frames, 'lost' | 'stall'].
function recording(track, before, edits = [], gain = 1) {
  const parts = [new Float32Array(before)];
  let from = 0, stalled = 0;
  for (const [at, frames, kind] of edits) {
    const upTo = at - before - stalled;
    parts.push(track.subarray(from, upTo), new Float32Array(frames));
    if (kind === 'lost') from = upTo + frames;
    else [from, stalled] = [upTo, stalled + frames];
  }
  parts.push(track.subarray(from));
  const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
  return out.map((x) => x * gain);
}

const track = song(12);
const cases = [
  // name, recording, window start, where its song is
  ['a late start', recording(track, 4003), 20000, 15997],
  ['a quiet, noisy recording', recording(track, 4003, [], 0.2).map((x, i) => x + 0.002 * Math.sin(i * 1.3)), 60000, 55997],
  ['after a dropout the song is where the wall clock says', recording(track, 4003, [[40000, 1601, 'lost']]), 80000, 75997],
  ['after a stall the song is late by it', recording(track, 4003, [[40000, 1601, 'stall']]), 80000, 74396],
  ['after two stalls, by both', recording(track, 0, [[32000, 803, 'stall'], [60000, 2401, 'stall']]), 100000, 96796],
];
test('each stretch is found where it lies in the song', () => {
  const mastered = prepare(track);
  for (const [name, rec, start, truth] of cases) {
    const m = locate(prepare(rec), mastered, start, Window, truth - Rate / 2, truth + Rate / 2, Rate);
    assert.equal(m.at, truth, name);
    assert.ok(m.score > 0.95 && m.runnerUp < 0.5, `${name}: score ${m.score}, runner-up ${m.runnerUp}`);
  }
});

test('a search that cannot reach the stretch finds no good match', () => {
  const m = locate(prepare(recording(track, 4000)), prepare(track), 80000, Window, 20000, 40000, Rate);
  assert.ok(m.score < 0.5, `score ${m.score}`);
});

test('the range is kept inside both sounds', () => {
  const rec = prepare(recording(track, 0)), mastered = prepare(track);
  for (const [start, from, to] of [[-1, 0, 100], [track.length - 10, 0, 100], [0, track.length, track.length + 10]])
    assert.equal(locate(rec, mastered, start, Window, from, to, Rate).at, -1, `${start} ${from}..${to}`);
});

test('a song that repeats within the range is reported as ambiguous', () => {
  const bar = song(1, 3), looped = new Float32Array(6 * Rate);
  for (let at = 0; at < looped.length; at += bar.length) looped.set(bar, at);
  const m = locate(prepare(looped), prepare(looped), 2 * Rate, Window, Rate, 3 * Rate, Rate);
  assert.ok(m.runnerUp > 0.99 * m.score, `score ${m.score}, runner-up ${m.runnerUp}`);
});

test('tracks differ from the first frame off by more than rounding', () => {
  const a = Int16Array.from([1, 2, 3, 4, 5, 6]);
  for (const [b, want] of [[[1, 2, 3, 4, 5, 6], 3], [[2, 1, 3, 5, 4, 6], 3], [[1, 2, 3, 400, 5, 6], 1],
    [[-300, 2], 0], [[1, 2, 3, 4], 2], [[1, 2, 3], 1]])
    assert.equal(firstDifference(a, Int16Array.from(b), 64), want, String(b));
});

test('a WAV gives its PCM and rate; other files are refused', () => {
  const wav = (channels, bits, data) => {
    const b = Buffer.alloc(44 + data.length);
    b.write('RIFF', 0); b.write('WAVEfmt ', 8); b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20);
    b.writeUInt16LE(channels, 22); b.writeUInt32LE(22050, 24); b.writeUInt16LE(bits, 34);
    b.write('data', 36); b.writeUInt32LE(data.length, 40); Buffer.from(data).copy(b, 44);
    return new Uint8Array(b);
  };
  const { pcm, rate } = wavData(wav(2, 16, [0, 64, 0, 192]));
  assert.equal(rate, 22050);
  assert.deepEqual([...mono(pcm)], [0]);   // 16384 left and -16384 right
  for (const [bytes, message] of [[wav(1, 16, []), /16-bit stereo/], [wav(2, 8, []), /16-bit stereo/],
    [new Uint8Array(44), /not a WAV/]])
    assert.throws(() => wavData(bytes), message);
});
