// Escape in every phase of every scene, one table: the scene returns 0 at
// once, drawing no frame after the quit; every display list it made is
// gone; scenes 1 to 9 pop what they pushed, so the GL state is the one they
// were entered with; scenes 10 and 11 leave the entry's bracket (and the
// state inside it) to the entry, and scene 12 restores nothing.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include "music/music.h"
#include "scenes/scenes.h"
#include "tests/support/frame_checks.h"
#include "tests/support/scene_harness.h"
#include "tests/support/scene_script.h"

namespace {

enum Exit {
    RESTORES,     // pops its own push: the state as on entry
    LEAVES,       // inside the entry's bracket, which stays pushed
    UNBRACKETED,  // no push by anyone: the state as the scene left it
};

struct QuitCase {
    const char* name;
    int (*scene)();
    ScriptStep start;                  // the clock (and a flag) on entry
    std::vector<ScriptStep> steps;     // after each frame before the quit
    Exit exit;
    size_t lists;                      // display lists alive while it runs
    std::vector<GLenum> leftOn;        // capabilities the scene leaves on
};

const ScriptStep Stay = {-1, 0, 0, -1};

std::vector<ScriptStep> CreditsUpTo(int frames)
{
    return std::vector<ScriptStep>(CreditsScript, CreditsScript + frames);
}

const QuitCase Cases[] = {
    {"Opening1Fade", Scene_Opening, {0, 0, 0, -1}, {Stay, Stay}, RESTORES, 0, {}},
    {"Opening2Burst", Scene_Opening, {0, 0, 0, -1}, {{-1, 0, 0, 255}, Stay, Stay}, RESTORES, 0, {}},
    {"Credits1FadeIn", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(0), RESTORES, 0, {}},
    {"Credits2Turning", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(2), RESTORES, 0, {}},
    {"Credits3Tiles", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(4), RESTORES, 0, {}},
    {"Credits4Emblem", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(7), RESTORES, 0, {}},
    {"Credits5Lattice", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(8), RESTORES, 0, {}},
    {"Credits6Veil", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(11), RESTORES, 0, {}},
    {"Credits7Stretch", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(14), RESTORES, 0, {}},
    {"Credits8Title", Scene_Credits, {8727, 1, 32, -1}, CreditsUpTo(17), RESTORES, 0, {}},
    {"Pipes1VeiledTitle", Scene_Pipes, {69818, 12, 0, -1}, {Stay}, RESTORES, 4, {}},
    {"Pipes2OpenSky", Scene_Pipes, {69818, 13, 0, -1}, {Stay}, RESTORES, 4, {}},
    {"Tunnel", Scene_Tunnel, {116364, 20, 0, -1}, {{119364, 21, 0, -1}, {122364, 21, 0, -1}}, RESTORES, 3, {}},
    {"Fractals1Flight", Scene_Fractals, {130000, 22, 0, -1}, {}, RESTORES, 2, {}},
    {"Fractals2Tour", Scene_Fractals, {130000, 24, 0, -1}, {Stay}, RESTORES, 2, {}},
    {"Fractals3Corners", Scene_Fractals, {130000, 28, 0, -1}, {Stay, Stay}, RESTORES, 2, {}},
    {"Fractals4Dive", Scene_Fractals, {130000, 29, 0, -1}, {Stay, Stay, Stay}, RESTORES, 2, {}},
    {"Metaballs1Spikes", Scene_Metaballs, {185000, 30, 0, -1}, {}, RESTORES, 0, {}},
    {"Metaballs2Burst", Scene_Metaballs, {185000, 30, 50, -1}, {Stay}, RESTORES, 0, {}},
    {"Metaballs3Blobs", Scene_Metaballs, {185000, 31, 50, -1}, {Stay, Stay}, RESTORES, 0, {}},
    {"Attractor1Typing", Scene_Attractor, {210000, 35, 0, -1}, {Stay}, RESTORES, 0, {}},
    {"Attractor2FadeIn", Scene_Attractor, {210000, 36, 0, -1}, {Stay, Stay}, RESTORES, 0, {}},
    {"PipeLoops1Inside", Scene_PipeLoops, {220000, 37, 0, -1}, {Stay}, RESTORES, 2, {}},
    {"PipeLoops2SmallLoops", Scene_PipeLoops, {220000, 38, 0, -1}, {Stay, Stay}, RESTORES, 2, {}},
    {"Dome", Scene_Dome, {240000, 41, 0, -1}, {{250000, 46, 127, -1}}, LEAVES, 2, {GL_LIGHTING}},
    {"Greetings", Scene_Greetings, {300000, 47, 0, -1}, {{305000, 49, 100, -1}}, LEAVES, 0, {}},
    {"Finale1FadeIn", Scene_Finale, {290000, 50, 0, -1}, {}, UNBRACKETED, 0, {GL_LIGHTING, GL_BLEND}},
    {"Finale2Title", Scene_Finale, {290000, 50, 0, -1}, {{293000, 50, 63, -1}}, UNBRACKETED, 0, {GL_LIGHTING, GL_BLEND}},
    {"Finale3Fade", Scene_Finale, {290000, 50, 0, -1}, {{293000, 50, 63, -1}, {297000, 51, 0, -1}}, UNBRACKETED, 0,
     {GL_LIGHTING, GL_BLEND}},
};

// What a scene that pops its push must give back.
struct GlState {
    std::vector<GLboolean> caps;
    GLint polygonMode[2];
    bool operator==(const GlState& o) const
    {
        return caps == o.caps && polygonMode[0] == o.polygonMode[0] && polygonMode[1] == o.polygonMode[1];
    }
};

GlState ReadState()
{
    GlState s;
    for (GLenum cap : {GL_BLEND, GL_TEXTURE_2D, GL_LIGHTING, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_FOG})
        s.caps.push_back(glIsEnabled(cap));
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    return s;
}

void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

class Quit : public HarnessTest, public testing::WithParamInterface<QuitCase> {};

}  // namespace

TEST_P(Quit, ReturnsAtOnceFreeingWhatItMade)
{
    const QuitCase& c = GetParam();
    if (c.exit == LEAVES) glPushAttrib(GL_ALL_ATTRIB_BITS);   // the entry's bracket
    const GlState before = ReadState();
    const std::vector<unsigned int> listsBefore = LiveLists();
    const int quitFrame = (int)c.steps.size();
    Sync_Clear();
    Script_Apply(c.start);
    size_t during = 0;
    int frames = 0;
    int result = Harness_Run(c.scene, [&](int frame) {
        frames = frame + 1;
        during = LiveLists().size();
        if (frame == quitFrame) GL32_PostQuit();
        else if (frame < quitFrame) Script_Apply(c.steps[frame]);
    }, 40);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(frames, quitFrame + 1) << "frames drawn: none after the quit";
    EXPECT_EQ(during, listsBefore.size() + c.lists) << "display lists while it runs";
    EXPECT_EQ(LiveLists(), listsBefore) << "display lists deleted";
    EXPECT_EQ(Harness_AttribDepth(), c.exit == LEAVES ? 1 : 0);
    if (c.exit == RESTORES) {
        EXPECT_TRUE(ReadState() == before) << "attributes popped";
    }
    for (GLenum cap : c.leftOn) EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap << " left on";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    if (c.exit == LEAVES) glPopAttrib();
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, Quit, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });
