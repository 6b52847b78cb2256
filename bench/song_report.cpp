// song_report FILE.xm
// Prints how the song sounds by numbers, as libopenmpt plays it with its
// defaults at 44100 Hz stereo: loudness (integrated, range, true peak), the
// stereo image, the RMS of each 20 s, a table per scene with what plays, the
// 16-bit peak at each rate the setup dialog offers and how far each 0x00/0x01
// sync row stands above the 100 ms before it.
#include <libopenmpt/libopenmpt.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include "bench/song_measure.h"

namespace {

// The instruments heard in orders [first, last], by name.
std::string WhatPlays(const std::vector<char>& file, int first, int last)
{
    openmpt::module song(file);
    std::vector<std::string> names = song.get_instrument_names();
    // The set drops repeats and puts the names in order of instrument number.
    std::set<int> used;
    for (int o = first; o <= last && o < song.get_num_orders(); o++) {
        int p = song.get_order_pattern(o);
        for (int row = 0; row < song.get_pattern_num_rows(p); row++)
            for (int c = 0; c < song.get_num_channels(); c++) {
                int in = song.get_pattern_row_channel_command(p, row, c, openmpt::module::command_instrument);
                // 0 marks a cell without an instrument. Numbers start at 1, hence the in - 1 when
                // the name is looked up.
                if (in > 0) used.insert(in);
            }
    }
    std::string out;
    for (int in : used) out += (out.empty() ? "" : ", ") + names[in - 1];
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: song_report FILE.xm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened reads as no bytes, so this catches it together with an empty
    // one.
    if (file.empty()) {
        std::fprintf(stderr, "song_report: cannot read %s\n", argv[1]);
        return 1;
    }
    // The float figures and the scene table all come from this one render, and the 44100 Hz line
    // of the rate list uses it again.
    SongRender r = Song_Render(file, 44100);
    long frames = (long)r.left.size();
    std::printf("length                 %.2f s at 44100 Hz\n", (double)frames / r.rate);
    std::printf("integrated loudness    %.1f LUFS\n", Song_Integrated(r));
    std::printf("loudness range         %.1f LU\n", Song_Range(r));
    std::printf("true peak              %.1f dBTP\n", Song_TruePeak(r));
    long loudest = 0;
    // The strict comparison keeps the earliest frame when several share the peak.
    for (long i = 0; i < frames; i++)
        if (std::max(std::fabs(r.left[i]), std::fabs(r.right[i])) > std::max(std::fabs(r.left[loudest]), std::fabs(r.right[loudest])))
            loudest = i;
    std::printf("sample peak            %.1f dBFS at %.2f s (order %d)\n",
                Song_Db(std::max(std::fabs(r.left[loudest]), std::fabs(r.right[loudest]))), (double)loudest / r.rate,
                r.orderOfFrame[loudest]);
    std::printf("left/right correlation %.3f\n", Song_Correlation(r));
    std::printf("side under mid         %.1f dB\n", Song_SideUnderMid(r));

    std::printf("RMS of each 20 s (dBFS):");
    // Starting values at the opposite ends of the scale, so that the first stretch replaces both;
    // -240 is what Song_Rms gives for silence.
    double low = 0, high = -240;
    // Only full stretches count: a song of 65 s gives three figures and its last 5 s are left out.
    for (long at = 0; at + 20 * r.rate <= frames; at += 20 * r.rate) {
        double db = Song_Rms(r, at, at + 20 * r.rate);
        low = std::min(low, db);
        high = std::max(high, db);
        std::printf(" %.1f", db);
    }
    std::printf("\n  quietest %.1f, loudest %.1f, spread %.1f dB\n", low, high, high - low);

    std::printf("\n| orders | scene | start | loudness | loudest 3 s | side under mid | what plays |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int s = 0; s < SongSectionCount; s++) {
        const SongSection& sec = SongSections[s];
        // Turns the section's inclusive orders into frames with an exclusive end, which the
        // measurements below take as they are.
        auto [from, to] = Song_Orders(r, sec.first, sec.last);
        // The start is split into whole minutes and the remaining seconds, padded to four
        // characters: frame 3969000 at 44100 Hz is 90 s and prints as 1:30.0.
        std::printf("| %d-%d | %s | %d:%04.1f | %.1f LUFS | %.1f LUFS | %.1f dB | %s |\n", sec.first, sec.last, sec.name,
                    (int)(from / r.rate) / 60, std::fmod((double)from / r.rate, 60.0), Song_Integrated(r, from, to),
                    Song_ShortTermMax(r, from, to), Song_SideUnderMid(r, from, to),
                    WhatPlays(file, sec.first, sec.last).c_str());
    }

    std::printf("\nby the setup dialog's rates (16-bit as played):\n");
    for (int rate : {8000, 22050, 44100}) {
        // Each other rate needs its own render, since the mix, its peak and the frame of every row
        // depend on it.
        SongRender at = rate == 44100 ? r : Song_Render(file, rate);
        std::vector<FlashRow> rows = Song_FlashRows(file, at);
        // Larger than any real rise, so the first row measured replaces it. A row too near the
        // start or end to be measured has a rise of 0 and holds the minimum at 0 or below.
        double weakest = 1e9, weakest100 = 1e9;
        int spaced = 0;
        for (const FlashRow& f : rows) {
            weakest = std::min(weakest, f.rise);
            // With another sync row in the 100 ms before, that row's own hit would raise the level
            // compared against, so such rows count only for the 5 ms figure.
            if (!f.afterFlash) weakest100 = std::min(weakest100, f.rise100), spaced++;
        }
        std::printf("  %5d Hz: peak %.2f dBFS, %d samples at full scale; %zu sync rows 0x00/0x01 rise at least %.1f dB "
                    "over the 5 ms before; the %d with no other within 100 ms at least %.1f dB over the 100 ms before\n",
                    rate, Song_Db(at.peak16), at.clipped, rows.size(), weakest, spaced, weakest100);
    }
    return 0;
}
