// The whole program headless, music off: the song runs silently at real
// pace and the opening scene ends on the second 0xFF effect.
#include <gtest/gtest.h>
#include <vector>
#include "shell/demo.h"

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
