// Music off: no device. A pacer thread renders the song at wall-clock pace and
// throws the sound away, so time, order, row and the Zxx effects go on as heard.
#include <SDL.h>
#include <atomic>
#include <thread>
#include "music/snd_local.h"

namespace {

const int Block = 256;  // frames per pull, as a small device buffer would take
int Rate = 0;
std::thread Pacer;
std::atomic<bool> Running{false};

void Run(SndSong* song)
{
    int16_t scratch[2 * Block];
    uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t start = SDL_GetPerformanceCounter();
    int64_t handed = 0;
    while (Running.load()) {
        uint64_t now = SDL_GetPerformanceCounter();
        int64_t due = (int64_t)((double)(now - start) * Rate / (double)freq);
        // Frame `handed` is heard at exactly start + handed / Rate seconds; stay a block ahead.
        while (handed <= due + Block) {
            uint64_t at = start + (uint64_t)((double)handed * (double)freq / Rate);
            Snd_Fill(song, scratch, Block, at, 0);
            handed += Block;
        }
        uint64_t next = start + (uint64_t)((double)(handed - Block) * (double)freq / Rate);
        now = SDL_GetPerformanceCounter();
        uint32_t ms = next > now ? (uint32_t)((next - now) * 1000 / freq) : 0;
        SDL_Delay(ms > 0 ? ms : 1);
    }
}

int Open(int rate)
{
    Rate = rate;
    return 1;
}

void Stop()
{
    if (!Pacer.joinable()) return;
    Running = false;
    Pacer.join();
}

void Start(SndSong* song)
{
    Stop();
    Running = true;
    Pacer = std::thread(Run, song);
}

}  // namespace

const SndOutput SndSilent = {Open, Stop, Start, Stop, nullptr};
