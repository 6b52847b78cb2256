// clock_bench [SECONDS] [RATE]
// Plays the song on the sound device and polls the song clock about every
// millisecond. Reports how far the reported position is from the audio handed
// to the device (less one buffer, the part still to be heard), how far it
// strays from a straight line fitted through the device's callbacks, whether
// it ever steps back, and what one query costs.
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>
#include "assets/assets.h"
#include "music/sound.h"

namespace {

struct Handed { uint64_t counter; int64_t total; };  // after each callback
std::mutex HandedLock;
std::vector<Handed> Callbacks;
int64_t Total = 0;

void Recorder(const int16_t*, int frames, void*)
{
    uint64_t now = SDL_GetPerformanceCounter();
    std::lock_guard<std::mutex> hold(HandedLock);
    Total += frames;
    Callbacks.push_back(Handed{now, Total});
}

struct Poll { uint64_t counter; int64_t frame; };

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    Snd_SetDriver(SND_DRIVER_DEVICE);
    if (!Snd_Init(rate, 32, 0)) {
        std::printf("device: cannot open (error %d)\n", Snd_GetError());
        return 1;
    }
    SndSong* song = Snd_LoadSong(ModuleData, (int)ModuleDataLength);
    if (!song) {
        std::printf("module: cannot load (error %d)\n", Snd_GetError());
        return 1;
    }
    Callbacks.reserve(100000);
    std::vector<Poll> polls;
    polls.reserve((size_t)(seconds * 2000) + 100);
    Snd_SetRecorder(Recorder, nullptr);
    Snd_PlaySong(song);

    double freq = (double)SDL_GetPerformanceFrequency();
    uint64_t start = SDL_GetPerformanceCounter();
    uint64_t queryTicks = 0, queries = 0;
    while ((SDL_GetPerformanceCounter() - start) / freq < seconds) {
        uint64_t before = SDL_GetPerformanceCounter();
        int64_t frame = Snd_GetFrame(song);
        uint64_t after = SDL_GetPerformanceCounter();
        queryTicks += after - before;
        queries++;
        polls.push_back(Poll{after, frame});
        SDL_Delay(1);
    }
    Snd_StopSong(song);
    int buffer = Snd_DeviceBuffer();

    std::lock_guard<std::mutex> hold(HandedLock);
    // Heard by the staircase: handed so far less the buffer still playing.
    double stairLo = 1e9, stairHi = -1e9;
    int backwards = 0;
    size_t c = 0;
    for (size_t i = 0; i < polls.size(); i++) {
        if (i && polls[i].frame < polls[i - 1].frame) backwards++;
        while (c < Callbacks.size() && Callbacks[c].counter <= polls[i].counter) c++;
        if (c == 0) continue;
        double heard = (double)(Callbacks[c - 1].total - buffer);
        double err = (polls[i].frame - heard) * 1000.0 / rate;
        stairLo = std::min(stairLo, err);
        stairHi = std::max(stairHi, err);
    }
    // Each buffer played evenly from the callback that asked for it to the next one.
    double evenMax = 0, evenSum = 0;
    int evenCount = 0;
    c = 0;
    for (const Poll& p : polls) {
        while (c + 1 < Callbacks.size() && Callbacks[c + 1].counter <= p.counter) c++;
        if (c + 1 >= Callbacks.size() || Callbacks[c].counter > p.counter) continue;
        double span = (double)(Callbacks[c + 1].counter - Callbacks[c].counter);
        double heard = (double)(Callbacks[c].total - buffer) +
                       (double)(Callbacks[c + 1].total - Callbacks[c].total) * (p.counter - Callbacks[c].counter) / span;
        double err = std::fabs((p.frame - heard) * 1000.0 / rate);
        evenMax = std::max(evenMax, err);
        evenSum += err;
        evenCount++;
    }
    // A straight line through (callback time, frames handed before it): the steady device clock.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < Callbacks.size(); i++) {
        double x = (Callbacks[i].counter - start) / freq, y = (double)(Callbacks[i].total - buffer);
        n++, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), icpt = (sy - slope * sx) / n;
    double lineMax = 0, lineSum = 0, jitterMax = 0;
    int counted = 0;
    for (const Poll& p : polls) {
        if (p.counter < Callbacks.front().counter) continue;
        double line = icpt + slope * ((p.counter - start) / freq) - buffer;
        double err = std::fabs((p.frame - line) * 1000.0 / rate);
        lineMax = std::max(lineMax, err);
        lineSum += err;
        counted++;
    }
    for (size_t i = 0; i < Callbacks.size(); i++) {
        double line = icpt + slope * ((Callbacks[i].counter - start) / freq);
        jitterMax = std::max(jitterMax, std::fabs((Callbacks[i].total - buffer - line) * 1000.0 / rate));
    }
    std::printf("driver %s, rate %d, buffer %d frames (%.1f ms), %.1f s, %zu callbacks, %zu polls\n",
                SDL_GetCurrentAudioDriver(), rate, buffer, buffer * 1000.0 / rate, seconds, Callbacks.size(),
                polls.size());
    std::printf("device pace: %.1f frames/s (%.3f%% of the rate), callback jitter up to %.2f ms\n", slope,
                (slope / rate - 1) * 100, jitterMax);
    std::printf("clock minus handed-less-buffer: %.2f .. %.2f ms\n", stairLo, stairHi);
    std::printf("clock against each buffer played evenly between callbacks: mean %.2f ms, max %.2f ms\n",
                evenSum / std::max(evenCount, 1), evenMax);
    std::printf("clock minus steady line: mean %.2f ms, max %.2f ms\n", lineSum / std::max(counted, 1), lineMax);
    std::printf("steps backwards: %d; one query: %.2f us\n", backwards, queryTicks / freq / queries * 1e6);
    Snd_FreeSong(song);
    Snd_Close();
    return 0;
}
