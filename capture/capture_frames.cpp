// Frame readback for the capture tool. The finished back buffer is read as
// BGRA, bottom row first: with the alpha channel the tool asks for, the
// layout Mesa keeps it in, so the read is a plain copy. A video frame is read
// a strip of rows at a time and each strip is turned into the encoder's own
// 4:2:0 YUV while it is still in the cache, into a ring of buffers; a writer
// thread hands them to the encoder in order while the demo draws on. The
// ring holds about a second of Full HD frames: drawing runs ahead where the
// encoder is the slower of the two, and the encoder catches up where drawing is.
#include <GL/gl.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#ifndef GL_BGRA   // OpenGL 1.2, missing from older headers
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
#include "capture/capture.h"

namespace {

// Frames the ring may hold: at least three, at most 64 and 256 MB.
const int RingMost = 64;
const size_t RingBytes = 256u << 20;
// Rows read and converted at a time: a Full HD strip is 240 KB.
const int StripRows = 32;

int Width, Height, EvenWidth, EvenHeight, RingSize;
std::vector<uint8_t> Frame, Strip;
std::vector<uint8_t> Ring[RingMost];
std::thread Writer;
std::mutex Lock;
std::condition_variable Changed;
int64_t Queued, Written;   // frames handed to the writer, frames it is done with
bool Stopping, Discard, EncoderGone;

void WriterLoop()
{
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        Changed.wait(lock, [] { return Written < Queued || Stopping; });
        if (Written == Queued) return;
        const uint8_t* yuv = Ring[Written % RingSize].data();
        bool send = !EncoderGone && !Discard;
        lock.unlock();
        bool ok = !send || Video_Frame(yuv);
        lock.lock();
        if (!ok) EncoderGone = true;
        Written++;
        Changed.notify_all();
    }
}

// Reads the back buffer into `yuv` as upright I420 of even sides. 4:2:0
// needs them: a frame with an odd side gets a black line at the bottom or a
// black column at the right. Strips run bottom up, as GL counts rows; the
// strip buffer is EvenWidth wide, so its last column stays black.
void ReadYuv(uint8_t* yuv)
{
    const int w = EvenWidth, h = EvenHeight, below = h - Height;   // the black line
    uint8_t* u = yuv + (size_t)w * h;
    uint8_t* v = u + (size_t)w * h / 4;
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    for (int s = 0; s < h; s += StripRows) {
        const int rows = std::min(StripRows, h - s);
        const int first = std::max(0, s - below), last = s + rows - below;   // rows of the frame
        if (first > s - below) std::memset(Strip.data(), 0, (size_t)w * 4);
        glReadPixels(0, first, Width, last - first, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     &Strip[(size_t)(first + below - s) * w * 4]);
        const int top = h - s - rows;   // where the strip's top row goes in the upright frame
        Yuv_FromBgra(Strip.data(), w, rows, yuv + (size_t)top * w, u + (size_t)top / 2 * w / 2,
                     v + (size_t)top / 2 * w / 2);
    }
}

// Reading state the scenes may have set is put back afterwards.
struct PackState {
    GLint alignment, rowLength, readBuffer;
    PackState()
    {
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadBuffer(GL_BACK);
    }
    ~PackState()
    {
        glReadBuffer(readBuffer);
        glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    }
};

}  // namespace

size_t Frames_YuvBytes(int width, int height)
{
    size_t w = (width + 1) & ~1, h = (height + 1) & ~1;
    return w * h * 3 / 2;
}

void Frames_Start(int width, int height, bool video)
{
    Width = width;
    Height = height;
    EvenWidth = (width + 1) & ~1;
    EvenHeight = (height + 1) & ~1;
    if (!video) return;
    const size_t bytes = Frames_YuvBytes(width, height);
    RingSize = (int)std::clamp<size_t>(RingBytes / bytes, 3, RingMost);
    for (int i = 0; i < RingSize; i++) Ring[i].resize(bytes);
    Strip.assign((size_t)EvenWidth * StripRows * 4, 0);
    Writer = std::thread(WriterLoop);
}

const uint8_t* Frames_Read()
{
    Frame.resize((size_t)Width * Height * 4);   // only runs with stills need it
    PackState state;
    glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, Frame.data());
    return Frame.data();
}

void Frames_Upright(const uint8_t* bgra, uint8_t* rgb)
{
    for (int y = 0; y < Height; y++) {
        const uint8_t* in = bgra + (size_t)(Height - 1 - y) * Width * 4;
        uint8_t* out = rgb + (size_t)y * Width * 3;
        for (int x = 0; x < Width; x++, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

int Frames_Queue()
{
    uint8_t* slot;
    {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [] { return Queued - Written < RingSize; });
        slot = Ring[Queued % RingSize].data();
    }
    {
        PackState state;
        ReadYuv(slot);
    }
    std::lock_guard<std::mutex> lock(Lock);
    Queued++;
    Changed.notify_all();
    return !EncoderGone;
}

int Frames_Stop(bool discard)
{
    if (!Writer.joinable()) return 1;
    {
        std::lock_guard<std::mutex> lock(Lock);
        Stopping = true;
        Discard = discard;
        Changed.notify_all();
    }
    Writer.join();
    return !EncoderGone;
}
