// The capture tool's files: PNG stills, the WAV sound track, and the list of
// what was created so a failed run can take it all back.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "capture/capture.h"

namespace {

// A path made by this run and how to undo it: unlink for a file, rmdir for a directory. The list
// keeps creation order, which Output_RemoveAll relies on.
struct Created { std::string path; bool directory; };
std::vector<Created> CreatedPaths;

bool WriteAll(FILE* f, const void* data, size_t length)
{
    return std::fwrite(data, 1, length, f) == length;
}

void PutLE(uint8_t* p, uint32_t v, int bytes)
{
    // The lowest byte goes first whatever the host's byte order: 44100 is 0xAC44, so four bytes
    // come out as 44 AC 00 00.
    for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

int Output_Probe(const std::string& path, std::string* error)
{
    int kind = Platform_PathKind(path.c_str());
    // Without O_TRUNC a file that is already there keeps its contents through the probe.
    int fd = kind == PATH_DIRECTORY ? -1 : open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        *error = "cannot write '" + path + "': " + (kind == PATH_DIRECTORY ? "a directory" : std::strerror(errno));
        return 0;
    }
    close(fd);
    // Only a path that did not exist is recorded here, so probing alone never marks an older file
    // for removal.
    if (kind == PATH_NONE) Output_Track(path);
    return 1;
}

void Output_Track(const std::string& path, bool directory)
{
    for (const Created& c : CreatedPaths)
        if (c.path == path) return;
    // One entry per exact path string; a repeated call changes neither its place nor its directory
    // flag.
    CreatedPaths.push_back({path, directory});
}

// Files first, then the directories that held them, newest first.
void Output_RemoveAll()
{
    for (auto it = CreatedPaths.rbegin(); it != CreatedPaths.rend(); ++it)
        if (!it->directory) unlink(it->path.c_str());
    // rmdir takes only empty directories, so a nested one has to go before its parent, which was
    // created earlier.
    for (auto it = CreatedPaths.rbegin(); it != CreatedPaths.rend(); ++it)
        if (it->directory) rmdir(it->path.c_str());
    CreatedPaths.clear();
}

// 8-bit RGB, rows top to bottom, at zlib's best compression with libpng
// choosing a filter per row: the gallery's stills stay small.
int Png_Write(const char* path, const uint8_t* rgb, int width, int height)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    // From fopen on, any older contents are gone, so the path is recorded even if the file existed
    // before.
    Output_Track(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here; ok then becomes false and control falls through
    // to the cleanup below.
    bool ok = info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < height; y++) png_write_row(png, rgb + (size_t)y * width * 3);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that it runs even after a libpng error; it can also reveal a failed
    // write of buffered data.
    return std::fclose(f) == 0 && ok;
}

int Wav_Open(WavFile* wav, const char* path, int rate)
{
    wav->file = std::fopen(path, "wb");
    if (!wav->file) return 0;
    Output_Track(path);
    wav->frames = 0;
    // The sizes at offsets 4 and 40 stay zero until Wav_Close knows the length.
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                          1, 0, 2, 0};  // PCM, two channels
    PutLE(header + 24, (uint32_t)rate, 4);
    PutLE(header + 28, (uint32_t)rate * 4, 4);  // bytes per second
    PutLE(header + 32, 4, 2);                    // bytes per frame
    PutLE(header + 34, 16, 2);                   // bits per sample
    std::memcpy(header + 36, "data", 4);
    wav->failed = !WriteAll(wav->file, header, sizeof header);
    return !wav->failed;
}

void Wav_Append(WavFile* wav, const int16_t* stereo, int frames)
{
    if (!wav->file || wav->failed) return;
    uint8_t bytes[4 * 256];
    // 600 frames go out as 256, 256 and 88.
    for (int done = 0; done < frames;) {
        int n = frames - done < 256 ? frames - done : 256;
        for (int i = 0; i < 2 * n; i++) PutLE(bytes + 2 * i, (uint16_t)stereo[2 * done + i], 2);
        if (!WriteAll(wav->file, bytes, 4 * (size_t)n)) wav->failed = true;
        done += n;
    }
    wav->frames += frames;
}

int Wav_Close(WavFile* wav)
{
    if (!wav->file) return 1;
    uint8_t sizes[4];
    uint32_t data = (uint32_t)(wav->frames * 4);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: 10 frames give 40 bytes of
    // data and a size of 76.
    PutLE(sizes, data + 36, 4);
    bool ok = !wav->failed && std::fseek(wav->file, 4, SEEK_SET) == 0 && WriteAll(wav->file, sizes, 4);
    PutLE(sizes, data, 4);
    ok = ok && std::fseek(wav->file, 40, SEEK_SET) == 0 && WriteAll(wav->file, sizes, 4);
    ok = std::fclose(wav->file) == 0 && ok;
    wav->file = nullptr;
    return ok;
}
