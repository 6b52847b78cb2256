// Sound in a web page. Music on: an AudioWorklet renders the song on the
// audio thread (snd_worklet.js, with its own WebAssembly build of libopenmpt)
// and reports what it rendered; the page turns that into the clock, with the
// context's output timestamp telling which frame is being heard. Music off,
// or while the browser holds the audio context suspended: a timer on the
// page's thread paces the song silently at wall-clock pace; when the context
// runs again, the audio thread goes on from where the clock will be when its
// sound is heard.
#include <emscripten.h>
#include "music/snd_local.h"

namespace {

const int Quantum = 128;   // frames the audio thread renders a call
int Rate;
SndSong* Song;             // the song the audio thread plays
SndSong* Paced;            // the song the pacer renders
bool Suspended;            // the audio context is not running: nothing is heard
bool Catching;             // running again, the sound not yet heard where the clock is
int64_t Resumed;           // reports up to this frame of the sound are from before the context ran again, or a skip
int64_t MarksFrom;         // the rows before this frame were marked here
int64_t LastEnd;           // the end of the last report taken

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

EM_JS(void, Web_SongResync, (int order, int row, double rowFrame, double frame), {
    Quillory.songNode.port.postMessage({ resync: [order, row, rowFrame, frame] });
});

EM_JS(void, Web_SongSkip, (double frames), {
    Quillory.songNode.port.postMessage({ skip: frames });
});

// Tells the sound layer whenever the context stops or starts running, and
// asks a context that the browser or the system suspended to run again: at
// once, and at the next user gesture or change of the page's visibility.
EM_JS(void, Web_AudioWatch, (), {
    const context = Quillory.audio;
    const resume = () => {
        if (context.state !== 'running' && context.state !== 'closed') context.resume().catch(() => {});
    };
    // Running again, the sound goes on only once the context's time keeps to
    // the wall clock (WebKitGTK's stands, then races to catch up, as at the
    // start); until then the worklet holds silent and the clock stays on the pacer.
    let runs = 0;
    const changed = () => {
        if (context.state === 'closed') return;
        const run = ++runs;
        if (context.state === 'running') {
            Quillory.steady(context).then(() => {
                if (run === runs && context.state === 'running' && Quillory.audioChanged) Module._Snd_WebRunning(1);
            });
            return;
        }
        if (Quillory.songNode) Quillory.songNode.port.postMessage({ hold: true });
        Module._Snd_WebRunning(0);
        resume();
    };
    const gestures = ['pointerdown', 'keydown', 'touchend'];
    context.addEventListener('statechange', changed);
    for (const kind of gestures) addEventListener(kind, resume, true);
    document.addEventListener('visibilitychange', resume);
    Quillory.audioChanged = changed;
    Quillory.audioUnwatch = () => {
        context.removeEventListener('statechange', changed);
        for (const kind of gestures) removeEventListener(kind, resume, true);
        document.removeEventListener('visibilitychange', resume);
        Quillory.audioChanged = Quillory.audioUnwatch = null;
    };
});

EM_JS(void, Web_AudioUnwatch, (), {
    if (Quillory.audioUnwatch) Quillory.audioUnwatch();
});

EM_JS(void, Web_AudioCheck, (), {
    if (Quillory.audioChanged) Quillory.audioChanged();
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
    if (Web_AudioOpen(rate)) {
        Web_AudioWatch();
        return 1;
    }
    Web_AudioClose();
    Snd_SetError(SND_ERR_INIT);
    return 0;
}

void DeviceStop()
{
    Snd_PacerStop();
    Song = nullptr;
    Suspended = Catching = false;
    Web_SongStop();
}

void DeviceClose()
{
    DeviceStop();
    Web_AudioUnwatch();
    Web_AudioClose();
}

void DeviceStart(SndSong* song)
{
    Song = song;
    Resumed = MarksFrom = LastEnd = 0;
    Web_SongPlay(++Play, song->bytes.data(), (int)song->bytes.size());
    Web_AudioCheck();
}

// While the context is suspended the pacer renders here, and takes the jump.
int DeviceSeek(int order)
{
    if (Suspended) return 0;
    Web_SongSeek(order);
    return 1;
}

int SilentOpen(int rate)
{
    Rate = rate;
    return 1;
}

}  // namespace

// A report from the audio thread: a row change at `frame` of the sound.
extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebMark(double frame, int order, int row, int jump)
{
    if (Song && !Suspended && (int64_t)frame >= MarksFrom) Snd_Marked(Song, (int64_t)frame, order, row, jump != 0);
}

// A report from the audio thread: `end` frames are rendered, of which the
// last `queued` are not yet heard.
// Once the context runs again the clock runs free until the sound is heard
// where the clock is: a report that has it behind (the context took longer
// to start than its latency says) skips the audio thread on by the
// difference, rather than holding the clock.
extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebHeard(double end, double queued)
{
    if (!Song || Suspended || (int64_t)end <= Resumed) return;
    LastEnd = (int64_t)end;
    int64_t heard = (int64_t)(end - queued);
    if (Catching) {
        int64_t behind = Snd_GetFrame(Song) - heard;
        if (behind > 2 * Quantum) {
            Web_SongSkip((double)behind);
            Resumed = LastEnd + behind;
            return;
        }
        Catching = false;
    }
    Snd_Publish(Song, Snd_Counter(), heard, (int64_t)end);
}

// The audio context stopped or started running. Stopped: the clock goes on
// with wall time, the pacer rendering the song here from the frame heard.
// Running again: the audio thread skips on to where the clock is, past
// anything it rendered before, and the clock runs free until its reports
// hear the sound where the clock is (Snd_WebHeard skips it on by what the
// output holds), so the clock never steps back nor waits. The context's own
// latency figure is not used: WebKit's put the song most of a second ahead.
extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebRunning(int running)
{
    if (!Song || Suspended == !running) return;
    Suspended = !running;
    if (Suspended) {
        Snd_FreeRun(Song, true);
        Snd_PacerStart(Song);
        return;
    }
    Snd_PacerStop();
    int64_t frame = Snd_GetFrame(Song);
    if (frame < Song->render.rendered) frame = Song->render.rendered;
    if (frame < LastEnd + 16 * Quantum) frame = LastEnd + 16 * Quantum;
    SndMark at = Snd_RenderTo(Song, frame);
    Resumed = MarksFrom = frame;
    Catching = true;
    Web_SongResync(at.order, at.row, (double)at.frame, (double)frame);
}

extern "C" EMSCRIPTEN_KEEPALIVE void Snd_WebPace()
{
    if (Paced) Snd_Pace(Paced);
}

void Snd_PacerStart(SndSong* song)
{
    Snd_PacerStop();
    Snd_FreeRun(song, false);
    Paced = song;
    Web_PacerStart();
}

void Snd_PacerStop()
{
    if (!Paced) return;
    Web_PacerStop();
    Paced = nullptr;
}

const SndOutput SndDevice = {DeviceOpen, DeviceClose, DeviceStart, DeviceStop, DeviceSeek};
const SndOutput SndSilent = {SilentOpen, Snd_PacerStop, Snd_PacerStart, Snd_PacerStop, nullptr};

uint64_t Snd_Counter() { return (uint64_t)(emscripten_get_now() * 1000.0); }   // microseconds
uint64_t Snd_CounterFrequency() { return 1000000; }
int Snd_DeviceBuffer() { return Song ? Quantum : 0; }
