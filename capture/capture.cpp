// quillory-capture: runs the demo's own entry, scenes and shutdown on the
// headless GL context with the stepped sound driver. Every EndFrame hands
// the finished frame to the hook below, which records it and then moves the
// song on by exactly 1000/fps ms; the Zxx effects passed are raised there, so
// each frame is the one a viewer would see at its song time.
#include <GL/gl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include "gl11/gl11.h"
#include "gl32/gl32.h"
#include "music/sound.h"
#include "shell/demo.h"
#include "capture/capture.h"

namespace {

const int DemoEndMs = 301800;   // the last scene ends about here
const int MaxScenes = 12;

struct SceneRecord {
    int frames = 0;
    int firstMs = 0, lastMs = 0;
    std::vector<double> frameMs;   // wall-clock time of each timed frame
    Gl11Counts sent = {};          // what the GL layer sent in the timed frames, if there is one
};

CaptureOptions Opt;
SceneRecord Scenes[MaxScenes + 1];
int64_t FramesDrawn;
size_t NextStill;
std::vector<uint8_t> Upright;   // the frame of a still, as RGB
WavFile Wav;
bool Failed;
std::string FailText;
int SongMs;   // song time after the last frame
double FrameStart, RunStart, LastProgress;
bool Timing, ProgressShown, Layered;
volatile sig_atomic_t Interrupted;

void OnInterrupt(int)
{
    Interrupted = 1;
}

double WallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A failure while running: the demo is asked to quit as Escape would, and
// the outputs are removed after its shutdown.
void FailRun(const std::string& text)
{
    if (!Failed) FailText = text;
    Failed = true;
}

void CheckFrameSize()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] != Opt.width || viewport[3] != Opt.height)
        FailRun("--size " + std::to_string(Opt.width) + "x" + std::to_string(Opt.height) +
                " does not fit the headless display: the window came out " + std::to_string(viewport[2]) + "x" +
                std::to_string(viewport[3]));
}

void WriteStills(const uint8_t* frame, int timeMs)
{
    Upright.resize((size_t)Opt.width * Opt.height * 3);   // only runs with stills need it
    Frames_Upright(frame, Upright.data());
    for (; NextStill < Opt.stills.size() && Opt.stills[NextStill].ms <= timeMs; NextStill++) {
        std::string path = Opt.outDir + "/" + Opt.stills[NextStill].name + ".png";
        if (!Png_Write(path.c_str(), Upright.data(), Opt.width, Opt.height))
            FailRun("cannot write still '" + path + "': " + std::strerror(errno));
    }
}

void ShowProgress(int timeMs)
{
    double now = WallMs();
    if (!isatty(2) || now - RunStart < 2000 || now - LastProgress < 250 || timeMs <= 0) return;
    LastProgress = now;
    int end = Opt.quitAt >= 0 && Opt.quitAt < DemoEndMs ? Opt.quitAt : DemoEndMs;
    double done = std::min(1.0, (double)timeMs / end);
    double elapsed = (now - RunStart) / 1000;
    int left = (int)(elapsed * (1 - done) / done);
    char bar[31];
    for (int i = 0; i < 30; i++) bar[i] = i < (int)(done * 30) ? '#' : '.';
    bar[30] = 0;
    std::fprintf(stderr, "\r%3d%% [%s] %6.1f fps %3d:%02d left ", (int)(done * 100), bar, FramesDrawn / elapsed,
                 left / 60, left % 60);
    ProgressShown = true;
}

void OnFrame()
{
    double now = WallMs();
    int position = DemoScene >= 0 && DemoScene <= MaxScenes ? DemoScene : 0;
    int timeMs = Music_GetTime();
    SceneRecord& scene = Scenes[position];
    if (scene.frames++ == 0) scene.firstMs = timeMs;
    scene.lastMs = timeMs;
    // The run's first frame also carries the start-up: it is counted, not timed.
    if (Timing) scene.frameMs.push_back(now - FrameStart);
    Gl11Counts sent;
    if (GL32_TakeDrawCounts(&sent) && Timing) {
        Layered = true;
        scene.sent.Add(sent);
    }

    if (Interrupted) FailRun("interrupted");
    if (FramesDrawn == 0) CheckFrameSize();
    bool stillDue = NextStill < Opt.stills.size() && Opt.stills[NextStill].ms <= timeMs;
    if (!Failed && stillDue) WriteStills(Frames_Read(), timeMs);
    if (!Failed && !Opt.video.empty() && !Frames_Queue()) FailRun("ffmpeg stopped taking frames");

    // Frame n ends at song frame round(n * rate / fps): no drift however long the run.
    FramesDrawn++;
    int64_t target = (FramesDrawn * Opt.rate * 2 + Opt.fps) / (2 * Opt.fps);
    Snd_AdvanceTo(Snd_PlayingSong(), target);
    SongMs = Music_GetTime();
    if (Wav.failed) FailRun("cannot write the sound track '" + Opt.wav + "'");
    if (Failed || (Opt.quitAt >= 0 && SongMs >= Opt.quitAt)) GL32_PostQuit();

    ShowProgress(SongMs);
    FrameStart = WallMs();
    Timing = true;
}

void OnSceneEnd(int position, int result)
{
    if (position < 1 || position > MaxScenes) return;
    SceneRecord& scene = Scenes[position];
    if (scene.frames == 0) scene.firstMs = scene.lastMs = Music_GetTime();
    if (Opt.log) {
        std::printf("scene %d %d %d %d\n", position, scene.firstMs, scene.lastMs, result);
        std::fflush(stdout);
    }
}

void OnSound(const int16_t* stereo, int frames, void*)
{
    if (Wav.file) Wav_Append(&Wav, stereo, frames);
    if (!Opt.video.empty() && !Failed && !Video_Sound(stereo, frames)) FailRun("ffmpeg stopped taking frames");
}

// Frames and min / median / max / 99th percentile (nearest rank) of a
// run of frame times.
void PrintTimes(const std::string& label, int frames, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    size_t k = ms.size();
    double median = k == 0 ? 0 : k % 2 ? ms[k / 2] : (ms[k / 2 - 1] + ms[k / 2]) / 2;
    double p99 = k == 0 ? 0 : ms[(k * 99 + 99) / 100 - 1];
    std::printf("bench %s %d %.2f %.2f %.2f %.2f\n", label.c_str(), frames, k ? ms.front() : 0.0, median,
                k ? ms.back() : 0.0, p99);
}

// One line per scene that drew a frame, then one for the whole run; then,
// drawn through the GL layer, what it sent a timed frame on average per scene.
void PrintBench()
{
    int frames = 0;
    std::vector<double> all;
    for (int n = 1; n <= MaxScenes; n++) {
        const SceneRecord& s = Scenes[n];
        if (!s.frames) continue;
        PrintTimes(std::to_string(n), s.frames, s.frameMs);
        frames += s.frames;
        all.insert(all.end(), s.frameMs.begin(), s.frameMs.end());
    }
    PrintTimes("all", frames, all);
    for (int n = 1; n <= MaxScenes && Layered; n++) {
        if (!Scenes[n].frameMs.empty()) Scenes[n].sent.Print(n, (double)Scenes[n].frameMs.size());
    }
}

// Creates every output before the run, so one that cannot be written is
// found before anything else happens.
bool OpenOutputs(std::string* error)
{
    if (!Opt.outDir.empty()) {
        struct stat st;
        if (stat(Opt.outDir.c_str(), &st) != 0) {
            if (Platform_MakeDir(Opt.outDir.c_str()) != 0) {
                *error = "cannot make directory '" + Opt.outDir + "': " + std::strerror(errno);
                return false;
            }
            Output_Track(Opt.outDir, true);
        } else if (!S_ISDIR(st.st_mode)) {
            *error = "--out '" + Opt.outDir + "' is not a directory";
            return false;
        }
    }
    // Every file is probed before any is truncated or started.
    std::vector<std::string> files;
    for (const CaptureStill& still : Opt.stills) files.push_back(Opt.outDir + "/" + still.name + ".png");
    for (const std::string& file : {Opt.wav, Opt.video})
        if (!file.empty()) files.push_back(file);
    for (const std::string& file : files)
        if (!Output_Probe(file, error)) return false;

    if (!Opt.wav.empty()) {
        if (!Wav_Open(&Wav, Opt.wav.c_str(), Opt.rate)) {
            *error = "cannot write '" + Opt.wav + "': " + std::strerror(errno);
            return false;
        }
    }
    if (!Opt.video.empty() && !Video_Open(Opt.video.c_str(), Opt.width, Opt.height, Opt.fps, Opt.rate, error))
        return false;
    return true;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "quillory-capture: %s\n", text.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!Capture_ParseOptions(argc, argv, &Opt, &error))
        return Fail(error + "\nTry 'quillory-capture --help'.");
    if (Opt.help) {
        Capture_PrintHelp(stdout);
        return 0;
    }
    if (Opt.version) {
        std::printf("quillory-capture %s\n", QUILLORY_VERSION);
        return 0;
    }
    Platform_Init();
    signal(SIGINT, OnInterrupt);   // Ctrl-C ends the run as Escape would, then cleans up
    signal(SIGTERM, OnInterrupt);
    if (!OpenOutputs(&error)) {
        Wav_Close(&Wav);
        Video_Abort();
        Output_RemoveAll();
        return Fail(error);
    }

    Frames_Start(Opt.width, Opt.height, !Opt.video.empty());
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    if (Wav.file || !Opt.video.empty()) Snd_SetRecorder(OnSound, nullptr);
    GL32_SetFrameHook(OnFrame);
    GL32_RequestAlpha();   // frames read back as a plain copy
    Demo_SetSceneHook(OnSceneEnd);
    RunStart = LastProgress = WallMs();

    SetupChoice choice = {Opt.width, Opt.height, 0, 1, Opt.rate};
    int code = Demo_Run(&choice);
    if (ProgressShown) std::fputs("\r\033[K", stderr);

    if (!Failed && NextStill < Opt.stills.size())
        FailRun("no frame was drawn at or after --at " + Opt.stills[NextStill].name + ": the run ended at " +
                std::to_string(SongMs) + " ms");
    if (!Wav_Close(&Wav)) FailRun("cannot write sound track '" + Opt.wav + "'");
    if (!Opt.video.empty()) {
        if (!Frames_Stop(Failed || code != 0)) FailRun("ffmpeg stopped taking frames");
        if (Failed || code != 0) Video_Abort();
        else if (!Video_Finish(&error)) FailRun(error);
    }
    if (Failed) code = Fail(FailText);
    if (code != 0) Output_RemoveAll();   // nothing half-made is left behind

    if (Opt.bench) PrintBench();
    if (Opt.log) std::printf("exit %d\n", code);
    return code;
}
