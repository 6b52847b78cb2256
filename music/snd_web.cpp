// Sound in a web page: a Web Audio script processor asks for each buffer and
// renders the song into it; the context's output timestamp tells which frame
// is being heard. Music off: a timer renders the song at wall-clock pace and
// throws the sound away. Both run on the page's one thread, between frames.
#include <emscripten.h>
#include <algorithm>
#include "music/snd_local.h"

namespace {

const int Buffer = 2048;   // frames per script-processor call: about 46 ms at 44100 Hz
const int Block = 256;     // frames per pull of the silent pacer
int Rate;
SndSong* Song;
int16_t Sound[2 * Buffer];
double PaceStart;
int64_t Handed;

// 1 when the page's audio context (made by the click on Go!) plays at this
// rate through a script processor that calls Snd_WebRender.
EM_JS(int, Web_AudioOpen, (int rate, int frames), {
    const context = Quillory.audio;
    if (!context || context.state === 'closed') return 0;
    try {
        const node = context.createScriptProcessor(frames, 0, 2);
        node.onaudioprocess = (e) => {
            const out = e.outputBuffer;
            // The buffer starts at playbackTime.
            const queued = Math.max(0, Math.round((e.playbackTime - Quillory.heardTime(context)) * context.sampleRate));
            const at = Module._Snd_WebRender(out.length, queued) >> 1;
            const left = out.getChannelData(0), right = out.getChannelData(1);
            for (let i = 0; i < out.length; i++) {
                left[i] = HEAP16[at + 2 * i] / 32768;
                right[i] = HEAP16[at + 2 * i + 1] / 32768;
            }
        };
        node.connect(context.destination);
        Quillory.audioNode = node;
        context.resume();
        return context.sampleRate === rate ? 1 : 0;
    } catch (error) {
        console.log('sound: ' + error);
        return 0;
    }
});

EM_JS(void, Web_AudioClose, (), {
    if (Quillory.audioNode) Quillory.audioNode.disconnect();
    Quillory.audioNode = null;
    if (Quillory.audio && Quillory.audio.state !== 'closed') Quillory.audio.close();
    Quillory.audio = null;
});

EM_JS(void, Web_PacerStart, (), {
    Quillory.pacer = setInterval(() => Module._Snd_WebPace(), 5);
});

EM_JS(void, Web_PacerStop, (), {
    clearInterval(Quillory.pacer);
    Quillory.pacer = null;
});

int DeviceOpen(int rate)
{
    Rate = rate;
    if (Web_AudioOpen(rate, Buffer)) return 1;
    Web_AudioClose();
    Snd_SetError(SND_ERR_INIT);
    return 0;
}

void DeviceClose()
{
    Song = nullptr;
    Web_AudioClose();
}

void DeviceStart(SndSong* song) { Song = song; }
void DeviceStop() { Song = nullptr; }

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

// The script processor's call: `frames` frames of the song, `queued` frames
// still ahead of the first of them in the output.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* Snd_WebRender(int frames, int queued)
{
    if (frames > Buffer) frames = Buffer;
    if (!Song) {
        std::fill(Sound, Sound + 2 * frames, 0);
        return Sound;
    }
    Snd_Fill(Song, Sound, frames, Snd_Counter(), queued);
    Snd_Record(Sound, frames);
    return Sound;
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

const SndOutput SndDevice = {DeviceOpen, DeviceClose, DeviceStart, DeviceStop};
const SndOutput SndSilent = {SilentOpen, SilentStop, SilentStart, SilentStop};

uint64_t Snd_Counter() { return (uint64_t)(emscripten_get_now() * 1000.0); }   // microseconds
uint64_t Snd_CounterFrequency() { return 1000000; }
int Snd_DeviceBuffer() { return Song ? Buffer : 0; }
