// The whole demo on the stepped song clock, 20 frames per second of song
// time: the twelve scenes end where the song says, the entry brackets
// scenes 10 and 11 and pops only after a normal end, and the run exits 0.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>
#include "music/sound.h"
#include "shell/demo.h"

namespace {

struct Ended {
    int position, result, timeMs, depthAfter;
};
std::vector<Ended> Log;
int DepthInScene[13];   // attribute stack depth seen at the end of each frame
bool DepthSteady[13];
int FramesDrawn;
int QuitInScene;

int AttribDepth()
{
    GLint depth = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    return depth;
}

void OnSceneEnd(int position, int result)
{
    Log.push_back({position, result, Music_GetTime(), AttribDepth()});
}

void OnFrame()
{
    int scene = DemoScene;
    if (scene >= 1 && scene <= 12) {
        int depth = AttribDepth();
        if (DepthInScene[scene] < 0) DepthInScene[scene] = depth;
        DepthSteady[scene] &= DepthInScene[scene] == depth;
    }
    FramesDrawn++;
    Snd_AdvanceTo(Snd_PlayingSong(), (int64_t)FramesDrawn * 44100 / 20);
    if (scene == QuitInScene && Music_GetTime() > 280000) GL32_PostQuit();
}

int RunDemo(int quitInScene)
{
    Log.clear();
    for (int i = 0; i < 13; i++) DepthInScene[i] = -1, DepthSteady[i] = true;
    FramesDrawn = 0;
    QuitInScene = quitInScene;
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    GL32_SetFrameHook(OnFrame);
    Demo_SetSceneHook(OnSceneEnd);
    SetupChoice choice = {64, 48, 0, 1, 44100};
    int code = Demo_Run(&choice);
    GL32_SetFrameHook(nullptr);
    Demo_SetSceneHook(nullptr);
    return code;
}

}  // namespace

TEST(Chain, WholeDemoEndsEachSceneOnTimeAndExitsZero)
{
    // The song's own timing (orders of about 5816.6 ms as rendered); each
    // end within a few 50 ms frames.
    const int endsMs[12] = {8700, 69800, 116400, 128000, 174500, 203600,
                            215300, 226900, 238500, 273400, 290900, 301700};
    EXPECT_EQ(RunDemo(0), 0);
    ASSERT_EQ(Log.size(), 12u);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(Log[i].position, i + 1);
        EXPECT_EQ(Log[i].result, 1) << "scene " << i + 1;
        EXPECT_NEAR(Log[i].timeMs, endsMs[i], 150) << "scene " << i + 1;
        EXPECT_EQ(Log[i].depthAfter, 0) << "scene " << i + 1 << ": attributes restored after it";
    }
    // Scene 9 pushes its own attributes, 10 and 11 are pushed by the entry,
    // 12 by nobody.
    const int depth[4] = {1, 1, 1, 0};
    for (int s = 9; s <= 12; s++) {
        EXPECT_EQ(DepthInScene[s], depth[s - 9]) << "scene " << s;
        EXPECT_TRUE(DepthSteady[s]) << "scene " << s;
    }
    EXPECT_EQ(GL32.hWnd, nullptr) << "shut down";
}

TEST(Chain, QuitInSceneElevenSkipsTheFinaleWithoutThePop)
{
    EXPECT_EQ(RunDemo(11), 0);
    ASSERT_EQ(Log.size(), 11u);
    EXPECT_EQ(Log[9].result, 1);
    EXPECT_EQ(Log[9].depthAfter, 0) << "scene 10's bracket popped after its normal end";
    EXPECT_EQ(Log[10].position, 11);
    EXPECT_EQ(Log[10].result, 0);
    EXPECT_EQ(Log[10].depthAfter, 1) << "scene 11's bracket left to the shutdown";
    EXPECT_EQ(GL32.hWnd, nullptr) << "shut down";
}
