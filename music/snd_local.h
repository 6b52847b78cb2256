// Inside the sound layer: the song, its timeline of what was rendered, and the
// outputs that pull sound from it (the device, the silent pacer).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>
#include "music/snd_render.h"
#include "music/sound.h"

struct SndMark { int64_t frame; int order, row; };
struct SndEvent { int64_t frame; uint8_t parameter; };

template <typename T, int N>
struct SndRing {
    T items[N];
    int head = 0, count = 0;
    void Clear() { head = count = 0; }
    T& At(int i) { return items[(head + i) % N]; }
    void Pop() { head = (head + 1) % N; count--; }
    void Push(const T& v)
    {
        if (count == N) Pop();
        items[(head + count) % N] = v;
        count++;
    }
};

struct SndSong {
    std::vector<uint8_t> bytes;        // the module file, for an output that renders it elsewhere
    // Zxx parameters of every pattern row: the cells of row r of pattern p are
    // zxxParams[zxxFirst[rowBase[p] + r] .. zxxFirst[rowBase[p] + r + 1]).
    std::vector<int> rowBase, zxxFirst;
    std::vector<uint8_t> zxxParams;

    // Renderer side: one renderer at a time (audio thread, pacer or caller).
    // The module is null under the scripted driver.
    SndRender render;
    std::atomic<int> pendingOrder{-1};

    // Shared with the queries, under `lock`, never held across a render.
    std::mutex lock;
    SndRing<SndMark, 64> marks;      // row changes; head is the one being heard
    SndRing<SndEvent, 256> events;   // Zxx not yet heard
    // The clock: at clockCounter the frame heard was clockFrame; it runs on
    // with the counter up to clockLimit (SndFreeRunning: no limit).
    int64_t clockFrame = 0, clockLimit = 0, heard = 0;
    uint64_t clockCounter = 0;
    SndZxxCallback callback = nullptr;
};

const int64_t SndFreeRunning = INT64_MAX;

// An output pulls sound from the playing song at its own pace.
struct SndOutput {
    int (*open)(int rate);   // 1, or 0 with the error set
    void (*close)();
    void (*start)(SndSong* song);
    void (*stop)();          // returns once no render is running
    // A jump to an order for an output that renders on a thread of its own
    // (the page's audio thread): 1 when it takes it; null or 0 when the
    // renderer here does.
    int (*seek)(int order);
};
extern const SndOutput SndDevice;
extern const SndOutput SndSilent;

// The steady counter the clock runs on, and its ticks per second; the
// platform's output file gives them.
uint64_t Snd_Counter();
uint64_t Snd_CounterFrequency();

void Snd_SetError(int code);
// Hands rendered sound to the recorder, if one is set.
void Snd_Record(const int16_t* stereo, int frames);
// Renders `frames` frames for an output, then publishes the clock: at `counter`
// (a performance-counter value) the frame being heard is the first of them
// minus `queued`, the frames still ahead of it in the device. When the clock
// was running free, the song first skips on to where the clock will be when
// this sound is heard, so the clock goes on without a step.
void Snd_Fill(SndSong* song, int16_t* stereo, int frames, uint64_t counter, int64_t queued);
// For an output whose renderer is elsewhere and reports back: the row
// (order, row) begins at `frame` of the sound; `jump` when a jump put it
// there, which drops what was pending of the old position.
void Snd_Marked(SndSong* song, int64_t frame, int order, int row, bool jump);
// The clock: at `counter` the frame being heard is `heard`; it may run on
// with the counter up to `limit`, the end of what has been heard of.
void Snd_Publish(SndSong* song, uint64_t counter, int64_t heard, int64_t limit);

// Nothing is heard: the clock runs on with the counter from where it is, and
// the song is rendered silently to keep rows and Zxx with it (Snd_Pace).
// `resync` when the renderer here was not the one playing (the page's audio
// thread was): it is first put at the frame being heard.
void Snd_FreeRun(SndSong* song, bool resync);
// The silent pacer's step: renders the song to a little past the frame being
// heard; returns the ms until it should be called again.
int Snd_Pace(SndSong* song);
// The platform's glue that calls Snd_Pace again and again, from a thread of
// its own (natively) or a timer on the page; start puts the clock in free run.
void Snd_PacerStart(SndSong* song);
void Snd_PacerStop();
// Renders silently on to `frame` (marks and Zxx as usual); the row being
// rendered then, and the frame it began at.
SndMark Snd_RenderTo(SndSong* song, int64_t frame);
