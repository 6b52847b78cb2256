// quillory-capture: the demo run headless on a clock the program steps,
// recorded frame-exact to stills, a sound track and a video.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CaptureStill {
    int ms;            // the first frame drawn at a song time >= ms
    std::string name;  // the number as given, for the file name
};

struct CaptureOptions {
    int width = 640, height = 480;
    int fps = 60;
    int rate = 44100;
    int quitAt = -1;   // song time of the simulated Escape; -1 for none
    std::vector<CaptureStill> stills;  // sorted by time
    std::string outDir, video, wav;
    bool log = false, bench = false, help = false, version = false;
    bool reducedMotion = false;
};

// Fills the options from the command line; on bad input returns 0 with a
// message naming the problem.
int Capture_ParseOptions(int argc, char** argv, CaptureOptions* options, std::string* error);
void Capture_PrintHelp(FILE* out);

// Output files: everything created is removed again when the run fails.
// Probe checks that a file can be written without touching one that exists.
int Output_Probe(const std::string& path, std::string* error);
void Output_Track(const std::string& path, bool directory = false);
void Output_RemoveAll();

// Writes an 8-bit RGB PNG, rows top first; returns 0 when the file cannot be written.
int Png_Write(const char* path, const uint8_t* rgb, int width, int height);

// 16-bit stereo PCM WAV, sizes filled in on close.
struct WavFile {
    FILE* file = nullptr;
    int64_t frames = 0;
    bool failed = false;
};
int Wav_Open(WavFile* wav, const char* path, int rate);
void Wav_Append(WavFile* wav, const int16_t* stereo, int frames);
int Wav_Close(WavFile* wav);   // 0 when anything failed to be written

// Frame readback. Read gives the finished frame as BGRA, bottom row first,
// width * 4 bytes a row. With `video` Queue reads it as upright 4:2:0 YUV into
// a ring that a writer thread hands to Video_Frame in order while the next
// one is drawn; Queue waits for a free buffer.
void Frames_Start(int width, int height, bool video);
const uint8_t* Frames_Read();
void Frames_Upright(const uint8_t* bgra, uint8_t* rgb);   // top row first, 3 bytes a pixel
int Frames_Queue();   // the frame drawn goes to the video; 0 once the encoder has gone
int Frames_Stop(bool discard);   // waits for the writer; 0 when the encoder stopped taking frames
// Bytes of a video frame: planar Y, U, V (I420) with both sides rounded up
// to even, the added line or column black.
size_t Frames_YuvBytes(int width, int height);
// `rows` rows of BGRA (bottom row first; width and rows even) as upright
// I420 samples into planes of `width` and width / 2 samples a row.
void Yuv_FromBgra(const uint8_t* bgra, int width, int rows, uint8_t* y, uint8_t* u, uint8_t* v);

// H.264 and AAC video made by the ffmpeg program from two pipes while the
// demo runs. Frames are Frames_YuvBytes(width, height) of I420, the sound
// 16-bit stereo PCM at `rate`; both return 0 when the encoder has gone.
int Video_Open(const char* path, int width, int height, int fps, int rate, std::string* error);
int Video_Frame(const uint8_t* yuv);
int Video_Sound(const int16_t* stereo, int frames);
int Video_Finish(std::string* error);
void Video_Abort();

// What differs between systems: the default video driver and the handling
// of Ctrl-C and termination, set up before the run; whether a Ctrl-C or
// termination has come since; whether a descriptor is a terminal; what a
// path names; and making the stills directory (0 on success).
void Platform_Init();
bool Platform_Interrupted();
bool Platform_IsTerminal(int fd);
enum { PATH_NONE, PATH_DIRECTORY, PATH_OTHER };
int Platform_PathKind(const char* path);
int Platform_MakeDir(const char* path);
