// The capture tool's command line. Every value is checked before anything
// opens, so bad input never leaves a window, a sound device or a file behind.
#include <algorithm>
#include <climits>
#include <cstring>
#include "capture/capture.h"

namespace {

// A plain decimal number from min to max: digits only, no sign, no spaces.
bool ParseNumber(const std::string& text, int min, int max, int* out)
{
    // Ten characters are enough for INT_MAX, 2147483647, and the cap keeps value at or below
    // 9999999999, so the loop cannot overflow a long long. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Compared before narrowing: 4294967297 has ten digits and would become 1 as a 32-bit int. On
    // failure *out keeps its old value.
    if (value < min || value > max) return false;
    *out = (int)value;
    return true;
}

// Splits at the first x, so in 640x480x2 the height text is "480x2", which ParseNumber refuses. A
// bad height is found after the width has been stored.
bool ParseSize(const std::string& text, int* width, int* height)
{
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseNumber(text.substr(0, x), 1, 8192, width) && ParseNumber(text.substr(x + 1), 1, 8192, height);
}

// Appends to the list, so a repeated --at adds stills instead of replacing them. An empty item, as
// in "500," or an empty text, fails in ParseNumber, so success means at least one still was added.
bool ParseStills(const std::string& text, std::vector<CaptureStill>* stills)
{
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        CaptureStill still;
        if (!ParseNumber(item, 0, INT_MAX, &still.ms)) return false;
        // The text as typed becomes the file name: 0500 and 500 are due at the same time but give
        // two files.
        still.name = item;
        stills->push_back(still);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

// The defaults and limits in this text are typed by hand; a change to CaptureOptions or to the
// ranges in Capture_ParseOptions needs one here too.
void Capture_PrintHelp(FILE* out)
{
    std::fputs(
        "Usage: quillory-capture [options]\n"
        "Runs the demo headless on a clock stepped by exactly 1000/fps ms per frame\n"
        "and records it; the same options give the same bytes.\n"
        "\n"
        "  --size WxH          frame size (default 640x480)\n"
        "  --fps N             frames per second of song time (default 60)\n"
        "  --rate HZ           sound rate, 8000 to 192000 (default 44100)\n"
        "  --at MS[,MS...]     stills: the first frame drawn at a song time >= MS ...\n"
        "  --out DIR           ... written as DIR/<MS>.png (RGB, 8 bits)\n"
        "  --video FILE        the run as an MP4 (H.264 and AAC), made by ffmpeg\n"
        "  --wav FILE          the sound track, 16-bit stereo PCM\n"
        "  --quit-at MS        press Escape at that song time\n"
        "  --reduced-motion    draw as for a viewer who asks for reduced motion:\n"
        "                      flickering held still, blinking slowed\n"
        "  --log               print 'scene <n> <start_ms> <end_ms> <result>' per scene,\n"
        "                      then 'exit <code>'\n"
        "  --bench             print 'bench <n> <frames> <min_ms> <median_ms> <max_ms> <p99_ms>'\n"
        "                      per scene, then 'bench all ...' for the whole run:\n"
        "                      wall-clock time of drawing a frame\n"
        "  --help              this text\n"
        "  --version           print the version\n"
        "\n"
        "Exit code: the demo's (0, or 1 when start-up failed); 2 for bad input or an\n"
        "output that cannot be written, in which case no output file is left.\n",
        out);
}

// Options are taken left to right, a later value replacing an earlier one except for --at. Checks
// that involve two options wait until the loop is done, so their order on the command line does
// not matter.
int Capture_ParseOptions(int argc, char** argv, CaptureOptions* o, std::string* error)
{
    bool haveAt = false;
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i], value;
        bool inlineValue = false;
        size_t eq = name.find('=');
        // Only the first equals sign splits, so --out=a=b gives the directory a=b.
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (name == "--help" || name == "-h") { o->help = true; continue; }
        if (name == "--version") { o->version = true; continue; }
        if (name == "--log") { o->log = true; continue; }
        if (name == "--bench") { o->bench = true; continue; }
        if (name == "--reduced-motion") { o->reducedMotion = true; continue; }

        static const char* const valued[] = {"--size", "--fps", "--rate", "--at", "--out", "--video", "--wav",
                                             "--quit-at"};
        // Checked before a value is fetched, so an unknown option in last place is reported as
        // unknown, not as lacking a value.
        bool known = std::any_of(std::begin(valued), std::end(valued),
                                 [&](const char* v) { return name == v; });
        if (!known) {
            *error = "unknown option '" + std::string(argv[i]) + "'";
            return 0;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                *error = "option " + name + " needs a value";
                return 0;
            }
            value = argv[++i];
        }

        bool ok = true;
        // File names leave ok true and are checked further down. Only a well-formed --at sets
        // haveAt.
        if (name == "--size") ok = ParseSize(value, &o->width, &o->height);
        else if (name == "--fps") ok = ParseNumber(value, 1, 1000, &o->fps);
        else if (name == "--rate") ok = ParseNumber(value, 8000, 192000, &o->rate);
        else if (name == "--quit-at") ok = ParseNumber(value, 0, INT_MAX, &o->quitAt);
        else if (name == "--at") ok = haveAt = ParseStills(value, &o->stills);
        else if (name == "--out") o->outDir = value;
        else if (name == "--video") o->video = value;
        else if (name == "--wav") o->wav = value;
        if (!ok) {
            // An option whose parser can fail needs a row here; without one the function would
            // return 0 with no message set.
            static const struct { const char* option; const char* form; } forms[] = {
                {"--size", "WxH, each from 1 to 8192"}, {"--fps", "a whole number from 1 to 1000"},
                {"--rate", "a whole number from 8000 to 192000"}, {"--quit-at", "milliseconds, 0 or more"},
                {"--at", "milliseconds, 0 or more, separated by commas"}};
            for (const auto& f : forms)
                if (name == f.option) *error = "malformed " + name + " '" + value + "': expected " + f.form;
            return 0;
        }
        // An empty name is how the run tells that an output was not asked for, so --video= would
        // otherwise be dropped silently.
        if ((name == "--out" || name == "--video" || name == "--wav") && value.empty()) {
            *error = "option " + name + " needs a file name";
            return 0;
        }
    }

    // Both or neither: without a directory a still's path would start at the root, as in /500.png.
    if (haveAt != !o->outDir.empty()) {
        *error = haveAt ? "--at needs --out DIR for the stills" : "--out needs --at for the stills";
        return 0;
    }
    // WriteStills moves a single index forward and stops at the first still not yet due, so
    // 1000,200 must become 200,1000.
    std::stable_sort(o->stills.begin(), o->stills.end(),
                     [](const CaptureStill& a, const CaptureStill& b) { return a.ms < b.ms; });
    // After the sort the last still is the latest, so testing it covers them all. With --quit-at
    // 500, a still at 499 passes and one at 500 is refused.
    if (o->quitAt >= 0 && !o->stills.empty() && o->stills.back().ms >= o->quitAt) {
        *error = "--at " + o->stills.back().name + " is not before --quit-at " + std::to_string(o->quitAt) +
                 ": no frame is drawn then";
        return 0;
    }
    return 1;
}
