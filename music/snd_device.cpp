// The sound device: SDL's audio callback renders the playing song into the
// device buffer and tells the clock which frame is being heard. A watcher
// thread notices a device that went away (its sound server stopped, say):
// the clock then keeps to wall time on the silent pacer, and the device is
// opened again about once a second; when it opens, the song goes on from
// where the clock is.
#include <SDL.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include "music/snd_local.h"

namespace {

// Device, Song, Lost and Closing are shared by the demo's thread and the
// watcher, under Lock. The callback reads Song only while the device is
// paused or locked.
std::mutex Lock;
std::condition_variable Wake;
std::thread Watcher;
bool Lost = false, Closing = false, AudioUp = false;
std::string Driver;   // the audio driver the device first opened with
SDL_AudioDeviceID Device = 0;
SndSong* Song = nullptr;
int Rate = 0;
int64_t Queued = 0;       // frames the system holds past our buffer, as we estimate them
std::atomic<int> Buffer{0};   // frames per callback

std::atomic<uint64_t> LastCall{0};   // the counter at the last callback
uint64_t StallSeen = 0;              // the last callback before a stall the clock already ran free for

void Callback(void*, Uint8* stream, int bytes)
{
    uint64_t now = SDL_GetPerformanceCounter();
    LastCall = now;
    int frames = bytes / 4;
    if (!Song) {
        std::memset(stream, 0, bytes);
        return;
    }
    Snd_Fill(Song, (int16_t*)stream, frames, now, Queued);
    Snd_Record((const int16_t*)stream, frames);
}

// The shortest power of two of at least 40 ms: 2048 frames at 44100 Hz, what
// SDL picks there when asked for no size; 1024 at 22050, 512 at 8000. The
// sound server keeps its own deadline at a fraction of the buffer (PulseAudio
// ran the sink 2.9 ms ahead of a 512-frame one), and busy programs beside the
// demo made it miss. The song clock does not coarsen with it: between
// callbacks it runs on the steady counter.
int BufferFrames(int rate)
{
    int frames = 256;
    while (frames * 1000 < rate * 40) frames *= 2;
    return frames;
}

// Brings up SDL's audio and opens the device, paused; 1 on success.
int OpenDevice()
{
    if (!AudioUp && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    AudioUp = true;
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = Rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = BufferFrames(Rate);
    want.callback = Callback;
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!Device) return 0;
    // The dummy and file drivers hold nothing past the buffer they were handed;
    // a real one keeps about one more buffer queued.
    const char* name = SDL_GetCurrentAudioDriver();
    if (name && Driver.empty()) Driver = name;
    bool holdsNothing = name && (!std::strcmp(name, "dummy") || !std::strcmp(name, "disk"));
    Queued = holdsNothing ? 0 : have.samples;
    Buffer = have.samples;
    return 1;
}

void CloseDevice()
{
    if (Device) SDL_CloseAudioDevice(Device);
    Device = 0;
    Buffer = 0;
}

void QuitAudio()
{
    if (AudioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioUp = false;
}

// Under Lock: the device plays `song`.
void Play(SndSong* song)
{
    LastCall = SDL_GetPerformanceCounter();
    SDL_LockAudioDevice(Device);
    Song = song;
    SDL_UnlockAudioDevice(Device);
    SDL_PauseAudioDevice(Device, 0);
}

// On the watcher, under Lock: the device went away; the clock goes on with
// the silent pacer.
void LoseDevice()
{
    // Closing waits for SDL's audio thread, which can take a while: the
    // clock runs free first.
    if (Song) Snd_FreeRun(Song, false);
    CloseDevice();
    Lost = true;
    if (Song) Snd_PacerStart(Song);
}

// On the watcher, under Lock: one try at opening the device again. The
// driver's connection to a server that went away is stale, so SDL's audio
// is brought up anew first, with the driver it had (not another one that
// happens to load while the server is away).
void Reopen()
{
    QuitAudio();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, Driver.c_str());
    if (!OpenDevice()) {
        CloseDevice();
        return;
    }
    Lost = false;
    if (!Song) return;
    Snd_PacerStop();
    Play(Song);
}

// On the watcher, under Lock: a device that plays the song but has not asked
// for sound for half a second (a server starting up, or going away before it
// is reported gone) is not heard: the clock runs free until it asks again,
// and then the song skips on to the clock (Snd_Fill). Shorter gaps are a
// busy machine's late callbacks: the clock waits for the sound, as it does
// for every callback.
void CheckStall()
{
    uint64_t last = LastCall, now = SDL_GetPerformanceCounter();
    uint64_t stall = SDL_GetPerformanceFrequency() / 2;
    if (!Song || SDL_GetAudioDeviceStatus(Device) != SDL_AUDIO_PLAYING || now - last < stall || last == StallSeen) return;
    StallSeen = last;
    Snd_FreeRun(Song, false);
}

void Watch()
{
    std::unique_lock<std::mutex> hold(Lock);
    while (!Closing) {
        Wake.wait_for(hold, std::chrono::milliseconds(Lost ? 1000 : 20));
        if (Closing) break;
        if (Lost) Reopen();
        else if (SDL_GetAudioDeviceStatus(Device) == SDL_AUDIO_STOPPED) LoseDevice();
        else CheckStall();
    }
}

int Open(int rate)
{
    Rate = rate;
    if (!OpenDevice()) {
        CloseDevice();
        QuitAudio();
        Snd_SetError(SND_ERR_INIT);
        return 0;
    }
    Lost = Closing = false;
    Watcher = std::thread(Watch);
    return 1;
}

void Stop()
{
    std::lock_guard<std::mutex> hold(Lock);
    if (Lost) {
        Snd_PacerStop();
    } else if (Device) {
        SDL_LockAudioDevice(Device);
        Song = nullptr;
        SDL_UnlockAudioDevice(Device);
        SDL_PauseAudioDevice(Device, 1);
    }
    Song = nullptr;
}

void Close()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Closing = true;
    }
    Wake.notify_all();
    if (Watcher.joinable()) Watcher.join();
    Stop();
    CloseDevice();
    QuitAudio();
    Lost = false;
    Driver.clear();
}

void Start(SndSong* song)
{
    std::lock_guard<std::mutex> hold(Lock);
    if (Lost) {
        Song = song;
        Snd_PacerStart(song);
    } else {
        Play(song);
    }
}

}  // namespace

const SndOutput SndDevice = {Open, Close, Start, Stop, nullptr};

uint64_t Snd_Counter() { return SDL_GetPerformanceCounter(); }
uint64_t Snd_CounterFrequency() { return SDL_GetPerformanceFrequency(); }

int Snd_DeviceBuffer() { return Buffer; }
