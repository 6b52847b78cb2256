// The demo on the stepped clock, as the capture tool and the page's still
// mode run it: no sound device, and after each frame the song moves on to
// the end of that frame, frame n ending at song frame round(n * rate / fps),
// so nothing drifts however long the run. Every frame is counted per scene
// and, but for the first (it also carries the start-up), timed on the wall
// clock from the end of the frame before.
#pragma once
#include <cstdint>
#include <vector>
#include "gl11/gl11.h"

struct SteppedRun {
    int width, height, fps, rate;
    int quitAt = -1;            // song time that ends the run as Escape would; -1 for none
    bool waitForGpu = false;    // a frame's time includes the GPU finishing it (one pixel read back)
    // After each frame, at its song time, before the song moves on.
    void (*onFrame)(int timeMs) = nullptr;
};

struct SteppedScene {
    int frames = 0;
    int firstMs = 0, lastMs = 0;   // song times of its first and last frame
    std::vector<double> frameMs;   // wall-clock time of each timed frame
    Gl11Counts sent = {};          // what the GL layer sent in the timed frames, if there is one
};

// Runs the demo's own start-up, chain and shutdown on the stepped driver.
// Returns the demo's exit code.
int Stepped_Run(const SteppedRun& run);
// Frames drawn so far, and the song time after the last one.
int64_t Stepped_Frames();
int Stepped_SongMs();
// Scene 1 to 12 as run so far; scene 0 holds the frames drawn outside the chain.
const SteppedScene& Stepped_Scene(int position);
// 'bench <scene> <frames> <min_ms> <median_ms> <max_ms> <p99_ms>' for each
// scene that drew, then 'bench all ...'; then, drawn through the GL layer,
// a 'counts' line a scene with what it sent a timed frame on average.
void Stepped_PrintBench();
