// Frame readback for the capture tool. The finished back buffer is read as
// RGBA, bottom row first: the layout Mesa keeps it in, so the read is a plain
// copy (BGRA costs a swizzle of every pixel, half again as long). With a
// video, frames go through a ring of buffers to a writer thread that turns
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

// BT.601 studio range with 8-bit integer weights, as ffmpeg's own converter
// uses by default; chroma from the mean of each 2x2 block. Rows are taken
// bottom up, so the picture comes out upright. Luma fits 16 bits, which
// lets the compiler work on twice as many pixels at a time.
void ToYuv(const uint8_t* rgba, int width, int height, uint8_t* yuv)
{
    const int cw = width / 2;
    uint8_t* uPlane = yuv + (size_t)width * height;
    uint8_t* vPlane = uPlane + (size_t)cw * (height / 2);
    for (int y = 0; y < height; y += 2) {
        const uint8_t* top = rgba + (size_t)(height - 1 - y) * width * 4;
        const uint8_t* bottom = top - (size_t)width * 4;
        uint8_t* yTop = yuv + (size_t)y * width;
        uint8_t* yBottom = yTop + width;
        for (int x = 0; x < width; x++) {
            const uint8_t *p = top + 4 * x, *q = bottom + 4 * x;
            yTop[x] = (uint8_t)(((uint16_t)(66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
            yBottom[x] = (uint8_t)(((uint16_t)(66 * q[0] + 129 * q[1] + 25 * q[2] + 128) >> 8) + 16);
        }
        uint8_t* uRow = uPlane + (size_t)(y / 2) * cw;
        uint8_t* vRow = vPlane + (size_t)(y / 2) * cw;
        for (int x = 0; x < cw; x++) {
            const uint8_t *p = top + 8 * x, *q = bottom + 8 * x;
            int r = p[0] + p[4] + q[0] + q[4], g = p[1] + p[5] + q[1] + q[5], b = p[2] + p[6] + q[2] + q[6];
            // Sums of four: the weights are divided by 4 * 256.
            uRow[x] = (uint8_t)(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            vRow[x] = (uint8_t)(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
}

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
        if (send) ToYuv(EvenSided(frame), (Width + 1) & ~1, (Height + 1) & ~1, Yuv.data());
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
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, slot);
    glReadBuffer(readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return slot;
}

void Frames_Upright(const uint8_t* rgba, uint8_t* rgb)
{
    for (int y = 0; y < Height; y++) {
        const uint8_t* in = rgba + (size_t)(Height - 1 - y) * Width * 4;
        uint8_t* out = rgb + (size_t)y * Width * 3;
        for (int x = 0; x < Width; x++, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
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
