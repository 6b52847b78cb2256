// The song on the page's audio thread: an AudioWorklet processor that runs
// its own WebAssembly build of libopenmpt and our renderer (snd_worklet.cpp,
// its bytes posted here once), renders every quantum itself and reports to
// the page what the song clock needs: the frames rendered by the end of a
// context frame, and each row change with the frame it falls on.
//
// Messages from the page: {play, module} starts play number `play` from the
// module file's bytes ({play, module, hold} loads it and waits for {start}),
// {seek} jumps to an order, {hold} falls silent until {resync: [order, row,
// rowFrame, frame]} goes on from `frame` of the song (its row began at rowFrame), {skip} renders that
// many frames and throws them away, {stop} ends play.
// To the page: {ready} or {failed}, then {play, end, context, marks}:
// `end` frames of the song are rendered by context frame `context`; marks
// are [frame, order, row, jump] four at a time.
'use strict';

const ReportEvery = 512;   // frames between reports with no row change

class SongProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.play = 0;
    this.marks = [];
    this.rendered = 0;
    this.reported = 0;
    this.port.onmessage = (e) => this.receive(e.data);
    this.start(options.processorOptions.wasm).then(
      () => this.port.postMessage({ ready: true }),
      (error) => this.port.postMessage({ failed: String(error) }));
  }

  async start(bytes) {
    const module = await WebAssembly.compile(bytes);
    // The few calls the C and C++ runtime make outside the module. Calls
    // through invoke_* are libopenmpt's exception paths: a module the page
    // already loaded does not throw, and a throw ends the song (below).
    const u32 = (at, value) => new DataView(this.song.memory.buffer).setUint32(at, value, true);
    const runtime = {
      environ_sizes_get: (count, size) => { u32(count, 0); u32(size, 0); return 0; },
      environ_get: () => 0,
      clock_time_get: (id, precision, at) => {
        new DataView(this.song.memory.buffer).setBigUint64(at, BigInt(Math.round(currentTime * 1e9)), true);
        return 0;
      },
      fd_write: (fd, iovs, count, written) => {
        const view = new DataView(this.song.memory.buffer);
        let bytes = 0;
        for (let i = 0; i < count; i++) bytes += view.getUint32(iovs + 8 * i + 4, true);
        u32(written, bytes);
        return 0;
      },
      fd_read: (fd, iovs, count, read) => { u32(read, 0); return 0; },
      fd_seek: () => 70,
      fd_close: () => 0,
      getentropy: (at, length) => {
        const heap = this.heap();
        for (let i = 0; i < length; i++) heap[at + i] = Math.random() * 256;
        return 0;
      },
      emscripten_notify_memory_growth: () => {},
    };
    const env = {};
    for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
      if (kind !== 'function') continue;
      (env[from] = env[from] || {})[name] = name.startsWith('invoke_')
        ? (index, ...args) => this.table.get(index)(...args)
        : runtime[name] || (() => { throw new Error('song renderer called ' + name); });
    }
    const instance = await WebAssembly.instantiate(module, env);
    this.song = instance.exports;
    this.table = this.song.__indirect_function_table;
    if (this.song._initialize) this.song._initialize();
  }

  heap() { return new Uint8Array(this.song.memory.buffer); }

  // The last render's `count` marks, to report.
  keepMarks(count) {
    if (!count) return;
    for (const value of new Float64Array(this.song.memory.buffer, this.song.Song_Marks(), 4 * count)) this.marks.push(value);
  }

  // A throw inside the renderer (a broken module file, say) leaves it
  // unusable: it stops for good and says why.
  receive(message) {
    if (!this.song) return;
    try {
      this.take(message);
    } catch (error) {
      this.fail(error);
    }
  }

  fail(error) {
    this.play = 0;
    this.song = null;
    this.port.postMessage({ failed: String(error) });
  }

  take(message) {
    if (message.module) {
      const bytes = new Uint8Array(message.module);
      const at = this.song.Song_Alloc(bytes.length);
      this.heap().set(bytes, at);
      this.play = this.song.Song_Load(at, bytes.length, sampleRate) ? message.play : 0;
      this.held = !!message.hold;
      this.marks = [];
      this.rendered = this.reported = 0;
    } else if (message.start) {
      this.held = false;
    } else if (message.hold) {
      this.held = true;
    } else if (message.seek !== undefined) {
      if (this.play) this.song.Song_Seek(message.seek);
    } else if (message.resync) {
      if (!this.play) return;
      this.song.Song_Resync(...message.resync);
      this.held = false;
      this.rendered = message.resync[3];
      this.reported = this.rendered - ReportEvery;   // reported at the next quantum
    } else if (message.skip) {
      if (!this.play) return;
      for (let left = message.skip; left > 0;) {
        const frames = Math.min(left, 1024);
        this.keepMarks(this.song.Song_Render(frames));
        this.rendered += frames;
        left -= frames;
      }
      this.reported = this.rendered - ReportEvery;
    } else if (message.stop) {
      this.play = 0;
      this.song.Song_Unload();
    }
  }

  process(inputs, outputs) {
    if (!this.play || this.held) return true;
    const out = outputs[0], frames = out[0].length;
    let count;
    try {
      count = this.song.Song_Render(frames);
    } catch (error) {
      this.fail(error);
      return true;
    }
    const buffer = this.song.memory.buffer;
    out[0].set(new Float32Array(buffer, this.song.Song_Left(), frames));
    if (out[1]) out[1].set(new Float32Array(buffer, this.song.Song_Right(), frames));
    this.keepMarks(count);
    this.rendered += frames;
    if (this.marks.length || this.rendered - this.reported >= ReportEvery) {
      this.port.postMessage({ play: this.play, end: this.rendered, context: currentFrame + frames, marks: this.marks });
      this.marks = [];
      this.reported = this.rendered;
    }
    return true;
  }
}

registerProcessor('quillory-song', SongProcessor);
