// make_module OUT.xm
// Writes the demo's song: an XM module (version 0x0104) whose order table,
// pattern lengths, speeds and Zxx sync effects the scenes are timed by, with
// instruments synthesized here. Same program, same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int Channels = 14;
const int SyncChannel = 13;     // Zxx and speed effects only; never a note
const int PatternCount = 50;
const int FxSpeed = 0x0F;
const int FxZ = 35;             // 'Z'

const uint8_t Orders[] = {18, 5, 0, 5, 48, 1, 2, 3, 4, 3, 4, 6, 8, 9, 8, 9, 7, 7, 10, 10, 11,
                          12, 14, 14, 15, 16, 17, 16, 17, 15, 15, 21, 22, 22, 26, 20, 19, 20, 19,
                          23, 24, 25, 28, 29, 30, 29, 31, 29, 30, 29, 31, 49, 49};
const int OrderCount = sizeof Orders;

// The sync effects, by pattern: rows and parameter.
struct ZxxRows { int pattern; uint8_t parameter; std::vector<int> rows; };
const std::vector<ZxxRows> SyncTable = {
    {18, 0xFF, {63}},
    {5, 0x00, {0}}, {5, 0xFF, {32}}, {5, 0xFE, {63}},
    {0, 0x00, {8}}, {0, 0xFE, {32}},
    {48, 0xFE, {63}},
    {1, 0x00, {0, 8, 14, 40, 56}},
    {2, 0x00, {0, 8, 14, 24, 30, 40, 56, 60, 62}},
    {3, 0x00, {8, 14, 24, 30, 40, 56, 60, 62}},
    {4, 0x00, {8, 14, 24, 28, 30, 40, 42, 44, 46, 55, 56, 60, 61, 62, 63}},
    {6, 0xFE, {0}}, {6, 0x00, {8, 14, 24, 30}},
    {21, 0x01, {8, 20, 21, 26, 33, 34, 35, 36, 40, 46, 62}},
    {22, 0x01, {8, 16, 20, 26, 40, 41, 62}},
    {26, 0x01, {8, 16, 20, 26, 40, 46, 52, 58, 62}},
};

struct Cell { uint8_t note, instrument, volume, effect, parameter; };

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;
    Cell& At(int row, int channel) { return cells[row * Channels + channel]; }
};

struct Sample {
    std::string name;
    std::vector<int16_t> data;
    int loopStart = 0, loopLength = 0;  // no loop when the length is 0
    uint8_t volume = 64;
    int8_t relativeNote = 24;           // rendered at 8363 * 4 Hz: C-4 plays it as made
};

const int SynthRate = 8363 * 4;
const uint8_t NoteC4 = 49;

// Deterministic noise for the drums.
uint32_t NoiseState = 0x1234567;
double Noise()
{
    NoiseState = NoiseState * 1664525u + 1013904223u;
    return (double)(NoiseState >> 8) / (double)(1u << 23) - 1.0;
}

int16_t Clip(double v)
{
    if (v > 1.0) v = 1.0;
    if (v < -1.0) v = -1.0;
    return (int16_t)std::lround(v * 32000.0);
}

Sample MakeKick()
{
    Sample s{"kick", {}};
    int n = SynthRate * 35 / 100;
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / SynthRate;
        phase += 2 * M_PI * (50.0 + 130.0 * std::exp(-t * 30.0)) / SynthRate;
        s.data.push_back(Clip(std::sin(phase) * std::exp(-t * 8.0)));
    }
    return s;
}

Sample MakeNoiseHit(const char* name, double seconds, double decay, double tone)
{
    Sample s{name, {}};
    int n = (int)(SynthRate * seconds);
    double low = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / SynthRate;
        double x = Noise();
        low += (x - low) * tone;  // tone 1 keeps it bright, lower darkens it
        s.data.push_back(Clip(low * 0.8 * std::exp(-t * decay)));
    }
    return s;
}

// A looped waveform of period 128 frames: about C-4 when played at C-4.
Sample MakeTone(const char* name, double (*wave)(double), uint8_t volume)
{
    Sample s{name, {}};
    const int period = 128;
    for (int i = 0; i < period * 8; i++) s.data.push_back(Clip(0.7 * wave((double)(i % period) / period)));
    s.loopStart = 0;
    s.loopLength = (int)s.data.size();
    s.volume = volume;
    return s;
}

double Sine(double x) { return std::sin(2 * M_PI * x); }
double Saw(double x) { return 2 * x - 1; }
double Square(double x) { return x < 0.5 ? 0.6 : -0.6; }
double Triangle(double x) { return x < 0.5 ? 4 * x - 1 : 3 - 4 * x; }

std::vector<Sample> MakeInstruments()
{
    return {
        MakeKick(),
        MakeNoiseHit("snare", 0.25, 14.0, 0.6),
        MakeNoiseHit("closed hat", 0.06, 60.0, 1.0),
        MakeNoiseHit("open hat", 0.3, 10.0, 1.0),
        MakeNoiseHit("clap", 0.15, 25.0, 0.5),
        MakeNoiseHit("crash", 1.2, 3.0, 0.9),
        MakeTone("bass", Saw, 48),
        MakeTone("sub", Sine, 56),
        MakeTone("pad", Triangle, 36),
        MakeTone("lead", Square, 40),
        MakeTone("pluck", Saw, 40),
        MakeTone("bell", Sine, 40),
        MakeTone("organ", Square, 32),
        MakeTone("strings", Saw, 30),
        MakeTone("choir", Triangle, 30),
    };
}

enum { InsKick = 1, InsSnare, InsHat, InsOpenHat, InsClap, InsCrash, InsBass };

std::vector<Pattern> MakePatterns()
{
    std::vector<Pattern> patterns(PatternCount);
    for (int p = 0; p < PatternCount; p++) {
        Pattern& pat = patterns[p];
        if (p == 25 || (p >= 28 && p <= 31)) pat.rows = 128;
        pat.cells.assign(pat.rows * Channels, Cell{0, 0, 0, 0, 0});
    }
    for (const ZxxRows& z : SyncTable)
        for (int row : z.rows) {
            Cell& c = patterns[z.pattern].At(row, SyncChannel);
            c.effect = FxZ;
            c.parameter = z.parameter;
        }
    // Speed: 6 from the first row of the song, 3 from order 41 to the end.
    patterns[18].At(0, SyncChannel) = Cell{0, 0, 0, FxSpeed, 6};
    for (int o = 41; o <= 50; o++) patterns[Orders[o]].At(0, SyncChannel) = Cell{0, 0, 0, FxSpeed, 3};

    // A plain beat: kick every half bar and on every flash, hats between, a bass pulse.
    for (int p = 0; p < PatternCount; p++) {
        Pattern& pat = patterns[p];
        int step = pat.rows == 128 ? 2 : 1;  // speed 3 rows are half as long
        for (int row = 0; row < pat.rows; row++) {
            const Cell& sync = pat.At(row, SyncChannel);
            bool flash = sync.effect == FxZ && sync.parameter <= 1;
            int beat = row / step;
            if (flash || (row % step == 0 && beat % 8 == 0)) pat.At(row, 0) = Cell{NoteC4, InsKick, 0, 0, 0};
            if (row % step == 0 && beat % 4 == 2) pat.At(row, 1) = Cell{NoteC4, InsHat, 0, 0, 0};
            if (row % step == 0 && beat % 16 == 8) pat.At(row, 2) = Cell{NoteC4, InsSnare, 0, 0, 0};
            if (row % step == 0 && beat % 4 == 0) pat.At(row, 3) = Cell{NoteC4 - 24, InsBass, 0, 0, 0};
        }
    }
    return patterns;
}

struct Writer {
    std::vector<uint8_t> bytes;
    void U8(int v) { bytes.push_back((uint8_t)v); }
    void U16(int v) { U8(v & 0xFF); U8((v >> 8) & 0xFF); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    void Text(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; i++) U8(i < s.size() ? s[i] : 0);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

void WriteHeader(Writer& w, int instruments)
{
    w.Text("Extended Module: ", 17);
    w.Text("Quillory", 20);
    w.U8(0x1A);
    w.Text("make_module", 20);
    w.U16(0x0104);
    w.U32(276);  // header size from this field on
    w.U16(OrderCount);
    w.U16(0);    // restart position
    w.U16(Channels);
    w.U16(PatternCount);
    w.U16(instruments);
    w.U16(1);    // linear frequency table
    w.U16(6);    // ticks per row
    w.U16(165);  // BPM
    for (int i = 0; i < 256; i++) w.U8(i < OrderCount ? Orders[i] : 0);
}

void WritePattern(Writer& w, Pattern& pat)
{
    Writer packed;
    for (const Cell& c : pat.cells) {
        uint8_t mask = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) |
                       (c.effect ? 8 : 0) | (c.parameter ? 16 : 0);
        packed.U8(mask);
        if (c.note) packed.U8(c.note);
        if (c.instrument) packed.U8(c.instrument);
        if (c.volume) packed.U8(c.volume);
        if (c.effect) packed.U8(c.effect);
        if (c.parameter) packed.U8(c.parameter);
    }
    w.U32(9);
    w.U8(0);
    w.U16(pat.rows);
    w.U16((int)packed.bytes.size());
    w.bytes.insert(w.bytes.end(), packed.bytes.begin(), packed.bytes.end());
}

void WriteInstrument(Writer& w, const Sample& s)
{
    w.U32(263);
    w.Text(s.name, 22);
    w.U8(0);
    w.U16(1);     // one sample
    w.U32(40);    // sample header size
    w.Zeros(96);  // every note plays sample 0
    w.Zeros(48 + 48);  // envelopes unused
    w.Zeros(8);   // point counts, sustain and loop points
    w.U8(0);      // volume envelope off
    w.U8(0);      // panning envelope off
    w.Zeros(4);   // vibrato
    w.U16(0);     // fade-out
    w.Zeros(22);
    // Sample header: lengths in bytes (16-bit data).
    w.U32((uint32_t)s.data.size() * 2);
    w.U32((uint32_t)s.loopStart * 2);
    w.U32((uint32_t)s.loopLength * 2);
    w.U8(s.volume);
    w.U8(0);      // finetune
    w.U8(0x10 | (s.loopLength ? 1 : 0));  // 16-bit, forward loop
    w.U8(128);    // panning
    w.U8((uint8_t)s.relativeNote);
    w.U8(0);
    w.Text(s.name, 22);
    int16_t last = 0;
    for (int16_t v : s.data) {
        w.U16((uint16_t)(int16_t)(v - last));
        last = v;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_module OUT.xm\n");
        return 2;
    }
    std::vector<Sample> instruments = MakeInstruments();
    std::vector<Pattern> patterns = MakePatterns();
    Writer w;
    WriteHeader(w, (int)instruments.size());
    for (Pattern& p : patterns) WritePattern(w, p);
    for (const Sample& s : instruments) WriteInstrument(w, s);

    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(w.bytes.data(), 1, w.bytes.size(), out) != w.bytes.size()) {
        std::fprintf(stderr, "make_module: cannot write %s\n", argv[1]);
        if (out) std::fclose(out);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
