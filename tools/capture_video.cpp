// Video through the ffmpeg program: raw upright 4:2:0 YUV frames go down a pipe to
// an H.264 encoder while the demo runs (the encoder works on the other core);
// at the end the sound track is encoded to AAC and muxed in without
// re-encoding the picture.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include "tools/capture.h"

extern char** environ;

namespace {

std::string TempDir;
pid_t Encoder = -1;
int Pipe = -1;
size_t FrameBytes;
std::string OutPath;

// Starts ffmpeg with its standard input from `input` (or /dev/null) and its
// messages into the temporary directory; returns the process id or -1.
pid_t Spawn(const std::vector<std::string>& args, int input, std::string* error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string logPath = TempDir + "/ffmpeg.log";
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
        return -1;
    }
    return pid;
}

// Waits for ffmpeg; on failure the error names its last message.
bool Finished(pid_t pid, std::string* error)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::ifstream log(TempDir + "/ffmpeg.log");
    std::string line, last;
    while (std::getline(log, line))
        if (!line.empty()) last = line;
    *error = "ffmpeg failed" + (last.empty() ? std::string() : ": " + last);
    return false;
}

void RemoveTempDir()
{
    if (TempDir.empty()) return;
    for (const char* name : {"/video.mp4", "/sound.wav", "/ffmpeg.log"}) unlink((TempDir + name).c_str());
    rmdir(TempDir.c_str());
    TempDir.clear();
}

}  // namespace

const char* Video_TempDir()
{
    return TempDir.c_str();
}

int Video_Open(const char* path, int width, int height, int fps, std::string* error)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillory-capture.XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        *error = "cannot make a temporary directory for the video: " + std::string(std::strerror(errno));
        return 0;
    }
    TempDir = pattern;

    int fds[2];
    if (pipe(fds) != 0) {
        *error = "cannot open a pipe to ffmpeg";
        return 0;
    }
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // a few frames of slack between the two processes
    std::string size = std::to_string((width + 1) & ~1) + "x" + std::to_string((height + 1) & ~1);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                     "-pix_fmt", "yuv420p", "-video_size", size, "-framerate", std::to_string(fps),
                                     "-i", "pipe:0", "-an"};
    // The fastest preset; at this rate factor its frames are as close to the
    // drawn ones as the slower presets' at 20, in larger files.
    for (const char* arg : {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-f", "mp4"}) args.push_back(arg);
    args.push_back(TempDir + "/video.mp4");
    Encoder = Spawn(args, fds[0], error);
    close(fds[0]);
    if (Encoder < 0) {
        close(fds[1]);
        return 0;
    }
    Pipe = fds[1];
    OutPath = path;
    FrameBytes = Frames_YuvBytes(width, height);
    return 1;
}

int Video_Frame(const uint8_t* yuv)
{
    size_t done = 0;
    while (done < FrameBytes) {
        ssize_t n = write(Pipe, yuv + done, FrameBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += (size_t)n;
    }
    return 1;
}

int Video_Finish(const char* wavPath, std::string* error)
{
    close(Pipe);
    Pipe = -1;
    bool ok = Finished(Encoder, error);
    Encoder = -1;
    if (ok) {
        Output_Track(OutPath);   // overwritten from here on, so removed if muxing fails
        pid_t mux = Spawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", TempDir + "/video.mp4", "-i",
                           wavPath, "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
                           "-movflags", "+faststart", "-f", "mp4", OutPath},
                          -1, error);
        ok = mux > 0 && Finished(mux, error);
    }
    RemoveTempDir();
    return ok;
}

void Video_Abort()
{
    if (Pipe >= 0) close(Pipe);
    Pipe = -1;
    if (Encoder > 0) {
        kill(Encoder, SIGTERM);
        waitpid(Encoder, nullptr, 0);
    }
    Encoder = -1;
    RemoveTempDir();
}
