// The song as the page's audio thread renders it: libopenmpt in a small
// WebAssembly module of its own, driven by snd_worklet.js. Each call renders
// one quantum through the shared chunked renderer (snd_render.cpp) and notes
// every row change with the frame of the sound it falls on, so the page's
// clock can place rows and Zxx exactly.
#include <libopenmpt/libopenmpt.h>
#include <emscripten.h>
#include <cstdint>
#include <cstdlib>
#include "music/snd_render.h"

namespace {

const int MaxFrames = 1024;
const int MaxMarks = MaxFrames / SndChunk + 2;

SndRender Song;
float Left[MaxFrames], Right[MaxFrames];
double Marks[4 * MaxMarks];   // frame, order, row, jump
int MarkCount;

void Mark(int64_t frame, int order, int row, int jump)
{
    if (MarkCount == MaxMarks) return;
    double* m = Marks + 4 * MarkCount++;
    m[0] = (double)frame, m[1] = order, m[2] = row, m[3] = jump;
}

void OnRow(void*, int64_t frame, int order, int row) { Mark(frame, order, row, 0); }
void NoMark(void*, int64_t, int, int) {}

void ReadFloats(SndRender* r, void*, int at, int frames)
{
    size_t got = openmpt_module_read_float_stereo(r->module, r->rate, frames, Left + at, Right + at);
    for (int i = (int)got; i < frames; i++) Left[at + i] = Right[at + i] = 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void* Song_Alloc(int bytes) { return std::malloc(bytes); }
EMSCRIPTEN_KEEPALIVE float* Song_Left() { return Left; }
EMSCRIPTEN_KEEPALIVE float* Song_Right() { return Right; }
EMSCRIPTEN_KEEPALIVE double* Song_Marks() { return Marks; }

EMSCRIPTEN_KEEPALIVE void Song_Unload()
{
    if (Song.module) openmpt_module_destroy(Song.module);
    Song.module = nullptr;
}

// Takes the module file (from Song_Alloc, freed here) and starts it at
// order 0; 1 on success.
EMSCRIPTEN_KEEPALIVE int Song_Load(void* data, int length, int rate)
{
    Song_Unload();
    Song.module = openmpt_module_create_from_memory2(data, (size_t)length, openmpt_log_func_silent, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr);
    std::free(data);
    if (!Song.module) return 0;
    openmpt_module_set_repeat_count(Song.module, -1);
    Song.rate = rate;
    Snd_RenderAt(&Song, 0, 0, 0);
    MarkCount = 0;
    Mark(0, 0, 0, 0);
    return 1;
}

// A jump to an order: heard from the next frame rendered.
EMSCRIPTEN_KEEPALIVE void Song_Seek(int order)
{
    if (!Song.module) return;
    Snd_RenderAt(&Song, Song.rendered, order, 0);
    Mark(Song.rendered, order, 0, 1);
}

// The song goes on from `frame` of the sound, where the page's clock will
// be when it is heard: the row (order, row) began at `rowFrame`. The page
// has marked the rows up to there itself.
EMSCRIPTEN_KEEPALIVE void Song_Resync(int order, int row, double rowFrame, double frame)
{
    if (!Song.module) return;
    Snd_RenderAt(&Song, (int64_t)rowFrame, order, row);
    while (Song.rendered < (int64_t)frame) {
        int64_t left = (int64_t)frame - Song.rendered;
        Snd_Render(&Song, nullptr, left < MaxFrames ? (int)left : MaxFrames, ReadFloats, NoMark, nullptr);
    }
}

// Renders `frames` frames into Left and Right; returns how many marks
// (Song_Marks) were made since the last call.
EMSCRIPTEN_KEEPALIVE int Song_Render(int frames)
{
    if (frames > MaxFrames) frames = MaxFrames;
    if (Song.module) {
        Snd_Render(&Song, nullptr, frames, ReadFloats, OnRow, nullptr);
    } else {
        for (int i = 0; i < frames; i++) Left[i] = Right[i] = 0;
        Song.rendered += frames;
    }
    int marks = MarkCount;
    MarkCount = 0;
    return marks;
}

}  // extern "C"
