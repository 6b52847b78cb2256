// The song clock: the real module played by each driver, timer slots, sync
// flags and the start-up failures.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include "assets/assets.h"
#include <libopenmpt/libopenmpt.h>
#include "music/music.h"
#include "music/snd_render.h"
#include "music/sound.h"
#include "tests/support/sync_rows.h"

namespace {

std::vector<int> Fired;
void NoReshape(int, int) {}
void Record(void*, int parameter) { Fired.push_back(parameter); }

class Music : public ::testing::Test {
protected:
    void TearDown() override
    {
        Music_Shutdown();
        Snd_ForceDriver(-100);
        Snd_SetRecorder(nullptr, nullptr);
        Fired.clear();
    }
    // Opens the 64x48 window and the song with the given driver.
    int Open(int driver, int music = 1, int rate = 44100, const void* data = ModuleData,
             int length = (int)ModuleDataLength)
    {
        Snd_ForceDriver(driver);
        SetupChoice choice = {64, 48, 0, music, rate};
        return Music_Init(&choice, "Quillory", NoReshape, data, length);
    }
    void Play()
    {
        Sync_Clear();
        Music_SetZxxCallback(Record);
        ASSERT_EQ(Music_Play(), 1);
    }
};

const double OrderMs = 64000.0 / 11.0;

double OrderStartMs(int order)
{
    return order <= 51 ? order * OrderMs : 51 * OrderMs + (order - 51) * OrderMs / 2;
}


class WholeSong : public Music, public ::testing::WithParamInterface<int> {};

// One pass of the song, stepped a chunk at a time: each order starts on time,
// every row is heard in turn, every Zxx fires once at its row, and the song
// goes back to order 0 at its end.
TEST_P(WholeSong, KeepsTimeAndRaisesEveryZxxOnce)
{
    const int rate = GetParam();
    ASSERT_EQ(Open(SND_DRIVER_STEPPED, 1, rate), 1);
    Play();
    std::vector<int64_t> start(53, -1);
    std::multiset<std::tuple<int, int, int>> fired;
    int64_t wrap = -1, badTimes = 0, skippedRows = 0;
    int lastOrder = 0, lastRow = 0;
    start[0] = 0;
    const int64_t end = (int64_t)(rate * 302.7);
    for (int64_t frame = 32; frame <= end; frame += 32) {
        Fired.clear();
        Snd_AdvanceTo(Snd_PlayingSong(), frame);
        int order = Music_GetOrder(), row = Music_GetRow();
        badTimes += Music_GetTime() != (int)(frame * 1000 / rate);
        for (int p : Fired) fired.insert({order, row, p});
        if (order != lastOrder) {
            if (order == 0 && wrap < 0) wrap = frame;
            else if (order == lastOrder + 1 && start[order] < 0) start[order] = frame;
            skippedRows += row != 0;
        } else if (row != lastRow) {
            skippedRows += row != lastRow + 1;
        }
        lastOrder = order;
        lastRow = row;
    }
    EXPECT_EQ(badTimes, 0) << "time is not frames * 1000 / rate";
    // libopenmpt rounds a tick to whole frames: 121 for 121.2 at 8000 Hz.
    const double tolerance = rate == 8000 ? 0.002 : 0.001;
    EXPECT_EQ(skippedRows, 0);
    for (int k = 1; k <= 52; k++) {
        double ms = start[k] * 1000.0 / rate;
        EXPECT_NEAR(ms, OrderStartMs(k), OrderStartMs(k) * tolerance) << "order " << k;
    }
    EXPECT_NEAR(wrap * 1000.0 / rate, OrderStartMs(53), OrderStartMs(53) * tolerance) << "song end";
    EXPECT_EQ(fired, ExpectedZxx());
}

INSTANTIATE_TEST_SUITE_P(Rates, WholeSong, ::testing::Values(8000, 22050, 44100));

TEST_F(Music, SeekRestartsTheOrderAtRowZero)
{
    ASSERT_EQ(Open(SND_DRIVER_STEPPED), 1);
    Play();
    SndSong* song = Snd_PlayingSong();
    int64_t frame = (int64_t)(3.2 * OrderMs * 44.1);
    Snd_AdvanceTo(song, frame);
    ASSERT_EQ(Music_GetOrder(), 3);
    Fired.clear();
    EXPECT_EQ(Music_SeekOrder(11, 0), 0);
    EXPECT_EQ(Music_GetOrder(), 11);
    EXPECT_EQ(Music_GetRow(), 0);
    // Row 0 of order 11 holds 0xFE: heard from the frame of the jump.
    Snd_AdvanceTo(song, frame + 32);
    EXPECT_EQ(Fired, std::vector<int>{0xFE});
    // The order then lasts its full length.
    int64_t next = frame + (int64_t)(OrderMs * 44.1);
    Snd_AdvanceTo(song, next - 441);
    EXPECT_EQ(Music_GetOrder(), 11);
    Snd_AdvanceTo(song, next + 441);
    EXPECT_EQ(Music_GetOrder(), 12);

    // An order the song does not have leaves it where it is.
    int row = Music_GetRow();
    for (int bad : {-1, 53, 1000}) {
        EXPECT_EQ(Music_SeekOrder(bad, 0), row) << bad;
        EXPECT_EQ(Music_GetOrder(), 12) << bad;
    }
}

// The stepped driver hands every frame it renders to the recorder, and the
// song is not silent.
TEST_F(Music, SteppedDriverRecordsWhatItRenders)
{
    struct Tape { int64_t frames = 0; int peak = 0; } tape;
    Snd_SetRecorder(
        [](const int16_t* stereo, int frames, void* user) {
            Tape* t = (Tape*)user;
            t->frames += frames;
            for (int i = 0; i < 2 * frames; i++) t->peak = std::max(t->peak, std::abs((int)stereo[i]));
        },
        &tape);
    ASSERT_EQ(Open(SND_DRIVER_STEPPED, 1, 22050), 1);
    Play();
    Snd_AdvanceTo(Snd_PlayingSong(), 22050 + 7);
    EXPECT_EQ(tape.frames, 22050 + 7);
    EXPECT_GT(tape.peak, 1000);
    EXPECT_EQ(Music_GetTime(), 1000);
    Snd_AdvanceTo(Snd_PlayingSong(), 100);  // never backwards
    EXPECT_EQ(tape.frames, 22050 + 7);
    EXPECT_EQ(Music_GetTime(), 1000);
}

// Music on (the dummy device) and music off both play the song at wall-clock
// pace, and a jump raises the Zxx of the row it lands on.
class RunsByItself : public Music, public ::testing::WithParamInterface<int> {};

TEST_P(RunsByItself, AdvancesWithWallTime)
{
    Snd_ForceDriver(-100);
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // test machines have no sound card
    SetupChoice choice = {64, 48, 0, GetParam(), 44100};
    ASSERT_EQ(Music_Init(&choice, "Quillory", NoReshape, ModuleData, (int)ModuleDataLength), 1);
    Sync_Clear();
    Music_SetZxxCallback(Sync_OnZxx);
    // The song clock can start inside Music_Play (the device's first buffer),
    // so the wall clock starts before it, not after a return that a busy
    // machine may delay.
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Music_Play(), 1);
    auto since = [&] {
        return (int)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
            .count();
    };
    int last = 0, backwards = 0;
    while (since() < 400) {
        int t = Music_GetTime();
        backwards += t < last;
        last = t;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(backwards, 0);
    // Music off is paced by the wall clock itself. The dummy device takes a
    // buffer per whole-millisecond sleep a little shorter than it (2048
    // frames, 46.4 ms, per 46 ms), so music on may run a little fast: the
    // bound allows 1/18 and a buffer of 12 ms being heard. Behind the wall
    // clock only as far as a busy machine delays the sound thread.
    int before = Music_GetTime(), row = Music_GetRow(), time = Music_GetTime(), wall = since();
    EXPECT_LE(time, wall + (GetParam() ? wall / 18 + 12 : 1));
    EXPECT_GE(before, 100);
    EXPECT_EQ(Music_GetOrder(), 0);
    // The row is read between two readings of the time: it lies between the
    // rows they name, however long the thread was held up in between.
    const double rowMs = 6 * 2500.0 / 165;
    EXPECT_GE(row, (int)std::floor(before / rowMs - 0.05)) << "row behind the time";
    EXPECT_LE(row, time / rowMs + 0.05) << "row ahead of the time";

    Music_SeekOrder(1, 0);
    for (int i = 0; i < 500 && !SyncFlags[0].load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(SyncFlags[0].load(), 1) << "Z00 of order 1 row 0 not raised";
    EXPECT_EQ(Music_GetOrder(), 1);
    EXPECT_EQ(Music_Stop(), 1);
}

INSTANTIATE_TEST_SUITE_P(MusicOnAndOff, RunsByItself, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "on" : "off"; });

// The frame thread never waits in a jump: a row the song has not reached is
// not waited for, whatever the driver (the page's song could never reach it
// while the frame thread waited). The jump itself still lands.
TEST_P(RunsByItself, SeekNeverWaitsForALaterRow)
{
    Snd_ForceDriver(-100);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetupChoice choice = {64, 48, 0, GetParam(), 44100};
    ASSERT_EQ(Music_Init(&choice, "Quillory", NoReshape, ModuleData, (int)ModuleDataLength), 1);
    ASSERT_EQ(Music_Play(), 1);
    auto begin = std::chrono::steady_clock::now();
    int row = Music_SeekOrder(2, 40);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(ms, 100) << "waited for row 40";
    EXPECT_LT(row, 40);
    for (int i = 0; i < 500 && Music_GetOrder() != 2; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Music_GetOrder(), 2);
}

// What Snd_Init takes: a rate, 1 to 256 software channels and no flags; a
// second Init, or a song loaded before any, is refused with its own code.
TEST_F(Music, InitTakesItsParametersOrSaysWhy)
{
    struct Case { int rate, channels, flags, ok, code; };
    const Case cases[] = {
        {44100, 32, 0, 1, SND_ERR_NONE},   {8000, 1, 0, 1, SND_ERR_NONE},    {44100, 256, 0, 1, SND_ERR_NONE},
        {44100, 0, 0, 0, SND_ERR_PARAMETER}, {44100, 257, 0, 0, SND_ERR_PARAMETER},
        {44100, 32, 1, 0, SND_ERR_PARAMETER}, {44100, -32, 0, 0, SND_ERR_PARAMETER},
        {3999, 32, 0, 0, SND_ERR_PARAMETER},
    };
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    for (const Case& c : cases) {
        EXPECT_EQ(Snd_Init(c.rate, c.channels, c.flags), c.ok) << c.rate << " " << c.channels << " " << c.flags;
        EXPECT_EQ(Snd_GetError(), c.code) << c.rate << " " << c.channels << " " << c.flags;
        Snd_Close();
    }
    EXPECT_EQ(Snd_LoadSong(ModuleData, (int)ModuleDataLength), nullptr);
    EXPECT_EQ(Snd_GetError(), SND_ERR_UNINITIALISED);
    EXPECT_STREQ(Music_ErrorText(SND_ERR_UNINITIALISED), "This command failed because FSOUND_Init was not called");
    ASSERT_EQ(Snd_Init(44100, 32, 0), 1);
    EXPECT_EQ(Snd_Init(44100, 32, 0), 0);
    EXPECT_EQ(Snd_GetError(), SND_ERR_INITIALISED);
    EXPECT_STREQ(Music_ErrorText(SND_ERR_INITIALISED),
                 "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.");
    Snd_Close();
}

// The renderer started at a row the song had reached, as the page's audio
// thread is when its context runs again, goes on as the song does: the same
// rows, each within a chunk of its frame (a row's start is known to within
// one), at speed 6 and at speed 3.
TEST(Renderer, StartedAtARowGoesOnAsTheSong)
{
    auto open = [] {
        openmpt_module* m = openmpt_module_create_from_memory2(ModuleData, ModuleDataLength, openmpt_log_func_silent,
                                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        openmpt_module_set_repeat_count(m, -1);
        return m;
    };
    struct Rows { std::vector<std::tuple<int64_t, int, int>> marks; };
    auto read = [](SndRender* r, void* out, int at, int frames) {
        openmpt_module_read_interleaved_stereo(r->module, r->rate, frames, (int16_t*)out + 2 * at);
    };
    auto mark = [](void* rows, int64_t frame, int order, int row) {
        ((Rows*)rows)->marks.emplace_back(frame, order, row);
    };
    const double seconds[] = {0.3, 20.5, 64.0, 250.7, 301.0};   // orders 0, 3, 11, 43, 51
    std::vector<int16_t> buffer(2 * 4096);
    SndRender whole;
    whole.module = open();
    whole.rate = 44100;
    Snd_RenderAt(&whole, 0, 0, 0);
    Rows passed;
    for (double at : seconds) {
        const int64_t frame = (int64_t)(at * 44100);
        while (whole.rendered < frame) {
            int n = (int)std::min<int64_t>(4096, frame - whole.rendered);
            Snd_Render(&whole, buffer.data(), n, read, mark, &passed);
        }
        SndRender part;
        part.module = open();
        part.rate = 44100;
        Rows rows, again;
        Snd_RenderAt(&part, whole.rowFrame, whole.order, whole.row);
        while (part.rendered < frame) {
            int n = (int)std::min<int64_t>(4096, frame - part.rendered);
            Snd_Render(&part, buffer.data(), n, read, mark, &again);
        }
        EXPECT_TRUE(again.marks.empty()) << at << " s: a row change inside the row it started at";
        EXPECT_EQ(part.order * 1000 + part.row, whole.order * 1000 + whole.row) << at << " s";
        for (int i = 0; i < 40; i++) {
            Snd_Render(&whole, buffer.data(), 1024, read, mark, &rows);
            Snd_Render(&part, buffer.data(), 1024, read, mark, &again);
        }
        ASSERT_GT(rows.marks.size(), 4u) << at << " s";
        ASSERT_EQ(again.marks.size(), rows.marks.size()) << at << " s";
        for (size_t i = 0; i < rows.marks.size(); i++) {
            auto [frameA, orderA, rowA] = again.marks[i];
            auto [frameB, orderB, rowB] = rows.marks[i];
            EXPECT_EQ(orderA * 1000 + rowA, orderB * 1000 + rowB) << at << " s, mark " << i;
            EXPECT_LE(std::abs(frameA - frameB), SndChunk) << at << " s, mark " << i;
        }
        openmpt_module_destroy(part.module);
    }
    openmpt_module_destroy(whole.module);
}

TEST_F(Music, TimerSlotsFollowTheSongTime)
{
    ASSERT_EQ(Open(SND_DRIVER_SCRIPTED), 1);
    for (int& t : TimerSlots) t = 777;
    Snd_Script(1000, 0, 0);
    Play();
    EXPECT_EQ(Music_GetTime(), 1000);
    for (int t : TimerSlots) EXPECT_EQ(t, 0);
    EXPECT_EQ(Timer_Elapsed(2), 1000) << "a slot never started measures from play";
    Timer_Start(0);
    Timer_Start(3);
    Snd_Script(1500, 2, 5);
    EXPECT_EQ(Timer_Elapsed(0), 500);
    EXPECT_EQ(Timer_Elapsed(3), 500);
    EXPECT_EQ(Timer_Elapsed(1), 1500);
    EXPECT_EQ(Music_GetOrder(), 2);
    EXPECT_EQ(Music_GetRow(), 5);
    for (int slot : {4, -1, 1000, INT_MIN}) {
        Timer_Start(slot);
        EXPECT_EQ(Timer_Elapsed(slot), 0) << slot;
    }
    EXPECT_EQ(TimerSlots[0], 1000);
    EXPECT_EQ(TimerSlots[1], 0);
    EXPECT_EQ(TimerSlots[2], 0);
    EXPECT_EQ(TimerSlots[3], 1000);
}

// Scene tests script the song; a jump still lands on row 0 of the order asked for.
TEST_F(Music, ScriptedSongJumpsWhereAsked)
{
    ASSERT_EQ(Open(SND_DRIVER_SCRIPTED), 1);
    Snd_Script(64500, 11, 5);
    Play();
    EXPECT_EQ(Music_SeekOrder(11, 0), 0);
    EXPECT_EQ(Music_GetOrder(), 11);
    EXPECT_EQ(Music_GetRow(), 0);
    EXPECT_EQ(Music_GetTime(), 64500);
}

TEST(Sync, ParameterTakenModulo256)
{
    const std::pair<int, int> cases[] = {{0, 0}, {0xFF, 255}, {0x100, 0}, {0x1FE, 254}, {-1, 255}, {0x7001, 1}};
    for (auto [parameter, flag] : cases) {
        Sync_Clear();
        Sync_OnZxx(nullptr, parameter);
        for (int i = 0; i < 256; i++) EXPECT_EQ(SyncFlags[i].load(), i == flag ? 1 : 0) << parameter << " " << i;
    }
    Sync_Clear();
    for (auto& f : SyncFlags) EXPECT_EQ(f.load(), 0);
}

TEST(NoSong, QueriesReturnZero)
{
    Timer_ResetAll();
    Music_SetZxxCallback(Record);
    EXPECT_EQ(Music_Play(), 0);
    EXPECT_EQ(Music_Stop(), 0);
    EXPECT_EQ(Music_GetTime(), 0);
    EXPECT_EQ(Music_GetOrder(), 0);
    EXPECT_EQ(Music_GetRow(), 0);
    EXPECT_EQ(Music_SeekOrder(11, 0), 0);
    EXPECT_EQ(Timer_Elapsed(0), 0);
}

// A module that cannot be loaded, or a device that cannot be opened: one
// "FSOUND error" box with the code's text, then window and sound are released.
struct Failure { const char* name; int driver; std::vector<uint8_t> data; const char* audio; int code; };

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class StartFailure : public Music, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartFailure, ShowsTheBoxAndReleasesEverything)
{
    const Failure& f = GetParam();
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    if (f.audio) setenv("SDL_AUDIODRIVER", f.audio, 1);
    ::testing::internal::CaptureStderr();
    int ok = Open(f.driver, 1, 44100, f.data.empty() ? ModuleData : f.data.data(),
                  f.data.empty() ? (int)ModuleDataLength : (int)f.data.size());
    std::string err = ::testing::internal::GetCapturedStderr();
    if (f.audio && before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    if (f.audio && !before) unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(Snd_GetError(), f.code);
    EXPECT_NE(err.find(std::string("FSOUND error: ") + Music_ErrorText(f.code)), std::string::npos) << err;
    EXPECT_EQ(GL32.hWnd, nullptr);
    EXPECT_EQ(GL32.hRC, nullptr);
    EXPECT_EQ(Music_GetTime(), 0);
    // Sound output was closed: it can be opened again.
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    EXPECT_EQ(Snd_Init(44100, 32, 0), 1);
    Snd_Close();
}

std::vector<uint8_t> Garbage()
{
    std::vector<uint8_t> bytes(4096);
    uint32_t s = 99;
    for (uint8_t& b : bytes) b = (uint8_t)((s = s * 1103515245u + 12345u) >> 24);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFailure,
                         ::testing::Values(Failure{"garbage", SND_DRIVER_STEPPED, Garbage(), nullptr, 10},
                                           Failure{"no_device", -100, {}, "no-such-driver", 3}),
                         [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST(ErrorText, WordsOfTheCodes)
{
    const std::pair<int, const char*> cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {3, "Error initializing output device."},
        {10, "Unknown file format"},
        {12, "Not enough memory "},
        {18, "Failed to allocate a new channel"},
        {19, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (auto [code, text] : cases) EXPECT_STREQ(Music_ErrorText(code), text) << code;
}

}  // namespace
