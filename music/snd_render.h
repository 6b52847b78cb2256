// The song's renderer: libopenmpt read in chunks, each row change noted with
// the frame of the sound it falls on. The native sound layer and the page's
// audio thread (snd_worklet.cpp) both render through it.
#pragma once
#include <cstdint>

struct openmpt_module;

// Frames rendered per libopenmpt read: well under a tick, so a row change is
// placed within this many frames.
const int SndChunk = 32;

struct SndRender {
    openmpt_module* module = nullptr;
    int rate = 0;
    int64_t rendered = 0;      // frames since play
    int order = 0, row = 0;    // the row being rendered
    int64_t rowFrame = 0;      // the frame it began at
};

// Reads `frames` (at most SndChunk) frames at `at` frames into `out`.
typedef void (*SndRead)(SndRender* r, void* out, int at, int frames);
// A row change: (order, row) begins at `frame`.
typedef void (*SndRowMark)(void* user, int64_t frame, int order, int row);

// Starts at (order, row), which begins at `frame` of the sound.
void Snd_RenderAt(SndRender* r, int64_t frame, int order, int row);
// Renders `frames` frames into `out` chunk by chunk, calling `mark` for every
// row change, placed at the first frame of the chunk that reached it.
void Snd_Render(SndRender* r, void* out, int frames, SndRead read, SndRowMark mark, void* user);
