// sound_check FILE.xm
// Renders one pass of the song at 44100 Hz with libopenmpt and checks how it
// sounds by numbers: peak level, loudness of each section, the longest
// silence, how near a drum onset every 0x00/0x01 sync row falls and how far
// the whole mix rises there, and that xmp plays it for the same length; then
// the loudness, true peak, stereo image and arc of the whole, and at each
// rate the setup dialog offers no clipping and every sync row standing out.
// Exits 1 when a check fails.
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>
#include "bench/song_measure.h"

namespace {

const int Rate = 44100;
const int Chunk = 16;  // frames per read: row starts are placed within 0.4 ms

double Db(double x) { return 20 * std::log10(std::max(x, 1e-12)); }

struct Render {
    std::vector<float> mono;                    // |left| + |right| halves: for loudness
    double peak = 0;
    std::vector<int> orderOfChunk;              // order being played, per chunk
    std::map<std::pair<int, int>, long> rowStart;  // (order, row) -> first frame, first pass
};

// One pass of the song; with `drumsOnly` only the kick, snare, clap and rim sound.
Render Play(const std::vector<char>& file, bool drumsOnly)
{
    openmpt::module_ext mod(file);
    mod.set_repeat_count(0);
    if (drumsOnly) {
        auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
        std::vector<std::string> names = mod.get_instrument_names();
        for (size_t i = 0; i < names.size(); i++) {
            bool drum = names[i] == "kick" || names[i] == "snare" || names[i] == "clap" || names[i] == "rim";
            interactive->set_instrument_mute_status((int)i, !drum);
        }
    }
    Render r;
    std::vector<float> stereo(2 * Chunk);
    long frame = 0;
    int lastOrder = -1, lastRow = -1;
    for (;;) {
        size_t got = mod.read_interleaved_stereo(Rate, Chunk, stereo.data());
        if (got == 0) break;
        int order = mod.get_current_order(), row = mod.get_current_row();
        if (order != lastOrder || row != lastRow) r.rowStart.emplace(std::make_pair(order, row), frame);
        lastOrder = order;
        lastRow = row;
        for (size_t i = 0; i < got; i++) {
            r.peak = std::max({r.peak, (double)std::fabs(stereo[2 * i]), (double)std::fabs(stereo[2 * i + 1])});
            r.mono.push_back(0.5f * (stereo[2 * i] + stereo[2 * i + 1]));
        }
        r.orderOfChunk.push_back(order);
        frame += (long)got;
    }
    return r;
}

double Rms(const std::vector<float>& v, long from, long to)
{
    double sum = 0;
    for (long i = from; i < to; i++) sum += (double)v[i] * v[i];
    return to > from ? std::sqrt(sum / (to - from)) : 0;
}

// Frames where a drum starts. The second difference keeps the attacks (clicks
// and noise) and drops the low body of a kick still ringing from the hit
// before; an onset is a 1 ms level far above the few milliseconds before it.
std::vector<long> Onsets(const std::vector<float>& v)
{
    const int hop = 44;
    std::vector<float> edge(v.size(), 0.0f);
    for (size_t i = 2; i < v.size(); i++) edge[i] = v[i] - 2 * v[i - 1] + v[i - 2];
    std::vector<double> level;
    for (long i = 0; i + hop <= (long)edge.size(); i += hop) level.push_back(Rms(edge, i, i + hop));
    std::vector<long> out;
    for (size_t h = 6; h < level.size(); h++) {
        double before = (level[h - 6] + level[h - 5] + level[h - 4] + level[h - 3]) / 4;
        if (level[h] > 0.002 && level[h] > 2.5 * before) {
            out.push_back((long)h * hop);
            h += 20;  // one onset per hit
        }
    }
    return out;
}

// How far the mix rises at a row start, in dB: the loudest 5 ms window of
// the first 15 ms against the 5 ms just before. A hit that only tops the
// tail of the row before by a few dB is lost in the music.
const double MinRise = 10;
double MixRise(const std::vector<float>& v, long at)
{
    const long w = Rate / 200;
    if (at < w || at + 3 * w > (long)v.size()) return 0;
    double hit = 0;
    for (int k = 0; k < 3; k++) hit = std::max(hit, Rms(v, at + k * w, at + (k + 1) * w));
    return Db(hit) - Db(Rms(v, at - w, at));
}

// Seconds of sound xmp renders for the file, or -1 without xmp.
double XmpSeconds(const char* path)
{
    std::string wav = std::string("/tmp/sound_check_") + std::to_string((long)getpid()) + ".wav";
    std::string command = std::string("xmp -q -d wav -o '") + wav + "' --nocmd '" + path + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(wav.c_str());
    if (bytes.size() < 44) return -1;
    return (double)(bytes.size() - 44) / 4 / Rate;  // 16-bit stereo at 44100 Hz
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_check FILE.xm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    Render mix = Play(file, false);
    Render drums = Play(file, true);
    bool ok = true;
    auto check = [&](bool pass, const char* what) {
        std::printf("  %s %s\n", pass ? "ok  " : "FAIL", what);
        ok &= pass;
    };

    double seconds = (double)mix.mono.size() / Rate;
    std::printf("length %.2f s, peak %.2f dBFS\n", seconds, Db(mix.peak));
    check(Db(mix.peak) < -0.3, "peak below -0.3 dBFS");

    // Loudness per section of the arrangement, from order 1 on.
    bool loudnessOk = true;
    for (int k = 0; k < SongSectionCount; k++) {
        const SongSection& s = SongSections[k];
        long from = -1, to = -1;
        for (size_t c = 0; c < mix.orderOfChunk.size(); c++)
            if (mix.orderOfChunk[c] >= s.first && mix.orderOfChunk[c] <= s.last) {
                if (from < 0) from = (long)c * Chunk;
                to = (long)(c + 1) * Chunk;
            }
        double db = Db(Rms(mix.mono, from, std::min(to, (long)mix.mono.size())));
        bool pass = s.first == 0 || (db >= -24 && db <= -9);
        loudnessOk &= pass;
        std::printf("  orders %2d-%2d %-12s RMS %6.1f dBFS%s\n", s.first, s.last, s.name, db, pass ? "" : "  <-");
    }
    check(loudnessOk, "every section from order 1 on between -24 and -9 dBFS RMS");

    // Silence: 10 ms windows under -60 dBFS, before the close (order 51).
    long closeFrame = mix.rowStart.count({51, 0}) ? mix.rowStart[{51, 0}] : (long)mix.mono.size();
    long run = 0, longest = 0;
    for (long i = 0; i + 441 <= closeFrame; i += 441) {
        run = Db(Rms(mix.mono, i, i + 441)) < -60 ? run + 441 : 0;
        longest = std::max(longest, run);
    }
    std::printf("longest silence before the close: %.2f s\n", (double)longest / Rate);
    check(longest <= Rate * 3 / 2, "no silence longer than 1.5 s");

    // Every 0x00/0x01 sync row against the nearest drum onset, and how far
    // the whole mix rises there.
    std::vector<long> onsets = Onsets(drums.mono);
    double worst = 0, weakest = 1e9;
    int rows = 0, late = 0, faint = 0;
    for (const SyncRow& sync : Song_SyncRows(file)) {
        const int o = sync.order, row = sync.row, parameter = sync.parameter;
        if (!mix.rowStart.count({o, row})) continue;
        long at = mix.rowStart[{o, row}];
        auto next = std::lower_bound(onsets.begin(), onsets.end(), at);
        double best = 1e9;
        if (next != onsets.end()) best = std::min(best, (double)(*next - at));
        if (next != onsets.begin()) best = std::min(best, (double)(at - *(next - 1)));
        double ms = best * 1000.0 / Rate;
        worst = std::max(worst, ms);
        rows++;
        if (ms > 15) {
            late++;
            std::printf("  order %d row %d (Z%02X): nearest drum onset %.1f ms away\n", o, row, parameter, ms);
        }
        double rise = MixRise(mix.mono, at);
        weakest = std::min(weakest, rise);
        if (rise < MinRise) {
            faint++;
            std::printf("  order %d row %d (Z%02X): the mix rises only %.1f dB\n", o, row, parameter, rise);
        }
    }
    std::printf("sync rows 0x00/0x01: %d, drum onsets found: %zu, farthest %.1f ms\n", rows, onsets.size(), worst);
    check(late == 0 && rows > 0, "a drum onset within 15 ms of every 0x00/0x01 row");
    std::printf("sync rows 0x00/0x01: the mix rises at least %.1f dB\n", weakest);
    check(faint == 0 && rows > 0, "the mix rises at least 10 dB on every 0x00/0x01 row");

    // The whole as a listener hears it: 44100 Hz stereo.
    SongRender whole = Song_Render(file, Rate);
    double lufs = Song_Integrated(whole), range = Song_Range(whole), truePeak = Song_TruePeak(whole);
    double correlation = Song_Correlation(whole), side = Song_SideUnderMid(whole);
    double quietest = 0, loudest = -240;
    for (long at = 0; at + 20 * Rate <= (long)whole.left.size(); at += 20 * Rate) {
        double db = Song_Rms(whole, at, at + 20 * Rate);
        quietest = std::min(quietest, db);
        loudest = std::max(loudest, db);
    }
    std::printf("integrated %.1f LUFS, range %.1f LU, true peak %.1f dBTP, correlation %.3f, side %.1f dB under mid, "
                "20 s RMS from %.1f to %.1f dBFS\n", lufs, range, truePeak, correlation, side, quietest, loudest);
    check(std::fabs(lufs + 16) <= 1, "integrated loudness -16 +-1 LUFS");
    check(truePeak <= -1, "true peak at most -1 dBTP");
    check(range >= 5, "loudness range at least 5 LU");
    check(correlation >= 0.5 && correlation <= 0.9 && side >= 6 && side <= 16,
          "left/right correlation 0.5 to 0.9, side 6 to 16 dB under mid");
    check(loudest - quietest >= 6, "at least 6 dB between the quietest and the loudest 20 s");

    // At each rate the setup dialog offers: the 16-bit sound never at full
    // scale, and every 0x00/0x01 row standing out of the music before it.
    for (int rate : {8000, 22050, 44100}) {
        SongRender r = rate == Rate ? whole : Song_Render(file, rate);
        double over5 = 1e9, over100 = 1e9;
        int count = 0;
        for (const FlashRow& f : Song_FlashRows(file, r)) {
            count++;
            over5 = std::min(over5, f.rise);
            if (!f.afterFlash) over100 = std::min(over100, f.rise100);
            if (f.rise < MinRise || (!f.afterFlash && f.rise100 < 6))
                std::printf("  %d Hz, order %d row %d (Z%02X): %.1f dB over the 5 ms before, %.1f over the 100 ms\n",
                            rate, f.order, f.row, f.parameter, f.rise, f.rise100);
        }
        std::printf("%5d Hz: peak %.2f dBFS, %d samples at full scale; %d sync rows, at least %.1f dB over the 5 ms "
                    "before, %.1f over the 100 ms before (those with no other within it)\n",
                    rate, Song_Db(r.peak16), r.clipped, count, over5, over100);
        check(r.clipped == 0, "no sample at full scale");
        check(count == rows && over5 >= MinRise && over100 >= 6,
              "every 0x00/0x01 row 10 dB over the 5 ms before, 6 dB over the 100 ms before");
    }

    double xmp = XmpSeconds(argv[1]);
    if (xmp < 0) {
        std::printf("xmp: not available\n");
    } else {
        std::printf("xmp plays %.2f s (libopenmpt %.2f s, %+.2f%%)\n", xmp, seconds, (xmp / seconds - 1) * 100);
        check(std::fabs(xmp / seconds - 1) <= 0.01, "xmp length within 1%");
    }
    return ok ? 0 : 1;
}
