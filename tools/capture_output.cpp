// The capture tool's files: PNG stills, the WAV sound track, and the list of
// what was created so a failed run can take it all back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <zlib.h>
#include <cstdlib>
#include <cstring>
#include "tools/capture.h"

namespace {

struct Created { std::string path; bool directory; };
// Kept in order of creation, which Output_RemoveAll walks backwards.
std::vector<Created> CreatedPaths;

// Most significant byte first, as PNG wants; the WAV fields go through PutLE instead.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((uint8_t)(v >> shift));
}

// The length counts the data alone, but the checksum also covers the four type bytes, hence length
// + 4.
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length)
{
    Put32(out, (uint32_t)length);
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    Put32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(length + 4)));
}

// Picks the neighbour nearest to a + b - c. For a = 10, b = 20, c = 12 the estimate is 18, so b
// wins at distance 2. Ties go to a, then b; PNG decoders use the same order, so it can't change.
int Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Each row gets the filter whose output has the smallest sum of absolute
// values, the usual heuristic; it keeps the gallery's stills small.
void FilterRows(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out)
{
    const int stride = width * 3;
    // The row above the first counts as zeros.
    std::vector<uint8_t> zero(stride, 0), candidate(stride), best(stride);
    for (int y = 0; y < height; y++) {
        const uint8_t* row = rgb + (size_t)y * stride;
        const uint8_t* up = y ? row - stride : zero.data();
        long bestScore = -1;
        int bestType = 0;
        for (int type = 0; type < 5; type++) {
            long score = 0;
            for (int i = 0; i < stride; i++) {
                // Predictors come from the unfiltered bytes: a is the same channel one pixel to
                // the left, b the byte above, c the one above a.
                int a = i >= 3 ? row[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0;
                int predictor = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? Paeth(a, b, c) : 0;
                candidate[i] = (uint8_t)(row[i] - predictor);
                // Differences wrap modulo 256 and are scored as signed values, so 250 counts as 6.
                score += candidate[i] < 128 ? candidate[i] : 256 - candidate[i];
            }
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                bestType = type;
                // The swap keeps the winner without copying; the next pass overwrites whatever
                // candidate now holds.
                best.swap(candidate);
            }
        }
        out.push_back((uint8_t)bestType);
        out.insert(out.end(), best.begin(), best.end());
    }
}

bool WriteAll(FILE* f, const void* data, size_t length)
{
    return std::fwrite(data, 1, length, f) == length;
}

void PutLE(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

int Output_Probe(const std::string& path, std::string* error)
{
    struct stat st;
    bool existed = stat(path.c_str(), &st) == 0;
    // Without O_TRUNC an existing file keeps its contents. A missing one is created empty, then
    // tracked so that a failed run removes it.
    int fd = existed && S_ISDIR(st.st_mode) ? -1 : open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        *error = "cannot write '" + path + "': " + (existed && S_ISDIR(st.st_mode) ? "a directory" : std::strerror(errno));
        return 0;
    }
    close(fd);
    if (!existed) Output_Track(path);
    return 1;
}

// A path already listed is skipped, so a probed file that is later written keeps its first place.
void Output_Track(const std::string& path, bool directory)
{
    for (const Created& c : CreatedPaths)
        if (c.path == path) return;
    CreatedPaths.push_back({path, directory});
}

// Files first, then the directories that held them, newest first.
void Output_RemoveAll()
{
    for (auto it = CreatedPaths.rbegin(); it != CreatedPaths.rend(); ++it)
        if (!it->directory) unlink(it->path.c_str());
    // rmdir takes only empty directories, so one that still holds other files stays.
    for (auto it = CreatedPaths.rbegin(); it != CreatedPaths.rend(); ++it)
        if (it->directory) rmdir(it->path.c_str());
    CreatedPaths.clear();
}

int Png_Write(const char* path, const uint8_t* rgb, int width, int height)
{
    std::vector<uint8_t> filtered;
    // One extra byte per row for the filter type.
    filtered.reserve((size_t)height * (width * 3 + 1));
    FilterRows(rgb, width, height, filtered);
    uLongf packedLength = compressBound((uLong)filtered.size());
    std::vector<uint8_t> packed(packedLength);
    // packedLength goes in as the buffer's capacity and comes back as the compressed size, which
    // is what the IDAT chunk must use.
    if (compress2(packed.data(), &packedLength, filtered.data(), (uLong)filtered.size(), 9) != Z_OK) return 0;

    static const uint8_t signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    std::vector<uint8_t> png(signature, signature + 8), header;
    Put32(header, (uint32_t)width);
    Put32(header, (uint32_t)height);
    const uint8_t rest[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, no interlace
    header.insert(header.end(), rest, rest + 5);
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", packed.data(), packedLength);
    PutChunk(png, "IEND", nullptr, 0);

    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    Output_Track(path);
    bool ok = WriteAll(f, png.data(), png.size());
    // fclose comes first so that the file is closed even after a failed write, and an error while
    // flushing counts too.
    return std::fclose(f) == 0 && ok;
}

// Writes the 44-byte header with both size fields zero; Wav_Close fills them in, so the file must
// be seekable.
int Wav_Open(WavFile* wav, const char* path, int rate)
{
    wav->file = std::fopen(path, "wb");
    if (!wav->file) return 0;
    Output_Track(path);
    wav->frames = 0;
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
    for (int done = 0; done < frames;) {
        int n = frames - done < 256 ? frames - done : 256;
        // A frame is two samples, four bytes. The cast keeps the sign bits: -2 is stored as FE FF.
        for (int i = 0; i < 2 * n; i++) PutLE(bytes + 2 * i, (uint16_t)stereo[2 * done + i], 2);
        // The failure is remembered: later calls write nothing and Wav_Close returns 0.
        if (!WriteAll(wav->file, bytes, 4 * (size_t)n)) wav->failed = true;
        done += n;
    }
    wav->frames += frames;
}

// The RIFF size at offset 4 leaves out its own first 8 bytes, so 1000 frames give 4000 for the
// data and 4036 there. A wav without an open file counts as success.
int Wav_Close(WavFile* wav)
{
    if (!wav->file) return 1;
    uint8_t sizes[4];
    uint32_t data = (uint32_t)(wav->frames * 4);
    PutLE(sizes, data + 36, 4);
    bool ok = !wav->failed && std::fseek(wav->file, 4, SEEK_SET) == 0 && WriteAll(wav->file, sizes, 4);
    PutLE(sizes, data, 4);
    ok = ok && std::fseek(wav->file, 40, SEEK_SET) == 0 && WriteAll(wav->file, sizes, 4);
    ok = std::fclose(wav->file) == 0 && ok;
    wav->file = nullptr;
    return ok;
}
