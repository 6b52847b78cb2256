// The sound device: SDL's audio callback renders the playing song into the
// device buffer and tells the clock which frame is being heard.
#include <SDL.h>
#include <cstring>
#include "music/snd_local.h"

namespace {

SDL_AudioDeviceID Device = 0;
SndSong* Song = nullptr;  // touched by the callback only while the device is locked or paused
int64_t Queued = 0;       // frames the system holds past our buffer, as we estimate them
int Buffer = 0;           // frames per callback

void Callback(void*, Uint8* stream, int bytes)
{
    uint64_t now = SDL_GetPerformanceCounter();
    int frames = bytes / 4;
    if (!Song) {
        std::memset(stream, 0, bytes);
        return;
    }
    Snd_Fill(Song, (int16_t*)stream, frames, now, Queued);
    Snd_Record((const int16_t*)stream, frames);
}

int Open(int rate)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Snd_SetError(SND_ERR_INIT);
        return 0;
    }
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // About 12 ms at 44100 Hz: the buffer bounds how late a callback hears of a row.
    want.samples = rate >= 22050 ? 512 : 256;
    want.callback = Callback;
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!Device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        Snd_SetError(SND_ERR_INIT);
        return 0;
    }
    // The dummy and file drivers hold nothing past the buffer they were handed;
    // a real one keeps about one more buffer queued.
    const char* name = SDL_GetCurrentAudioDriver();
    bool holdsNothing = name && (!std::strcmp(name, "dummy") || !std::strcmp(name, "disk"));
    Queued = holdsNothing ? 0 : have.samples;
    Buffer = have.samples;
    return 1;
}

void Stop()
{
    if (!Device) return;
    SDL_LockAudioDevice(Device);
    Song = nullptr;
    SDL_UnlockAudioDevice(Device);
    SDL_PauseAudioDevice(Device, 1);
}

void Close()
{
    if (!Device) return;
    Stop();
    SDL_CloseAudioDevice(Device);
    Device = 0;
    Buffer = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Start(SndSong* song)
{
    if (!Device) return;
    SDL_LockAudioDevice(Device);
    Song = song;
    SDL_UnlockAudioDevice(Device);
    SDL_PauseAudioDevice(Device, 0);
}

}  // namespace

const SndOutput SndDevice = {Open, Close, Start, Stop, nullptr};

uint64_t Snd_Counter() { return SDL_GetPerformanceCounter(); }
uint64_t Snd_CounterFrequency() { return SDL_GetPerformanceFrequency(); }

int Snd_DeviceBuffer() { return Buffer; }
