// Sound in a web page. Music on: an AudioWorklet renders the song on the
// audio thread (snd_worklet.js, with its own WebAssembly build of libopenmpt)
// and reports what it rendered; the page turns that into the clock, with the
// context's output timestamp telling which frame is being heard. Music off:
// a timer on the page's thread renders the song at wall-clock pace and throws
// the sound away.
#include <emscripten.h>
#include "music/snd_local.h"

namespace {

const int Quantum = 128;   // frames the audio thread renders a call
const int Block = 256;     // frames per pull of the silent pacer
int Rate;
SndSong* Song;
int16_t Sound[2 * Block];
double PaceStart;
int64_t Handed;

// 1 when the page's audio context (made by the click on Go!) plays at this
// rate through the song's worklet, ready to take a song; waits for it.
EM_ASYNC_JS(int, Web_AudioOpen, (int rate), {
    const context = Quillory.audio;
    if (!context || context.state === 'closed' || context.sampleRate !== rate || !context.audioWorklet) return 0;
    try {
        const wasm = await (await fetch('snd_worklet.wasm')).arrayBuffer();
        await context.audioWorklet.addModule('snd_worklet.js');
        const node = new AudioWorkletNode(context, 'quillory-song',
            { numberOfInputs: 0, outputChannelCount: [2], processorOptions: { wasm } });
        await new Promise((ready, failed) => {
            node.port.onmessage = (e) => e.data.ready ? ready() : failed(e.data.failed);
            setTimeout(() => failed('the song worklet did not start'), 10000);
        });
        node.port.onmessage = (e) => {
            const m = e.data;
            if (m.failed) console.log('sound: ' + m.failed);
            if (m.play !== Quillory.songPlay) return;
            for (let i = 0; i < m.marks.length; i += 4)
                Module._Snd_WebMark(m.marks[i], m.marks[i + 1], m.marks[i + 2], m.marks[i + 3]);
            // The song's frame being heard now: the context's (Quillory.heardTime)
            // less the context frame the song started at. Reading the context's
            // own time, not the report's, keeps a late report from holding it back.
            const now = performance.now();
            const start = (Quillory.songStart = m.context - m.end);
            const heard = Quillory.heardTime(context) * rate - start;
            const rendered = Math.max(m.end, context.currentTime * rate - start);
            // The picture shows the song a viewer's delay (delay=MS) behind it.
            const shown = heard - Math.max(0, Quillory.delay) * rate / 1000;
            const queued = Math.min(rendered, Math.max(0, rendered - shown));
            Module._Snd_WebHeard(rendered, queued);
            // When each jump is heard, after it was asked for, in ms.
            for (let i = 0; i < m.marks.length; i += 4)
                if (m.marks[i + 3]) Quillory.jumps.push(now + (m.marks[i] - heard) * 1000 / rate - Quillory.jumpAskedAt);
        };
        node.connect(Quillory.output(context));
        Quillory.songNode = node;
        // Firefox's main thread can hang for good on its first read of the
        // output latency once the song plays: read it here, before the song.
        await Promise.race([context.resume(), new Promise((done) => setTimeout(done, 2000))]);
        void context.outputLatency;
        return 1;
    } catch (error) {
        console.log('sound: ' + error);
        return 0;
    }
});

EM_JS(void, Web_AudioClose, (), {
    const node = Quillory.songNode;
    if (node) {
        node.port.postMessage({ stop: true });
        node.port.onmessage = null;
        node.disconnect();
    }
    Quillory.songNode = null;
    if (Quillory.audio && Quillory.audio.state !== 'closed') Quillory.audio.close();
    Quillory.audio = null;
});

// Play number `play` of the song's bytes; later reports of earlier plays are
// dropped. The worklet loads the song, then starts it once the context's time
// keeps to the wall clock again (Quillory.steady): loading holds up the audio
// thread, and some engines drop what they render to catch up after it.
EM_JS(void, Web_SongPlay, (int play, const uint8_t* bytes, int length), {
    Quillory.songPlay = play;
    Quillory.songNode.port.postMessage({ play, module: HEAPU8.slice(bytes, bytes + length).buffer, hold: true });
    Quillory.steady(Quillory.audio).then(() => {
        if (Quillory.songPlay === play && Quillory.songNode) Quillory.songNode.port.postMessage({ start: true });
    });
});

EM_JS(void, Web_SongSeek, (int order), {
    Quillory.jumpAskedAt = performance.now();
    Quillory.songNode.port.postMessage({ seek: order });
});

EM_JS(void, Web_SongStop, (), {
    Quillory.songPlay = 0;
    if (Quillory.songNode) Quillory.songNode.port.postMessage({ stop: true });
});

EM_JS(void, Web_PacerStart, (), {
    Quillory.pacer = setInterval(() => Module._Snd_WebPace(), 5);
});

EM_JS(void, Web_PacerStop, (), {
    clearInterval(Quillory.pacer);
    Quillory.pacer = null;
});

int Play;

int DeviceOpen(int rate)
{
    Rate = rate;
    if (Web_AudioOpen(rate)) return 1;
    Web_AudioClose();
    Snd_SetError(SND_ERR_INIT);
    return 0;
}

void DeviceClose()
{
    Song = nullptr;
    Web_AudioClose();
}

void DeviceStart(SndSong* song)
{
    Song = song;
    Web_SongPlay(++Play, song->bytes.data(), (int)song->bytes.size());
}

void DeviceStop()
{
    Song = nullptr;
    Web_SongStop();
}

void DeviceSeek(int order) { Web_SongSeek(order); }

int SilentOpen(int rate)
{
    Rate = rate;
    return 1;
}

void SilentStart(SndSong* song)
{
    Song = song;
    PaceStart = emscripten_get_now();
    Handed = 0;
    Web_PacerStart();
}

void SilentStop()
{
    Web_PacerStop();
    Song = nullptr;
}

}  // namespace

// A report from the audio thread: a row change at `frame` of the sound.
extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebMark(double frame, int order, int row, int jump)
{
    if (Song) Snd_Marked(Song, (int64_t)frame, order, row, jump != 0);
}

// A report from the audio thread: `end` frames are rendered, of which the
// last `queued` are not yet heard.
extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebHeard(double end, double queued)
{
    if (Song) Snd_Publish(Song, Snd_Counter(), (int64_t)(end - queued), (int64_t)end);
}

// The pacer's tick: frame n is heard at exactly n / Rate seconds after the
// start; the song is rendered a block ahead of that.
extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebPace()
{
    if (!Song) return;
    double due = (emscripten_get_now() - PaceStart) * Rate / 1000.0;
    while (Handed <= due + Block) {
        uint64_t at = (uint64_t)((PaceStart + Handed * 1000.0 / Rate) * 1000.0);
        Snd_Fill(Song, Sound, Block, at, 0);
        Handed += Block;
    }
}

const SndOutput SndDevice = {DeviceOpen, DeviceClose, DeviceStart, DeviceStop, DeviceSeek};
const SndOutput SndSilent = {SilentOpen, SilentStop, SilentStart, SilentStop, nullptr};

uint64_t Snd_Counter() { return (uint64_t)(emscripten_get_now() * 1000.0); }   // microseconds
uint64_t Snd_CounterFrequency() { return 1000000; }
int Snd_DeviceBuffer() { return Song ? Quantum : 0; }
