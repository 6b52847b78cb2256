// The song's figures (song_measure.h).
#include "bench/song_measure.h"
#include <libopenmpt/libopenmpt.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>

// Both ends of a range are inclusive, as Song_Orders takes them, and the ranges follow on from
// each other without a gap from order 0 to 52.
const SongSection SongSections[] = {{0, 0, "opening"},     {1, 11, "credits"},   {12, 19, "theme"},
                                    {20, 21, "break"},     {22, 30, "fractals"}, {31, 34, "metaballs"},
                                    {35, 38, "calm"},      {39, 40, "lift"},     {41, 50, "double time"},
                                    {51, 52, "close"}};
const int SongSectionCount = sizeof SongSections / sizeof SongSections[0];

namespace {

// Frames per read. The order and row are asked for once a read, so this sets how finely row starts
// are placed: 16 frames are about 0.36 ms at 44100 Hz.
const int Chunk = 16;

// A second-order filter with its coefficients already divided by a0. z1 and z2 carry the past from
// sample to sample, so each channel needs its own copy and samples must come in order.
struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double Step(double x)
    {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages of BS.1770 at any rate (the standard's
// analogue prototypes, bilinear transform).
std::pair<Biquad, Biquad> KWeighting(int rate)
{
    // The tangent prewarps the corner frequency, so that it stays in place after the bilinear
    // transform whatever the rate.
    double K = std::tan(M_PI * 1681.974450955533 / rate), Q = 0.7071752369554196;
    double Vh = std::pow(10.0, 3.999843853973347 / 20), Vb = std::pow(Vh, 0.4996667741545416);
    double a0 = 1 + K / Q + K * K;
    Biquad shelf{(Vh + Vb * K / Q + K * K) / a0, 2 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
                 2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0};
    K = std::tan(M_PI * 38.13547087602444 / rate);
    Q = 0.5003270373238773;
    a0 = 1 + K / Q + K * K;
    // The numerator stays 1, -2, 1, not divided by a0, as in the standard's own coefficients.
    Biquad high{1, -2, 1, 2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0};
    return {shelf, high};
}

// Mean square of the K-weighted channels summed, per 100 ms step.
std::vector<double> WeightedSteps(const SongRender& r, long from, long to)
{
    // Fresh filters for each channel, so a measurement starts from silence at `from` and nothing
    // before it leaks in.
    auto [shelfL, highL] = KWeighting(r.rate);
    auto [shelfR, highR] = KWeighting(r.rate);
    long step = r.rate / 10;
    std::vector<double> out;
    double sum = 0;
    for (long i = from; i < to; i++) {
        double l = highL.Step(shelfL.Step(r.left[i])), rr = highR.Step(shelfR.Step(r.right[i]));
        sum += l * l + rr * rr;
        // A step is 4410 frames at 44100 Hz. Frames left over after the last full step are
        // dropped.
        if ((i - from + 1) % step == 0) {
            out.push_back(sum / step);
            sum = 0;
        }
    }
    return out;
}

// The floor keeps the logarithm finite: a silent block comes out near -300 LUFS, far below the
// gates.
double Lufs(double meanSquare) { return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-30)); }

// Loudness of blocks of `steps` 100 ms steps, one a step.
std::vector<double> Blocks(const std::vector<double>& steps, int length)
{
    std::vector<double> out;
    // Blocks overlap, each starting one step after the last: 10 steps with a length of 4 give 7
    // blocks. Fewer steps than the length give none.
    for (size_t i = 0; i + length <= steps.size(); i++) {
        double sum = 0;
        for (int k = 0; k < length; k++) sum += steps[i + k];
        out.push_back(sum / length);
    }
    return out;
}

// A negative `to` stands for the end of the song, and a larger one is cut to it.
long End(const SongRender& r, long to) { return to < 0 ? (long)r.left.size() : std::min(to, (long)r.left.size()); }

}  // namespace

// The floor turns silence into -240 dB instead of minus infinity.
double Song_Db(double x) { return 20 * std::log10(std::max(x, 1e-12)); }

SongRender Song_Render(const std::vector<char>& file, int rate)
{
    SongRender r;
    r.rate = rate;
    // Reading moves a module's position on, so the float and the 16-bit passes each need their
    // own, read in step.
    openmpt::module mod(file), mod16(file);
    mod.set_repeat_count(0);
    mod16.set_repeat_count(0);
    std::vector<float> stereo(2 * Chunk);
    std::vector<int16_t> stereo16(2 * Chunk);
    int lastOrder = -1, lastRow = -1;
    for (;;) {
        size_t got = mod.read_interleaved_stereo(rate, Chunk, stereo.data());
        size_t got16 = mod16.read_interleaved_stereo(rate, Chunk, stereo16.data());
        if (got == 0) break;
        int order = mod.get_current_order(), row = mod.get_current_row();
        // The size before this chunk is appended is the chunk's first frame. emplace keeps an
        // existing entry, so a row that is played again keeps its first start.
        if (order != lastOrder || row != lastRow) r.rowStart.emplace(std::make_pair(order, row), (long)r.left.size());
        lastOrder = order;
        lastRow = row;
        for (size_t i = 0; i < got; i++) {
            r.left.push_back(stereo[2 * i]);
            r.right.push_back(stereo[2 * i + 1]);
            r.orderOfFrame.push_back(order);
        }
        for (size_t i = 0; i < 2 * got16; i++) {
            int v = stereo16[i];
            // Counts single samples, not frames: a frame clipped in both channels adds two.
            r.clipped += v == 32767 || v == -32768;
            r.peak16 = std::max(r.peak16, std::abs(v) / 32768.0);
        }
    }
    return r;
}

double Song_Integrated(const SongRender& r, long from, long to)
{
    std::vector<double> blocks = Blocks(WeightedSteps(r, from, End(r, to)), 4);
    // Averages the energies of the blocks above the threshold, not their decibels, and gives 0
    // when none passes.
    auto gated = [&](double threshold) {
        double sum = 0;
        int n = 0;
        for (double b : blocks)
            if (Lufs(b) > threshold) sum += b, n++;
        return n ? sum / n : 0.0;
    };
    // The relative gate lies 10 LU under the loudness of what passed -70. With that at -14 LUFS,
    // blocks must exceed -24; with it at -65, the absolute gate of -70 still holds.
    double relative = Lufs(gated(-70)) - 10;
    return gated(-70) > 0 ? Lufs(gated(std::max(relative, -70.0))) : -70;
}

double Song_Range(const SongRender& r)
{
    std::vector<double> blocks = Blocks(WeightedSteps(r, 0, (long)r.left.size()), 30), kept;
    double sum = 0;
    int n = 0;
    for (double b : blocks)
        if (Lufs(b) > -70) sum += b, n++;
    if (!n) return 0;
    // The gate here is 20 LU under the mean. The loudest block is never below the mean, so `kept`
    // has at least one entry for the percentiles.
    double threshold = Lufs(sum / n) - 20;
    for (double b : blocks)
        if (Lufs(b) > threshold) kept.push_back(Lufs(b));
    std::sort(kept.begin(), kept.end());
    // Takes the nearest entry without interpolating: of 101 sorted values, 0.10 picks index 10 and
    // 0.95 picks index 95.
    auto at = [&](double q) { return kept[(size_t)std::lround(q * (kept.size() - 1))]; };
    return at(0.95) - at(0.10);
}

double Song_ShortTermMax(const SongRender& r, long from, long to)
{
    // Also the result when the span is shorter than 3 s and yields no block.
    double top = -70;
    for (double b : Blocks(WeightedSteps(r, from, End(r, to)), 30)) top = std::max(top, Lufs(b));
    return top;
}

double Song_TruePeak(const SongRender& r)
{
    // A windowed-sinc interpolator: 4 phases of 32 taps.
    const int Phases = 4, Taps = 32;
    double kernel[Phases][Taps];
    for (int p = 0; p < Phases; p++)
        for (int k = 0; k < Taps; k++) {
            // Phase p stands p/4 of a sample after tap 15. The raised-cosine window falls to zero
            // 16 samples away.
            double x = (k - Taps / 2 + 1) - (double)p / Phases;  // distance to the input sample, in samples
            double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
            double window = 0.5 + 0.5 * std::cos(M_PI * x / (Taps / 2));
            kernel[p][k] = sinc * window;
        }
    double peak = 0;
    for (const std::vector<float>* ch : {&r.left, &r.right}) {
        const std::vector<float>& v = *ch;
        for (size_t i = Taps; i < v.size(); i++) {
            peak = std::max(peak, (double)std::fabs(v[i]));
            // Phase 0 would only give back an input sample, which the line above covers. With i as
            // the newest tap, the others estimate the signal at i - 16 + p/4.
            for (int p = 1; p < Phases; p++) {
                double y = 0;
                for (int k = 0; k < Taps; k++) y += kernel[p][k] * v[i - Taps + 1 + k + 0];
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return Song_Db(peak);
}

double Song_Correlation(const SongRender& r, long from, long to)
{
    double lr = 0, ll = 0, rr = 0;
    for (long i = from; i < End(r, to); i++) {
        lr += (double)r.left[i] * r.right[i];
        ll += (double)r.left[i] * r.left[i];
        rr += (double)r.right[i] * r.right[i];
    }
    // Lies between -1 and 1; a silent channel would divide by zero, so it gives 0.
    return ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0;
}

double Song_SideUnderMid(const SongRender& r, long from, long to)
{
    double mid = 0, side = 0;
    for (long i = from; i < End(r, to); i++) {
        double m = 0.5 * (r.left[i] + r.right[i]), s = 0.5 * (r.left[i] - r.right[i]);
        mid += m * m;
        side += s * s;
    }
    // Sound in one channel only makes mid and side equal, 0 dB. Identical channels have no side,
    // and the floor keeps the figure finite.
    return 10 * std::log10(std::max(mid, 1e-30) / std::max(side, 1e-30));
}

double Song_Rms(const SongRender& r, long from, long to)
{
    double sum = 0;
    to = End(r, to);
    for (long i = from; i < to; i++) sum += (double)r.left[i] * r.left[i] + (double)r.right[i] * r.right[i];
    // The mean runs over the samples of both channels, hence the 2. An empty span gives the same
    // -240 as silence.
    return to > from ? Song_Db(std::sqrt(sum / (2.0 * (to - from)))) : -240;
}

std::pair<long, long> Song_Orders(const SongRender& r, int first, int last)
{
    long from = -1, to = -1;
    for (size_t i = 0; i < r.orderOfFrame.size(); i++) {
        bool in = r.orderOfFrame[i] >= first && r.orderOfFrame[i] <= last;
        if (in && from < 0) from = (long)i;
        if (!in && from >= 0) break;  // the first time through only
        if (in) to = (long)i + 1;
    }
    return {from, to};
}

std::vector<SyncRow> Song_SyncRows(const std::vector<char>& file)
{
    openmpt::module song(file);
    std::vector<SyncRow> out;
    // Walks the order list, not the playback, so a pattern used by two orders gives its rows for
    // both, including rows a jump would skip.
    for (int o = 0; o < song.get_num_orders(); o++) {
        int p = song.get_order_pattern(o);
        for (int row = 0; row < song.get_pattern_num_rows(p); row++)
            for (int c = 0; c < song.get_num_channels(); c++) {
                if (song.format_pattern_row_channel_command(p, row, c, openmpt::module::command_effect) != "Z") continue;
                int parameter = song.get_pattern_row_channel_command(p, row, c, openmpt::module::command_parameter);
                if (parameter <= 1) out.push_back({o, row, parameter});
            }
    }
    return out;
}

std::vector<FlashRow> Song_FlashRows(const std::vector<char>& file, const SongRender& r)
{
    // 5 ms and 100 ms in frames: 220 and 4410 at 44100 Hz, 40 and 800 at 8000 Hz.
    const long w = r.rate / 200, before = r.rate / 10;
    std::vector<FlashRow> out;
    for (const SyncRow& s : Song_SyncRows(file)) {
        // Rows that the render never reached have no start to measure from.
        if (!r.rowStart.count({s.order, s.row})) continue;
        long at = r.rowStart.at({s.order, s.row});
        FlashRow f{s.order, s.row, s.parameter, at, 0, 0, !out.empty() && at - out.back().frame < before};
        // Without a full 100 ms before the row and 15 ms after it, both rises stay 0.
        if (at >= before && at + 3 * w <= (long)r.left.size()) {
            double hit = -240;
            // The loudest of three windows is taken because a sound may need some milliseconds to
            // build up. A hit of -10 dB after 5 ms at -16 and 100 ms at -19 gives rises of 6 and
            // 9.
            for (int k = 0; k < 3; k++) hit = std::max(hit, Song_Rms(r, at + k * w, at + (k + 1) * w));
            f.rise = hit - Song_Rms(r, at - w, at);
            f.rise100 = hit - Song_Rms(r, at - before, at);
        }
        out.push_back(f);
    }
    return out;
}
