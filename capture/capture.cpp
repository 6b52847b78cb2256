// quillory-capture: runs the demo's own entry, scenes and shutdown on the
// headless GL context on the stepped clock (shell/stepped.h). Every EndFrame
// hands the finished frame to the hook below, which records it before the
// song moves on by exactly 1000/fps ms; the Zxx effects passed are raised
// then, so each frame is the one a viewer would see at its song time.
#include <GL/gl.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include "gl32/gl32.h"
#include "music/sound.h"
#include "shell/demo.h"
#include "shell/stepped.h"
#include "capture/capture.h"
#include "toolkit/motion.h"

namespace {

const int DemoEndMs = 301800;   // the last scene ends about here

CaptureOptions Opt;
size_t NextStill;
std::vector<uint8_t> Upright;   // the frame of a still, as RGB
WavFile Wav;
bool Failed;
std::string FailText;
double RunStart, LastProgress;
bool ProgressShown;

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
    if (!Platform_IsTerminal(2) || now - RunStart < 2000 || now - LastProgress < 250 || timeMs <= 0) return;
    LastProgress = now;
    int end = Opt.quitAt >= 0 && Opt.quitAt < DemoEndMs ? Opt.quitAt : DemoEndMs;
    double done = std::min(1.0, (double)timeMs / end);
    double elapsed = (now - RunStart) / 1000;
    int left = (int)(elapsed * (1 - done) / done);
    char bar[31];
    for (int i = 0; i < 30; i++) bar[i] = i < (int)(done * 30) ? '#' : '.';
    bar[30] = 0;
    std::fprintf(stderr, "\r%3d%% [%s] %6.1f fps %3d:%02d left ", (int)(done * 100), bar, Stepped_Frames() / elapsed,
                 left / 60, left % 60);
    ProgressShown = true;
}

// After each frame, at its song time: the stills due, the video, and the
// way out when something failed or the run is interrupted.
void OnFrame(int timeMs)
{
    if (Platform_Interrupted()) FailRun("interrupted");
    if (Stepped_Frames() == 0) CheckFrameSize();
    bool stillDue = NextStill < Opt.stills.size() && Opt.stills[NextStill].ms <= timeMs;
    if (!Failed && stillDue) WriteStills(Frames_Read(), timeMs);
    if (!Failed && !Opt.video.empty() && !Frames_Queue()) FailRun("ffmpeg stopped taking frames");
    if (Failed) GL32_PostQuit();
    ShowProgress(timeMs);
}

void OnSceneEnd(int position, int result)
{
    if (!Opt.log || position < 1) return;
    const SteppedScene& scene = Stepped_Scene(position);
    int firstMs = scene.frames ? scene.firstMs : Music_GetTime();
    int lastMs = scene.frames ? scene.lastMs : firstMs;
    std::printf("scene %d %d %d %d\n", position, firstMs, lastMs, result);
    std::fflush(stdout);
}

void OnSound(const int16_t* stereo, int frames, void*)
{
    if (Wav.file) {
        Wav_Append(&Wav, stereo, frames);
        if (Wav.failed) FailRun("cannot write the sound track '" + Opt.wav + "'");
    }
    if (!Opt.video.empty() && !Failed && !Video_Sound(stereo, frames)) FailRun("ffmpeg stopped taking frames");
}

// Creates every output before the run, so one that cannot be written is
// found before anything else happens.
bool OpenOutputs(std::string* error)
{
    if (!Opt.outDir.empty()) {
        int kind = Platform_PathKind(Opt.outDir.c_str());
        if (kind == PATH_NONE) {
            if (Platform_MakeDir(Opt.outDir.c_str()) != 0) {
                *error = "cannot make directory '" + Opt.outDir + "': " + std::strerror(errno);
                return false;
            }
            Output_Track(Opt.outDir, true);
        } else if (kind != PATH_DIRECTORY) {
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
    Platform_Init();   // with Ctrl-C ending the run as Escape would, then cleaning up
    if (!OpenOutputs(&error)) {
        Wav_Close(&Wav);
        Video_Abort();
        Output_RemoveAll();
        return Fail(error);
    }

    Frames_Start(Opt.width, Opt.height, !Opt.video.empty());
    if (Wav.file || !Opt.video.empty()) Snd_SetRecorder(OnSound, nullptr);
    GL32_RequestAlpha();   // frames read back as a plain copy
    Demo_SetSceneHook(OnSceneEnd);
    Motion_SetReduced(Opt.reducedMotion);
    RunStart = LastProgress = WallMs();

    SteppedRun run;
    run.width = Opt.width, run.height = Opt.height, run.fps = Opt.fps, run.rate = Opt.rate;
    run.quitAt = Opt.quitAt;
    run.onFrame = OnFrame;
    int code = Stepped_Run(run);
    if (ProgressShown) std::fputs("\r\033[K", stderr);

    if (!Failed && NextStill < Opt.stills.size())
        FailRun("no frame was drawn at or after --at " + Opt.stills[NextStill].name + ": the run ended at " +
                std::to_string(Stepped_SongMs()) + " ms");
    if (!Wav_Close(&Wav)) FailRun("cannot write sound track '" + Opt.wav + "'");
    if (!Opt.video.empty()) {
        if (!Frames_Stop(Failed || code != 0)) FailRun("ffmpeg stopped taking frames");
        if (Failed || code != 0) Video_Abort();
        else if (!Video_Finish(&error)) FailRun(error);
    }
    if (Failed) code = Fail(FailText);
    if (code != 0) Output_RemoveAll();   // nothing half-made is left behind

    if (Opt.bench) Stepped_PrintBench();
    if (Opt.log) std::printf("exit %d\n", code);
    return code;
}
