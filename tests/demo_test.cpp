// The whole program headless, music off: the song runs silently at real
// pace and the opening scene ends on the second 0xFF effect. Two runs in one
// process draw the same.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>
#include "music/sound.h"
#include "shell/demo.h"
#include "tests/support/reference_random.h"
#include "toolkit/random.h"

namespace {
struct Ended { int position, result, time; };
std::vector<Ended> Log;
void OnSceneEnd(int position, int result) { Log.push_back({position, result, Music_GetTime()}); }
void QuitAfterOpening() { if (DemoScene > 1) GL32_PostQuit(); }
}  // namespace

TEST(Demo, OpeningEndsAtSecondSyncEffectAndDemoExitsZero)
{
    SetupChoice choice = {64, 48, 0, 0, 44100};
    Demo_SetSceneHook(OnSceneEnd);
    GL32_SetFrameHook(QuitAfterOpening);
    EXPECT_EQ(Demo_Run(&choice), 0);
    ASSERT_GE(Log.size(), 1u);
    EXPECT_EQ(Log[0].position, 1);
    EXPECT_EQ(Log[0].result, 1);
    EXPECT_NEAR(Log[0].time, 8727, 120);
    EXPECT_EQ(GL32.hWnd, nullptr) << "shutdown released the window";
}

namespace {
// One run on the stepped clock at 30 fps: the flakes at 7000 ms and the
// generator's state when the opening ends; quits as the credits begin.
struct RunRecord {
    std::vector<uint8_t> burst;
    uint32_t stateAfterOpening = 0;
};
RunRecord Record;
int64_t Frames;

void StepAndRead()
{
    if (DemoScene > 1) GL32_PostQuit();
    if (Record.burst.empty() && Music_GetTime() >= 7000) {
        Record.burst.resize(64 * 48 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 64, 48, GL_RGB, GL_UNSIGNED_BYTE, Record.burst.data());
    }
    Frames++;
    Snd_AdvanceTo(Snd_PlayingSong(), Frames * 44100 / 30);
}
void KeepState(int position, int) { if (position == 1) Record.stateAfterOpening = RandState; }
}  // namespace

TEST(Demo, SecondRunInOneProcessDrawsTheSameAsTheFirst)
{
    SetupChoice choice = {64, 48, 0, 1, 44100};
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    GL32_SetFrameHook(StepAndRead);
    Demo_SetSceneHook(KeepState);
    RunRecord runs[2];
    for (RunRecord& run : runs) {
        Record = RunRecord();
        Frames = 0;
        EXPECT_EQ(Demo_Run(&choice), 0);
        run = Record;
    }
    // The opening's 333 flakes draw two values each, from seed 1.
    const uint32_t state = LcgAfter(1, 666);
    EXPECT_EQ(runs[0].stateAfterOpening, state);
    EXPECT_EQ(runs[1].stateAfterOpening, state);
    ASSERT_EQ(runs[0].burst.size(), 64u * 48 * 3);
    EXPECT_TRUE(runs[1].burst == runs[0].burst) << "the second run's flakes differ";
}
