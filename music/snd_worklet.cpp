// The song as the page's audio thread renders it: libopenmpt in a small
// WebAssembly module of its own, driven by snd_worklet.js. Each call renders
// one quantum in chunks and notes every row change with the frame of the
// sound it falls on, so the page's clock can place rows and Zxx exactly.
#include <libopenmpt/libopenmpt.h>
#include <emscripten.h>
#include <cstdint>
#include <cstdlib>

namespace {

const int Chunk = 32;      // frames per read: a row change is placed within this many
const int MaxFrames = 1024;
const int MaxMarks = MaxFrames / Chunk + 1;

openmpt_module* Module;
int Rate;
double Rendered;           // frames rendered since the song started
int Order, Row;
float Left[MaxFrames], Right[MaxFrames];
double Marks[4 * MaxMarks];   // frame, order, row, jump
int MarkCount;

void Mark(int order, int row, int jump)
{
    if (MarkCount == MaxMarks) return;
    double* m = Marks + 4 * MarkCount++;
    m[0] = Rendered, m[1] = order, m[2] = row, m[3] = jump;
    Order = order;
    Row = row;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void* Song_Alloc(int bytes) { return std::malloc(bytes); }
EMSCRIPTEN_KEEPALIVE float* Song_Left() { return Left; }
EMSCRIPTEN_KEEPALIVE float* Song_Right() { return Right; }
EMSCRIPTEN_KEEPALIVE double* Song_Marks() { return Marks; }

EMSCRIPTEN_KEEPALIVE void Song_Unload()
{
    if (Module) openmpt_module_destroy(Module);
    Module = nullptr;
}

// Takes the module file (from Song_Alloc, freed here) and starts it at
// order 0; 1 on success.
EMSCRIPTEN_KEEPALIVE int Song_Load(void* data, int length, int rate)
{
    Song_Unload();
    Module = openmpt_module_create_from_memory2(data, (size_t)length, openmpt_log_func_silent, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    std::free(data);
    if (!Module) return 0;
    openmpt_module_set_repeat_count(Module, -1);
    Rate = rate;
    Rendered = 0;
    MarkCount = 0;
    Mark(0, 0, 0);
    return 1;
}

// A jump to an order: heard from the next frame rendered.
EMSCRIPTEN_KEEPALIVE void Song_Seek(int order)
{
    if (!Module) return;
    openmpt_module_set_position_order_row(Module, order, 0);
    Mark(order, 0, 1);
}

// Renders `frames` frames into Left and Right; returns how many marks
// (Song_Marks) were made since the last call: a row change is placed at the
// first frame of the chunk that reached it, as the page's own renderer does.
EMSCRIPTEN_KEEPALIVE int Song_Render(int frames)
{
    if (frames > MaxFrames) frames = MaxFrames;
    for (int done = 0; done < frames; done += Chunk) {
        int n = frames - done < Chunk ? frames - done : Chunk;
        size_t got = Module ? openmpt_module_read_float_stereo(Module, Rate, n, Left + done, Right + done) : 0;
        for (int i = (int)got; i < n; i++) Left[done + i] = Right[done + i] = 0;
        if (Module) {
            int order = openmpt_module_get_current_order(Module);
            int row = openmpt_module_get_current_row(Module);
            if (order != Order || row != Row) Mark(order, row, 0);
        }
        Rendered += n;
    }
    int marks = MarkCount;
    MarkCount = 0;
    return marks;
}

}  // extern "C"
