// Frame readback for the capture tool. The finished back buffer is read as
// BGRA, bottom row first: with the alpha channel the tool asks for, the
// layout Mesa keeps it in, so the read is a plain copy. With a video, frames go through a ring of buffers to a writer thread that turns
// each upright into the encoder's own 4:2:0 YUV and hands it over in order,
// so the demo draws on meanwhile; the pipe then carries 1.5 bytes a pixel
// instead of 4. The ring holds up to about half a second of frames: drawing
// runs ahead where the encoder is the slower of the two, and the encoder
// catches up where drawing is.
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
#include "tools/capture.h"

namespace {

// Frames the ring may hold: at least three, at most 32 and 256 MB.
const int RingMost = 32;
const size_t RingBytes = 256u << 20;

int Width, Height, RingSize = 1;
size_t FrameBytes;
std::vector<uint8_t> Padded, Yuv;
std::vector<uint8_t> Ring[RingMost];
std::thread Writer;
std::mutex Lock;
std::condition_variable Changed;
int64_t Queued, Written;   // frames handed to the writer, frames it is done with
bool Stopping, Discard, EncoderGone;

// 4:2:0 needs even sides: a frame with an odd one is copied into a black
// frame one line or column larger, which shows on the bottom or the right.
const uint8_t* EvenSided(const uint8_t* frame)
{
    const int w = (Width + 1) & ~1, h = (Height + 1) & ~1;
    if (w == Width && h == Height) return frame;
    for (int y = 0; y < Height; y++)
        std::memcpy(&Padded[(size_t)(y + h - Height) * w * 4], frame + (size_t)y * Width * 4, (size_t)Width * 4);
    return Padded.data();
}
void WriterLoop()
{
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        Changed.wait(lock, [] { return Written < Queued || Stopping; });
        if (Written == Queued) return;
        const uint8_t* frame = Ring[Written % RingSize].data();
        bool send = !EncoderGone && !Discard;
        lock.unlock();
        if (send) Yuv_FromBgra(EvenSided(frame), (Width + 1) & ~1, (Height + 1) & ~1, Yuv.data());
        bool ok = !send || Video_Frame(Yuv.data());
        lock.lock();
        if (!ok) EncoderGone = true;
        Written++;
        Changed.notify_all();
    }
}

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
    FrameBytes = (size_t)width * height * 4;
    RingSize = video ? (int)std::clamp<size_t>(RingBytes / FrameBytes, 3, RingMost) : 1;
    for (int i = 0; i < RingSize; i++) Ring[i].resize(FrameBytes);
    if (!video) return;
    Yuv.resize(Frames_YuvBytes(width, height));
    if (width % 2 || height % 2) Padded.resize(Yuv.size() / 3 * 8);
    Writer = std::thread(WriterLoop);
}

const uint8_t* Frames_Read()
{
    uint8_t* slot = Ring[0].data();
    if (Writer.joinable()) {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [] { return Queued - Written < RingSize; });
        slot = Ring[Queued % RingSize].data();
    }
    GLint alignment, readBuffer;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, slot);
    glReadBuffer(readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return slot;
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
