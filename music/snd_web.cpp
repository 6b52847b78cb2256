// Sound in a web page. Music on: an AudioWorklet renders the song on the
// audio thread (snd_worklet.js, with its own WebAssembly build of libopenmpt)
// and reports what it rendered; the page (snd_web.js) turns that into the
// clock, with the context's output timestamp telling which frame is being
// heard. Music off,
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

}  // namespace

// The page's side (music/snd_web.js).
extern "C" {
int Web_AudioOpen(int rate);   // 1 when the click's context plays at `rate` through the song's worklet; waits for it
void Web_AudioClose();
void Web_SongPlay(int play, const uint8_t* bytes, int length);
void Web_SongSeek(int order);
void Web_SongStop();
void Web_SongResync(int order, int row, double rowFrame, double frame);
void Web_SongSkip(double frames);
void Web_AudioWatch();     // tells Snd_WebRunning whenever the context stops or starts running
void Web_AudioUnwatch();
void Web_AudioCheck();
void Web_PacerStart();
void Web_PacerStop();
}

namespace {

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
