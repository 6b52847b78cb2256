// Video through the ffmpeg program: raw upright 4:2:0 YUV frames go down one
// pipe to an H.264 encoder and the sound track as 16-bit PCM down another to
// an AAC encoder, both in one ffmpeg that muxes them while the demo runs (the
// encoders work on the other core). The file is made in a temporary
// directory and moved into place once ffmpeg has finished it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "capture/capture.h"

extern char** environ;

namespace {

std::string TempDir;
pid_t Encoder = -1;
int Pipe = -1, SoundPipe = -1;
size_t FrameBytes;
std::string OutPath;

// ffmpeg takes each frame into a packet of its own on one thread and frees
// it on another; glibc hands those megabytes back to the system each time
// and faults them in again for the next frame, a sixth of ffmpeg's time at
// Full HD. Higher thresholds keep them in the heap. A setting of the user's
// own is left as it is.
std::vector<char*> EncoderEnvironment()
{
    static char tunables[] = "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864:"
                             "glibc.malloc.trim_threshold=268435456";
    std::vector<char*> env;
    for (char** e = environ; *e; e++) env.push_back(*e);
    if (!getenv("GLIBC_TUNABLES")) env.push_back(tunables);
    env.push_back(nullptr);
    return env;
}

// Starts ffmpeg with the picture pipe as its standard input, the sound pipe
// as descriptor 3 and its messages into the temporary directory; returns the
// process id or -1.
pid_t Spawn(const std::vector<std::string>& args, int picture, int sound, std::string* error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, picture, 0);
    posix_spawn_file_actions_adddup2(&actions, sound, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string logPath = TempDir + "/ffmpeg.log";
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), EncoderEnvironment().data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
        if (rc == ENOENT) *error += " (a video needs the ffmpeg program: sudo apt install ffmpeg)";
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
    for (const char* name : {"/video.mp4", "/ffmpeg.log"}) unlink((TempDir + name).c_str());
    rmdir(TempDir.c_str());
    TempDir.clear();
}

// Writes all of `bytes` to a pipe; 0 once the reader has gone.
int WriteAll(int fd, const uint8_t* data, size_t bytes)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = write(fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += (size_t)n;
    }
    return 1;
}

// A pipe whose write end stays in this process, made to hold a few frames.
bool OpenPipe(int fds[2])
{
    if (pipe(fds) != 0) return false;
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    return true;
}

}  // namespace

int Video_Open(const char* path, int width, int height, int fps, int rate, std::string* error)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillory-capture.XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        *error = "cannot make a temporary directory for the video: " + std::string(std::strerror(errno));
        return 0;
    }
    TempDir = pattern;

    int picture[2], sound[2];
    if (!OpenPipe(picture)) {
        *error = "cannot open a pipe to ffmpeg";
        return 0;
    }
    if (!OpenPipe(sound)) {
        close(picture[0]);
        close(picture[1]);
        *error = "cannot open a pipe to ffmpeg";
        return 0;
    }
    // Both inputs are raw with every parameter given: ffmpeg needs no data
    // to probe them, so neither waits on the other before the run starts.
    std::string size = std::to_string((width + 1) & ~1) + "x" + std::to_string((height + 1) & ~1);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size,
                                     "-framerate", std::to_string(fps), "-probesize", "32", "-i", "pipe:0",
                                     "-f", "s16le", "-ar", std::to_string(rate), "-ac", "2", "-probesize", "32",
                                     "-i", "pipe:3"};
    // The fastest preset; at this rate factor its frames are as close to the
    // drawn ones as the slower presets' at 20, in larger files.
    for (const char* arg : {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                            "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"})
        args.push_back(arg);
    args.push_back(TempDir + "/video.mp4");
    Encoder = Spawn(args, picture[0], sound[0], error);
    close(picture[0]);
    close(sound[0]);
    if (Encoder < 0) {
        close(picture[1]);
        close(sound[1]);
        return 0;
    }
    Pipe = picture[1];
    SoundPipe = sound[1];
    OutPath = path;
    FrameBytes = Frames_YuvBytes(width, height);
    return 1;
}

int Video_Frame(const uint8_t* yuv)
{
    return WriteAll(Pipe, yuv, FrameBytes);
}

int Video_Sound(const int16_t* stereo, int frames)
{
    return WriteAll(SoundPipe, (const uint8_t*)stereo, (size_t)frames * 4);
}

int Video_Finish(std::string* error)
{
    close(Pipe);
    close(SoundPipe);
    Pipe = SoundPipe = -1;
    bool ok = Finished(Encoder, error);
    Encoder = -1;
    if (ok) {
        // A rename where the two are on one file system, a copy where not.
        namespace fs = std::filesystem;
        Output_Track(OutPath);   // overwritten from here on, so removed if the move fails
        std::error_code failure;
        fs::rename(TempDir + "/video.mp4", OutPath, failure);
        if (failure) fs::copy_file(TempDir + "/video.mp4", OutPath, fs::copy_options::overwrite_existing, failure);
        if (failure) {
            *error = "cannot write '" + OutPath + "': " + failure.message();
            ok = false;
        }
    }
    RemoveTempDir();
    return ok;
}

void Video_Abort()
{
    if (Pipe >= 0) close(Pipe);
    if (SoundPipe >= 0) close(SoundPipe);
    Pipe = SoundPipe = -1;
    if (Encoder > 0) {
        kill(Encoder, SIGTERM);
        waitpid(Encoder, nullptr, 0);
    }
    Encoder = -1;
    RemoveTempDir();
}
