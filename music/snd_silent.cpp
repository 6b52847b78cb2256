// The silent pacer's thread (natively), and the output it makes with music
// off: the song rendered at wall-clock pace and thrown away, so time, order,
// row and the Zxx effects go on as if heard. The sound device uses the same
// pacer while it is lost.
#include <atomic>
#include <chrono>
#include <thread>
#include "music/snd_local.h"

namespace {

std::thread Pacer;
std::atomic<bool> Running{false};

void Run(SndSong* song)
{
    while (Running.load()) {
        int ms = Snd_Pace(song);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 1));
    }
}

int Open(int) { return 1; }

}  // namespace

void Snd_PacerStart(SndSong* song)
{
    Snd_PacerStop();
    Snd_FreeRun(song, false);
    Running = true;
    Pacer = std::thread(Run, song);
}

void Snd_PacerStop()
{
    if (!Pacer.joinable()) return;
    Running = false;
    Pacer.join();
}

const SndOutput SndSilent = {Open, Snd_PacerStop, Snd_PacerStart, Snd_PacerStop, nullptr};
