// make_module OUT.xm
// Writes the demo's song: an XM module (version 0x0104) whose order table,
// pattern lengths, speeds and Zxx sync effects the scenes are timed by. The
// instruments are synthesized and the arrangement composed here, in A minor
// at 165 BPM, with its stereo image, echoes and the level of each pattern
// (docs/song.md). Same program, same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int Channels = 14;
const int SyncChannel = 13;  // Zxx and speed effects only; never a note
const int PatternCount = 50;
const int FxSpeed = 0x0F;
const int FxPanning = 0x08;
const int FxPanningSlide = 0x19;       // 'P'
const int FxVolumeSlide = 0x0A;
const int FxGlobalVolume = 0x10;       // 'G'
const int FxGlobalVolumeSlide = 0x11;  // 'H'
const int FxZ = 35;          // 'Z'
const uint8_t KeyOff = 97;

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

// ---------------------------------------------------------------- instruments

const int SynthRate = 8363 * 4;  // with relative note +24, C-4 plays a sample as made
const int Period = 128;          // frames per cycle of the pitched samples: C-4 is 261.3 Hz
const double Pitch = (double)SynthRate / Period;

struct Envelope { std::vector<std::pair<int, int>> points; int sustain = -1; };

struct Instrument {
    std::string name;
    std::vector<int16_t> data;
    int loopStart = 0, loopLength = 0;  // no loop when the length is 0
    uint8_t volume = 64, panning = 128;
    Envelope envelope;                  // volume envelope, off when empty
    int fadeout = 0;
    int vibratoDepth = 0, vibratoRate = 0, vibratoSweep = 0;
};

uint32_t NoiseState = 0x1234567;
double Noise()
{
    NoiseState = NoiseState * 1664525u + 1013904223u;
    return (double)(NoiseState >> 8) / (double)(1u << 23) - 1.0;
}

// Scales to the given peak and stores as 16-bit.
std::vector<int16_t> Store(const std::vector<double>& v, double peak)
{
    double top = 1e-9;
    for (double x : v) top = std::fmax(top, std::fabs(x));
    std::vector<int16_t> out;
    for (double x : v) out.push_back((int16_t)std::lround(x / top * peak * 32767.0));
    return out;
}

std::vector<double> Kick()
{
    std::vector<double> v;
    double phase = 0;
    for (int i = 0; i < SynthRate * 4 / 10; i++) {
        double t = (double)i / SynthRate;
        phase += 2 * M_PI * (48.0 + 110.0 * std::exp(-t * 28.0)) / SynthRate;
        double click = std::exp(-t * 250.0) * Noise() * 0.7;
        v.push_back(std::tanh(1.6 * std::sin(phase) * std::exp(-t * 6.5)) + click);
    }
    return v;
}

std::vector<double> Snare()
{
    std::vector<double> v;
    double last = 0;
    for (int i = 0; i < SynthRate * 3 / 10; i++) {
        double t = (double)i / SynthRate;
        double n = Noise(), bright = n - last;  // a first difference lifts the highs
        last = n;
        v.push_back(0.55 * std::sin(2 * M_PI * 185.0 * t) * std::exp(-t * 30.0) +
                    (0.5 * bright + 0.4 * n) * std::exp(-t * 16.0));
    }
    return v;
}

std::vector<double> Hat(double seconds, double decay)
{
    std::vector<double> v;
    double last = 0;
    for (int i = 0; i < (int)(SynthRate * seconds); i++) {
        double t = (double)i / SynthRate;
        double n = Noise();
        double metal = 0;
        for (double f : {317.0, 421.0, 553.0, 613.0, 797.0, 877.0}) metal += std::sin(2 * M_PI * f * 6 * t) > 0 ? 1 : -1;
        double x = 0.7 * (n - last) + 0.05 * metal;
        last = n;
        v.push_back(x * std::exp(-t * decay) * std::fmin(1.0, t * 2000));
    }
    return v;
}

std::vector<double> Clap()
{
    std::vector<double> v;
    double low = 0;
    for (int i = 0; i < SynthRate / 4; i++) {
        double t = (double)i / SynthRate;
        double n = Noise();
        low += (n - low) * 0.35;
        double band = n - low;
        double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) * 300.0) : 0.0;
        v.push_back(band * (bursts + std::exp(-(t - 0.02) * 22.0) * (t >= 0.02)));
    }
    return v;
}

std::vector<double> Crash()
{
    std::vector<double> v;
    double last = 0;
    for (int i = 0; i < SynthRate * 3 / 2; i++) {
        double t = (double)i / SynthRate;
        double n = Noise();
        v.push_back((n - 0.6 * last) * std::exp(-t * 2.6));
        last = n;
    }
    return v;
}

std::vector<double> Rim()
{
    std::vector<double> v;
    for (int i = 0; i < SynthRate / 16; i++) {
        double t = (double)i / SynthRate;
        v.push_back((std::sin(2 * M_PI * 1700.0 * t) + 0.6 * std::sin(2 * M_PI * 820.0 * t) + 0.3 * Noise()) *
                    std::exp(-t * 90.0));
    }
    return v;
}

// Band-limited saw of `harmonics` partials at `cycles` per `length` frames.
double Saw(int i, int length, int cycles, int harmonics)
{
    double x = 0;
    for (int k = 1; k <= harmonics; k++) x += std::sin(2 * M_PI * k * cycles * (double)i / length) / k;
    return x;
}

// A loop of whole cycles, so it repeats without a click.
Instrument Made(const char* name, const std::vector<double>& v, double peak)
{
    Instrument in;
    in.name = name;
    in.data = Store(v, peak);
    return in;
}

Instrument Looped(const char* name, std::vector<double> v, double peak)
{
    Instrument in = Made(name, v, peak);
    in.loopLength = (int)in.data.size();
    return in;
}

Instrument Pad(const char* name, int harmonics, double peak)
{
    const int length = Period * 128;
    std::vector<double> v;
    for (int i = 0; i < length; i++)
        v.push_back(Saw(i, length, 128, harmonics) + Saw(i, length, 129, harmonics) +
                    Saw(i, length, 127, harmonics) + 0.5 * Saw(i, length, 256, harmonics / 2));
    return Looped(name, v, peak);
}

Instrument Bass()
{
    std::vector<double> v;
    for (int i = 0; i < Period * 2; i++) v.push_back(Saw(i, Period * 2, 2, 20) + 0.8 * std::sin(2 * M_PI * i / Period));
    return Looped("bass", v, 0.9);
}

Instrument Sub()
{
    std::vector<double> v;
    for (int i = 0; i < Period; i++) v.push_back(std::sin(2 * M_PI * i / Period) + 0.15 * std::sin(4 * M_PI * i / Period));
    return Looped("sub", v, 0.9);
}

Instrument Lead()
{
    std::vector<double> v;
    const int length = Period * 64;
    for (int i = 0; i < length; i++) {
        double pulse = 0;
        for (int k = 1; k <= 16; k++)  // 30% pulse
            pulse += std::sin(M_PI * k * 0.3) / k * std::cos(2 * M_PI * k * 64 * (double)i / length);
        v.push_back(pulse + 0.6 * Saw(i, length, 65, 10));
    }
    return Looped("lead", v, 0.95);
}

// Plucked string (Karplus-Strong) with an exact period of 128 frames.
std::vector<double> Pluck()
{
    std::vector<double> line(Period), v;
    for (double& x : line) x = Noise();
    for (int i = 0; i < SynthRate * 7 / 10; i++) {
        double x = line[i % Period];
        line[i % Period] = 0.497 * (x + line[(i + 1) % Period]);
        v.push_back(x);
    }
    return v;
}

std::vector<double> Bell()
{
    std::vector<double> v;
    for (int i = 0; i < SynthRate * 16 / 10; i++) {
        double t = (double)i / SynthRate;
        double index = 2.5 * std::exp(-t * 3.0);
        double mod = std::sin(2 * M_PI * Pitch * 3.5 * t) * index;
        v.push_back(std::sin(2 * M_PI * Pitch * t + mod) * std::exp(-t * 2.2) * std::fmin(1.0, t * 800));
    }
    return v;
}

// Noise that brightens and swells over 2.9 s: the lead-in to a break.
std::vector<double> Riser()
{
    std::vector<double> v;
    double low = 0;
    int n = SynthRate * 29 / 10;
    for (int i = 0; i < n; i++) {
        double f = (double)i / n;
        low += (Noise() - low) * (0.02 + 0.5 * f * f);
        v.push_back(low * (0.15 + 0.85 * f) * (1 - std::exp(-(n - i) / 300.0)));
    }
    return v;
}

enum {
    Kick1 = 1, Snare1, HatClosed, HatOpen, Clap1, Crash1, Rim1,
    BassSaw, BassSub, PadWarm, PadStrings, Lead1, Pluck1, Bell1, Riser1,
};

std::vector<Instrument> MakeInstruments()
{
    auto oneShot = [](const char* name, std::vector<double> v, double peak, uint8_t pan) {
        Instrument in = Made(name, v, peak);
        in.panning = pan;
        return in;
    };
    std::vector<Instrument> list = {
        oneShot("kick", Kick(), 0.95, 128),
        oneShot("snare", Snare(), 0.9, 128),
        oneShot("closed hat", Hat(0.07, 55.0), 0.8, 220),
        oneShot("open hat", Hat(0.5, 7.0), 0.7, 40),
        oneShot("clap", Clap(), 0.9, 128),
        oneShot("crash", Crash(), 0.7, 40),
        oneShot("rim", Rim(), 0.7, 40),
        Bass(),
        Sub(),
        Pad("warm pad", 10, 0.9),
        Pad("strings", 6, 0.9),
        Lead(),
        oneShot("pluck", Pluck(), 0.95, 56),
        oneShot("bell", Bell(), 0.9, 204),
        oneShot("riser", Riser(), 0.6, 128),
    };
    Instrument& bass = list[BassSaw - 1];
    bass.envelope = {{{0, 64}, {8, 44}, {40, 32}}, 2};
    bass.fadeout = 0x800;
    list[BassSub - 1].envelope = {{{0, 64}, {30, 56}}, 1};
    list[BassSub - 1].fadeout = 0x400;
    for (int pad : {PadWarm, PadStrings}) {
        list[pad - 1].envelope = {{{0, 0}, {24, 64}, {60, 52}}, 2};
        list[pad - 1].fadeout = 0x180;
    }
    list[PadStrings - 1].envelope = {{{0, 0}, {48, 64}}, 1};
    list[PadWarm - 1].panning = 112;
    list[PadStrings - 1].panning = 144;
    Instrument& lead = list[Lead1 - 1];
    lead.envelope = {{{0, 64}, {6, 50}, {80, 40}}, 2};
    lead.fadeout = 0x600;
    lead.vibratoDepth = 3;
    lead.vibratoRate = 10;
    lead.vibratoSweep = 48;
    lead.panning = 176;
    return list;
}

// ---------------------------------------------------------------- patterns

struct Cell { uint8_t note, instrument, volume, effect, parameter; };

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;
    Cell& At(int row, int channel) { return cells[row * Channels + channel]; }
};

std::vector<Pattern> Patterns(PatternCount);

// Channels of the arrangement.
enum { ChKick, ChSnare, ChHat, ChPerc, ChBass, ChPad1, ChPad2, ChPad3, ChLead, ChArp, ChBell, ChSub, ChFx };

// XM note number of a name such as "A4" or "C#5".
int Note(const std::string& name)
{
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int semi = semis[name[0] - 'A'];
    size_t at = 1;
    if (at < name.size() && name[at] == '#') semi++, at++;
    return std::atoi(name.c_str() + at) * 12 + semi + 1;
}

void Put(int p, int row, int ch, int note, int instrument, int volume = -1)
{
    Cell& c = Patterns[p].At(row, ch);
    c.note = (uint8_t)note;
    c.instrument = (uint8_t)instrument;
    c.volume = volume < 0 ? 0 : (uint8_t)(0x10 + std::min(volume, 64));
}

// Hits on a grid: one character a step, 'x' full, 'o' soft, anything else none.
void Hits(int p, int firstRow, int rowsPerStep, int ch, int instrument, const char* steps, int volume)
{
    for (int i = 0; steps[i]; i++) {
        int row = firstRow + i * rowsPerStep;
        if (row >= Patterns[p].rows) break;
        if (steps[i] == 'x') Put(p, row, ch, Note("C4"), instrument, volume);
        if (steps[i] == 'o') Put(p, row, ch, Note("C4"), instrument, volume * 5 / 8);
    }
}

// A line of notes such as "E5:4 -:2 C5:2": name and length in sixteenths;
// "-" is a rest (key-off), "~" holds the note before.
void Line(int p, int firstRow, int rowsPer16th, int ch, int instrument, const char* text, int volume)
{
    int row = firstRow;
    const char* s = text;
    while (*s) {
        while (*s == ' ') s++;
        if (!*s) break;
        std::string token;
        while (*s && *s != ' ') token += *s++;
        size_t colon = token.find(':');
        std::string name = token.substr(0, colon);
        int length = colon == std::string::npos ? 1 : std::atoi(token.c_str() + colon + 1);
        if (row < Patterns[p].rows) {
            if (name == "-") Patterns[p].At(row, ch).note = KeyOff;
            else if (name != "~") Put(p, row, ch, Note(name), instrument, volume);
        }
        row += length * rowsPer16th;
    }
}

struct Chord { int root; int tones[3]; };
const Chord Am{9, {9, 0, 4}}, F{5, {5, 9, 0}}, C{0, {0, 4, 7}}, G{7, {7, 11, 2}}, Em{4, {4, 7, 11}},
    Dm{2, {2, 5, 9}};

// The note of a pitch class within [low, low + 12).
int InRange(int semitone, int low)
{
    int n = low;
    while ((n - 1) % 12 != semitone) n++;
    return n;
}

// A chord held on the three pad channels from `row`.
void Pads(int p, int row, const Chord& chord, int instrument, int volume)
{
    for (int i = 0; i < 3; i++) Put(p, row, ChPad1 + i, InRange(chord.tones[i], Note("G3")), instrument, volume);
}

// Bass steps over one bar: 'R' root, 'O' octave up, 'F' fifth, '-' off, else hold.
void BassBar(int p, int firstRow, int rowsPer16th, const Chord& chord, const char* steps, int volume)
{
    int root = InRange(chord.root, Note("E2"));
    for (int i = 0; steps[i] && i < 16; i++) {
        int row = firstRow + i * rowsPer16th;
        switch (steps[i]) {
        case 'R': Put(p, row, ChBass, root, BassSaw, volume); break;
        case 'O': Put(p, row, ChBass, root + 12, BassSaw, volume); break;
        case 'F': Put(p, row, ChBass, root + 7, BassSaw, volume); break;
        case '-': Patterns[p].At(row, ChBass).note = KeyOff; break;
        }
    }
}

// Chord tones in sixteenths on the arp channel: digits index the tones, +3 an octave up.
void Arp(int p, int firstRow, int rowsPer16th, const Chord& chord, const char* steps, int instrument, int volume)
{
    for (int i = 0; steps[i] && i < 16; i++) {
        if (steps[i] < '0' || steps[i] > '5') continue;
        int k = steps[i] - '0';
        int note = InRange(chord.tones[k % 3], Note("A4")) + (k >= 3 ? 12 : 0);
        Put(p, firstRow + i * rowsPer16th, ChArp, note, instrument, volume);
    }
}

// Four bars of a pattern: chords, with rows per sixteenth 1 (speed 6) or 2 (speed 3).
struct Bars { int p; int step; const Chord* chords[4]; int Row(int bar) const { return bar * 16 * step; } };

void PadBars(const Bars& b, int instrument, int volume)
{
    for (int bar = 0; bar < 4; bar++) Pads(b.p, b.Row(bar), *b.chords[bar], instrument, volume);
}

void BassBars(const Bars& b, const char* steps, int volume)
{
    for (int bar = 0; bar < 4; bar++) BassBar(b.p, b.Row(bar), b.step, *b.chords[bar], steps, volume);
}

void SubBars(const Bars& b, int volume)
{
    for (int bar = 0; bar < 4; bar++)
        Put(b.p, b.Row(bar), ChSub, InRange(b.chords[bar]->root, Note("E2")) - 12, BassSub, volume);
}

void ArpBars(const Bars& b, const char* steps, int instrument, int volume)
{
    for (int bar = 0; bar < 4; bar++) Arp(b.p, b.Row(bar), b.step, *b.chords[bar], steps, instrument, volume);
}

// A drum part repeated over the four bars, one string per channel (16 steps a bar).
void DrumBars(const Bars& b, const char* kick, const char* snare, const char* hat, int volume)
{
    for (int bar = 0; bar < 4; bar++) {
        if (kick) Hits(b.p, b.Row(bar), b.step, ChKick, Kick1, kick, volume);
        if (snare) Hits(b.p, b.Row(bar), b.step, ChSnare, Snare1, snare, volume);
        if (hat) Hits(b.p, b.Row(bar), b.step, ChHat, HatClosed, hat, volume * 3 / 4);
    }
}

const char* const ThemeA = "E5:4 A4:2 C5:2 E5:4 D5:2 C5:2 C5:4 A4:4 F4:2 A4:2 C5:4 "
                           "G4:4 C5:2 E5:2 G5:4 E5:2 C5:2 D5:6 B4:2 G4:4 B4:2 D5:2";
const char* const ThemeB = "E5:4 A4:2 C5:2 E5:4 G5:2 E5:2 F5:4 E5:4 C5:2 A4:2 C5:4 "
                           "E5:4 D5:2 C5:2 G5:4 E5:2 D5:2 E5:8 -:4 B4:2 C5:2";
const char* const BellCalm = "A5:8 E5:8 F5:8 C5:8 G5:8 E5:8 D5:12 -:4";
const char* const BellFractal = "-:4 E6:4 C6:4 A5:4 -:4 F6:4 C6:4 A5:4 -:4 G6:4 E6:4 C6:4 -:4 D6:4 B5:4 G5:4";

void Intro(int p)
{
    // A quiet swell under the opening fade that breaks on the last row.
    for (int i = 0; i < 3; i++) Put(p, 0, ChPad1 + i, InRange(Am.tones[i], Note("G3")), PadStrings, 8);
    Put(p, 0, ChSub, Note("A1"), BassSub, 8);
    Put(p, 32, ChSub, Note("F1"), BassSub, 28);
    Put(p, 48, ChSub, Note("G1"), BassSub, 38);
    for (int row = 4; row < 64; row += 4)
        for (int ch : {ChPad1, ChPad2, ChPad3, ChSub}) Patterns[p].At(row, ch).volume = (uint8_t)(0x10 + 8 + row * 5 / 8);
    Line(p, 0, 1, ChBell, Bell1, "A5:8 E5:8 C6:8 B5:8 A5:8 C6:8 E6:8 D6:8", 16);
    Put(p, 32, ChFx, Note("C4"), Riser1, 44);
    Put(p, 63, ChPerc, Note("C4"), Crash1, 56);
    Put(p, 63, ChKick, Note("C4"), Kick1, 64);
}

// Orders 1 to 4: the credits build from pads and bass to the full beat.
void CreditsBuild(int p, int stage)
{
    Bars b{p, 1, {&Am, &F, &C, &G}};
    if (stage == 1) b = Bars{p, 1, {&F, &G, &Am, &Am}};
    PadBars(b, PadWarm, 34);
    SubBars(b, 44);
    if (stage >= 1) BassBars(b, "R.......R...O...", 38);
    DrumBars(b, "x.........x.....", stage >= 2 ? "........x......." : nullptr, stage >= 1 ? "..x...x...x...x." : nullptr, 52);
    if (stage == 0) Line(p, 0, 1, ChBell, Bell1, BellCalm, 30);
    if (stage == 2) {
        ArpBars(b, "0.1.2.3.0.1.2.3.", Pluck1, 30);
        Hits(p, 48, 1, ChSnare, Snare1, "x.x.x.x.xxxxxxxx", 40);  // roll into the groove
        Put(p, 60, ChFx, Note("C5"), Riser1, 20);
    }
    if (stage == 0) Put(p, 63, ChSnare, Note("C4"), Snare1, 44);
}

// Orders 5 to 11: the groove the credits flash on.
void CreditsGroove(int p, int variation)
{
    Bars b{p, 1, {&Am, &F, &C, &G}};
    if (variation % 2) b = Bars{p, 1, {&Am, &Em, &F, &G}};
    PadBars(b, PadWarm, 32);
    BassBars(b, "R.R...O.R.R...F.", 42);
    SubBars(b, 32);
    DrumBars(b, "x...............", nullptr, "xoxoxoxoxoxoxoxo", 50);
    ArpBars(b, "0.1.2.3.4.3.2.1.", Pluck1, 28);
    if (variation >= 2) Line(p, 0, 1, ChBell, Bell1, BellFractal, 22);
    if (variation == 3) Put(p, 48, ChFx, Note("C4"), Riser1, 30);
    Put(p, 0, ChPerc, Note("C4"), variation == 0 ? Crash1 : HatOpen, 40);
}

// Orders 12 to 19: the main theme.
void Theme(int p, int variation)
{
    Bars b{p, 1, {&Am, &F, &C, &G}};
    PadBars(b, PadWarm, 30);
    BassBars(b, "R.RO.RR.R.RO.RF.", 44);
    DrumBars(b, "x.....x...x.....", "....x.......x...", "..x...x...x...x.", 56);
    Line(p, 0, 1, ChLead, Lead1, variation % 2 ? ThemeB : ThemeA, 40);
    if (variation >= 2) ArpBars(b, "0120012001200120", Pluck1, 22);
    Put(p, 0, ChPerc, Note("C4"), Crash1, variation % 2 ? 30 : 48);
}

// Orders 20 and 21: the driving break.
void Break(int p, int variation)
{
    Bars b{p, 1, {&Am, &Am, &F, &G}};
    if (variation) b = Bars{p, 1, {&Dm, &Dm, &F, &G}};
    BassBars(b, "RRORRRORRRORRFOR", 40);
    DrumBars(b, "x...x...x...x...", "....x.......x..o", "xoxoxoxoxoxoxoxo", 56);
    for (int bar = 0; bar < 4; bar++) Hits(p, bar * 16, 1, ChPerc, HatOpen, "..x...x...x...x.", 36);
    Line(p, 0, 1, ChLead, Lead1, "A5:2 -:2 A5:2 G5:2 -:2 E5:2 -:4 A5:2 -:2 A5:2 C6:2 -:2 B5:2 G5:4 "
                                 "F5:2 -:2 F5:2 E5:2 -:2 C5:2 -:4 G5:2 -:2 G5:2 B5:2 -:2 D6:2 B5:4", 34);
    Put(p, 0, ChPerc, Note("C4"), Crash1, 50);
    if (variation) Hits(p, 56, 1, ChSnare, Snare1, "xxxxxxxx", 50);
}

// Orders 22 to 34: fractals and metaballs; plucked arpeggios and bells.
void Fractals(int p, int variation)
{
    static const Chord* progressions[4][4] = {
        {&Am, &Em, &F, &G}, {&Dm, &Am, &F, &G}, {&Am, &G, &F, &Em}, {&F, &G, &Am, &Am}};
    const Chord* const* pr = progressions[variation % 4];
    Bars b{p, 1, {pr[0], pr[1], pr[2], pr[3]}};
    PadBars(b, PadStrings, 26);
    SubBars(b, 52);
    BassBars(b, "R.......R.....O.", 32);
    ArpBars(b, variation % 2 ? "0123453201234532" : "0312031203120312", Pluck1, 30);
    DrumBars(b, "x.........x.....", "........x.......", "..x...x...x...x.", 50);
    if (variation != 1) Line(p, 0, 1, ChBell, Bell1, BellFractal, 24);
}

// Orders 31 to 34: the metaballs pulse on every 0x01 row.
void Pulses(int p, int variation)
{
    Fractals(p, variation);
    for (int row = 0; row < 64; row++) Patterns[p].At(row, ChKick) = Cell{};
    for (int row = 0; row < 64; row++) Patterns[p].At(row, ChSnare) = Cell{};
}

// Orders 35 to 38: calmer, strings and bells.
void Calm(int p, int variation)
{
    Bars b{p, 1, {&F, &C, &Dm, &Am}};
    if (variation) b = Bars{p, 1, {&F, &G, &Em, &Am}};
    PadBars(b, PadStrings, 40);
    SubBars(b, 52);
    Line(p, 0, 1, ChBell, Bell1, BellCalm, 34);
    DrumBars(b, nullptr, nullptr, "..o...o...o...o.", 44);
    for (int bar = 0; bar < 4; bar++) Hits(p, bar * 16, 1, ChPerc, Rim1, "....x.......x...", 36);
    ArpBars(b, "0...1...2...1...", Pluck1, 24);
}

// Orders 39 and 40: the lift into the double-time part.
void Lift(int p, int variation)
{
    Bars b{p, 1, {&F, &G, &Am, &Am}};
    if (variation) b = Bars{p, 1, {&F, &G, &Em, &G}};
    PadBars(b, PadWarm, 34);
    BassBars(b, variation ? "RRRRRRRRRRRRRRRR" : "R.R.R.R.R.R.R.R.", 40);
    DrumBars(b, "x...x...x...x...", variation ? "....x.......x..." : nullptr, "..x...x...x...x.", 54);
    Line(p, 0, 1, ChLead, Lead1, "A4:8 C5:8 B4:8 D5:8 E5:16 E5:8 G5:8", 30);
    if (variation) {
        for (int row = 32; row < 64; row++) Put(p, row, ChSnare, Note("C4"), Snare1, 20 + (row - 32));
        Put(p, 32, ChFx, Note("C4"), Riser1, 48);
    }
}

// Orders 41 to 50: speed 3, two rows a sixteenth, hats in thirty-seconds.
void DoubleTime(int p, int variation)
{
    Bars b{p, 2, {&Am, &F, &C, &G}};
    if (variation == 2) b = Bars{p, 2, {&F, &G, &Am, &Am}};
    PadBars(b, PadWarm, 30);
    BassBars(b, "RROR RORRROR RFO", 42);
    for (int bar = 0; bar < 4; bar++) {
        Hits(p, b.Row(bar), 2, ChKick, Kick1, "x...x...x...x...", 58);
        if (variation) Hits(p, b.Row(bar), 2, ChSnare, Snare1, "....x.......x...", 54);
        Hits(p, b.Row(bar), 1, ChHat, HatClosed, "x.o.x.o.xoo.x.o.x.o.x.o.xoo.x.oo", 40);
        Hits(p, b.Row(bar), 2, ChPerc, HatOpen, "..x...x...x...x.", 30);
    }
    if (variation == 1 || variation == 3) Line(p, 0, 2, ChLead, Lead1, variation == 1 ? ThemeA : ThemeB, 40);
    if (variation >= 2) ArpBars(b, "0123453201234532", Pluck1, 26);
    if (variation == 4) Line(p, 0, 2, ChBell, Bell1, BellFractal, 26);
    Put(p, 0, ChPerc, Note("C4"), Crash1, variation == 0 ? 56 : 36);
}

// Orders 51 and 52: the close, two bars played twice.
void Close(int p)
{
    Pads(p, 0, Am, PadWarm, 40);
    Pads(p, 32, F, PadWarm, 36);
    Pads(p, 48, G, PadWarm, 36);
    Put(p, 0, ChSub, Note("A1"), BassSub, 56);
    Put(p, 32, ChSub, Note("F1"), BassSub, 52);
    Put(p, 48, ChSub, Note("G1"), BassSub, 52);
    Put(p, 0, ChLead, Note("A5"), Lead1, 40);
    Put(p, 32, ChLead, Note("C6"), Lead1, 34);
    Put(p, 48, ChLead, Note("B5"), Lead1, 34);
    Line(p, 0, 2, ChBell, Bell1, "A5:4 E6:4 C6:4 A5:4", 30);
    Hits(p, 0, 2, ChKick, Kick1, "x.......x.......x.......x...x.x.", 56);
    Hits(p, 0, 2, ChHat, HatClosed, "..x...x...x...x...x...x...x...x.", 36);
    Put(p, 0, ChPerc, Note("C4"), Crash1, 60);
}

// Every 0x00 or 0x01 row gets a full drum hit heard as the beat: a snare
// over a softer kick on the backbeat, a kick elsewhere; the 0x01 pulses add
// a clap.
void DrumsOnSyncRows()
{
    for (const ZxxRows& z : SyncTable) {
        if (z.parameter > 1) continue;
        for (int row : z.rows) {
            if (z.parameter == 1) {
                Put(z.pattern, row, ChKick, Note("C4"), Kick1, 64);
                Put(z.pattern, row, ChSnare, Note("C4"), Clap1, 52);
            } else if (row % 16 == 8 || row % 16 == 12 || row % 16 == 4) {
                Put(z.pattern, row, ChSnare, Note("C4"), Snare1, 64);
                Put(z.pattern, row, ChKick, Note("C4"), Kick1, 44);
            } else {
                Put(z.pattern, row, ChKick, Note("C4"), Kick1, 64);
            }
        }
    }
}

// Sustained voices end where a pattern does not use them.
void ReleaseUnused()
{
    for (Pattern& pat : Patterns)
        for (int ch : {ChBass, ChPad1, ChPad2, ChPad3, ChLead, ChSub}) {
            bool used = false;
            for (int row = 0; row < pat.rows; row++) used |= pat.At(row, ch).note != 0;
            if (!used) pat.At(0, ch).note = KeyOff;
        }
}

// The volume a channel plays at on this row: the last volume set at or before
// it in the pattern, or -1 when the pattern sets none.
int VolumeAt(int p, int row, int ch)
{
    for (; row >= 0; row--)
        if (Patterns[p].At(row, ch).volume) return Patterns[p].At(row, ch).volume - 0x10;
    return -1;
}

// A volume slide down over a row: by `step` on each tick after the first.
void FadeOut(int p, int row, int ch, int step)
{
    Patterns[p].At(row, ch).effect = FxVolumeSlide;
    Patterns[p].At(row, ch).parameter = (uint8_t)std::clamp(step, 1, 15);
}

bool IsFlashRow(int p, int row)
{
    for (const ZxxRows& z : SyncTable)
        if (z.pattern == p && z.parameter <= 1 && std::count(z.rows.begin(), z.rows.end(), row)) return true;
    return false;
}

// Every 0x00/0x01 flash is heard as a hit standing clear of the music: on
// the row before it everything drops to a quarter and fades on (unless that
// row is a flash itself, whose hit then only fades), and on the flash row the
// voices still sounding come back under the new hit.
void ClearBeforeFlashes()
{
    for (const ZxxRows& z : SyncTable) {
        if (z.parameter > 1) continue;
        for (int row : z.rows) {
            std::vector<std::pair<int, int>> before;  // (pattern, row) played just before
            if (row > 0) before.push_back({z.pattern, row - 1});
            else
                for (int o = 1; o < OrderCount; o++)
                    if (Orders[o] == z.pattern) before.push_back({Orders[o - 1], Patterns[Orders[o - 1]].rows - 1});
            // A note starting on that row only starts at an eighth: its
            // effect column keeps its place in the stereo image.
            auto drop = [&](int ch, int step) {
                for (auto [p, r] : before) {
                    int volume = VolumeAt(p, r, ch);
                    bool flash = IsFlashRow(p, r), note = Patterns[p].At(r, ch).note;
                    if (volume > 0 && !flash) Patterns[p].At(r, ch).volume = (uint8_t)(0x10 + volume / (note ? 8 : 4));
                    if (flash || !note) FadeOut(p, r, ch, step < 0 ? (volume * 7 + 39) / 40 : step);
                }
            };
            for (int ch : {ChKick, ChSnare, ChHat, ChPerc}) drop(ch, 15);
            for (int ch : {ChBass, ChPad1, ChPad2, ChPad3, ChLead, ChArp, ChBell, ChSub, ChFx}) {
                // A held voice is set back to its volume on the flash row,
                // which is known only within one pattern.
                Cell& hit = Patterns[z.pattern].At(row, ch);
                int volume = row > 0 ? VolumeAt(z.pattern, row - 1, ch) : -1;
                if (!hit.note && volume <= 0) continue;
                if (!hit.note) hit.volume = (uint8_t)(0x10 + volume);
                drop(ch, -1);
            }
        }
    }
}

// The stereo image: where each channel of the arrangement sits, 0 left to 255
// right. Kick, snare and bass in the middle, the chord's three voices spread.
// An instrument's own panning is its channel's, for a note whose effect
// column holds another effect.
const uint8_t ChannelPan[] = {128, 128, 220, 40, 128, 16, 96, 236, 176, 56, 204, 128, 128};

// Echoes: the lead, bell and arpeggio repeated a dotted eighth later, quieter,
// on a channel the pattern leaves free and on the other side.
void Echoes()
{
    const int sources[] = {ChLead, ChBell, ChArp};
    const int spare[] = {ChFx, ChBell, ChArp, ChLead};
    for (int p = 0; p < PatternCount; p++) {
        Pattern& pat = Patterns[p];
        auto used = [&](int ch) {
            for (int row = 0; row < pat.rows; row++)
                if (pat.At(row, ch).note) return true;
            return false;
        };
        std::vector<int> free;
        for (int ch : spare)
            if (!used(ch)) free.push_back(ch);
        int delay = pat.rows == 128 ? 6 : 3;  // speed 3 plays two rows a sixteenth
        for (int from : sources) {
            if (free.empty() || !used(from)) continue;
            int to = free.front();
            free.erase(free.begin());
            for (int row = pat.rows - 1 - delay; row >= 0; row--) {
                const Cell& c = pat.At(row, from);
                if (!c.note) continue;
                Cell& e = pat.At(row + delay, to);
                e = c;
                if (c.volume) e.volume = (uint8_t)(0x10 + (c.volume - 0x10) * 9 / 20);
                e.effect = FxPanning;
                e.parameter = (uint8_t)(255 - ChannelPan[from] + (ChannelPan[from] > 128 ? -24 : 24));
            }
        }
    }
}

// The arc over the song, as a gain per pattern in dB: a quiet opening that
// builds into the credits, the theme and the break, calmer fractals, the
// breakdown before the lift, the double-time part fullest.
void Arc()
{
    const std::pair<int, double> gains[] = {
        {18, -3}, {5, -8}, {0, -6}, {48, -4}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {6, 2},
        {8, 1.5}, {9, 1.5}, {7, 2}, {10, 2}, {11, 3}, {12, 3}, {14, 1.5}, {15, 1.5}, {16, 1.5}, {17, 1.5},
        {21, 2}, {22, 2}, {26, 2}, {20, -3}, {19, -3}, {23, -2}, {24, 0},
        {25, 4}, {28, 4}, {29, 4}, {30, 4}, {31, 4}, {49, 4}};
    for (auto [p, db] : gains)
        for (Cell& c : Patterns[p].cells)
            if (c.volume) c.volume = (uint8_t)(0x10 + std::min(64L, std::lround((c.volume - 0x10) * std::pow(10.0, db / 20))));
}

// A cell of the row with neither a note nor an effect, for an effect that
// belongs to no channel.
Cell& FreeCell(Pattern& pat, int row)
{
    for (int ch = 0;; ch++) {
        Cell& c = pat.At(row, ch);
        if (ch == SyncChannel) std::abort();  // a row with every channel busy: no place for it
        if (!c.note && !c.effect) return c;
    }
}

// Global volume is full from each pattern's first row, except in the close,
// which fades over its two passes; then every note sets its channel's place
// in the stereo image (an echo has its own).
void Place()
{
    for (int p = 0; p < PatternCount; p++) {
        Pattern& pat = Patterns[p];
        if (p == 49) {
            for (int row = 8; row < 64; row += 4) {
                Cell& c = FreeCell(pat, row);
                c.effect = FxGlobalVolumeSlide;
                c.parameter = 0x01;
            }
        } else {
            Cell& c = FreeCell(pat, 0);
            c.effect = FxGlobalVolume;
            c.parameter = 0x40;
        }
        for (int row = 0; row < pat.rows; row++)
            for (int ch = 0; ch < SyncChannel; ch++) {
                Cell& c = pat.At(row, ch);
                if (c.instrument && !c.effect) c.effect = FxPanning, c.parameter = ChannelPan[ch];
            }
        // A riser sweeps from left to right as it swells.
        bool sweeping = false;
        for (int row = 0; row < pat.rows; row++) {
            Cell& c = pat.At(row, ChFx);
            if (c.note) sweeping = c.instrument == Riser1;
            if (c.note && sweeping && c.effect == FxPanning) c.parameter = 48;
            else if (sweeping && !c.effect) c.effect = FxPanningSlide, c.parameter = 0x10;
        }
    }
}

void Compose()
{
    for (int p = 0; p < PatternCount; p++) {
        Patterns[p].rows = p == 25 || (p >= 28 && p <= 31) ? 128 : 64;
        Patterns[p].cells.assign(Patterns[p].rows * Channels, Cell{});
    }
    Intro(18);
    CreditsBuild(5, 0);
    CreditsBuild(0, 1);
    CreditsBuild(48, 2);
    CreditsGroove(1, 0);
    CreditsGroove(2, 1);
    CreditsGroove(3, 2);
    CreditsGroove(4, 3);
    CreditsGroove(6, 1);
    Theme(8, 0);
    Theme(9, 1);
    Theme(7, 2);
    Theme(10, 3);
    Break(11, 0);
    Break(12, 1);
    Fractals(14, 0);
    Fractals(15, 1);
    Fractals(16, 2);
    Fractals(17, 3);
    Pulses(21, 0);
    Pulses(22, 2);
    Pulses(26, 1);
    Calm(20, 0);
    Calm(19, 1);
    Lift(23, 0);
    Lift(24, 1);
    DoubleTime(25, 0);
    DoubleTime(28, 1);
    DoubleTime(29, 2);
    DoubleTime(30, 3);
    DoubleTime(31, 4);
    Close(49);
    Echoes();
    Arc();
    DrumsOnSyncRows();
    ReleaseUnused();
    ClearBeforeFlashes();
    Place();

    for (const ZxxRows& z : SyncTable)
        for (int row : z.rows) Patterns[z.pattern].At(row, SyncChannel) = Cell{0, 0, 0, FxZ, z.parameter};
    // Speed: 6 from the first row of the song, 3 from order 41 to the end.
    Patterns[18].At(0, SyncChannel) = Cell{0, 0, 0, FxSpeed, 6};
    for (int o = 41; o <= 50; o++) Patterns[Orders[o]].At(0, SyncChannel) = Cell{0, 0, 0, FxSpeed, 3};
}

// ---------------------------------------------------------------- the file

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

void WritePattern(Writer& w, const Pattern& pat)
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

void WriteInstrument(Writer& w, const Instrument& in)
{
    w.U32(263);
    w.Text(in.name, 22);
    w.U8(0);
    w.U16(1);     // one sample
    w.U32(40);    // sample header size
    w.Zeros(96);  // every note plays sample 0
    const Envelope& env = in.envelope;
    for (int i = 0; i < 12; i++) {
        bool used = i < (int)env.points.size();
        w.U16(used ? env.points[i].first : 0);
        w.U16(used ? env.points[i].second : 0);
    }
    w.Zeros(48);  // panning envelope
    w.U8((int)env.points.size());
    w.U8(0);
    w.U8(env.sustain < 0 ? 0 : env.sustain);
    w.Zeros(2);   // volume loop
    w.Zeros(3);   // panning sustain and loop
    w.U8(env.points.empty() ? 0 : (env.sustain >= 0 ? 3 : 1));  // on, with sustain
    w.U8(0);
    w.U8(0);      // vibrato: sine
    w.U8(in.vibratoSweep);
    w.U8(in.vibratoDepth);
    w.U8(in.vibratoRate);
    w.U16(in.fadeout);
    w.Zeros(22);
    // Sample header: lengths in bytes (16-bit data).
    w.U32((uint32_t)in.data.size() * 2);
    w.U32((uint32_t)in.loopStart * 2);
    w.U32((uint32_t)in.loopLength * 2);
    w.U8(in.volume);
    w.U8(0);      // finetune
    w.U8(0x10 | (in.loopLength ? 1 : 0));  // 16-bit, forward loop
    w.U8(in.panning);
    w.U8(24);     // relative note: rendered at 4 x 8363 Hz
    w.U8(0);
    w.Text(in.name, 22);
    int16_t last = 0;
    for (int16_t v : in.data) {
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
    std::vector<Instrument> instruments = MakeInstruments();
    Compose();
    Writer w;
    WriteHeader(w, (int)instruments.size());
    for (const Pattern& p : Patterns) WritePattern(w, p);
    for (const Instrument& in : instruments) WriteInstrument(w, in);

    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(w.bytes.data(), 1, w.bytes.size(), out) != w.bytes.size()) {
        std::fprintf(stderr, "make_module: cannot write %s\n", argv[1]);
        if (out) std::fclose(out);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
