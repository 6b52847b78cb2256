// Start-up, the scene chain and shutdown, in the demo's fixed order.
#include "shell/demo.h"

#include <GL/gl.h>
#include "assets/assets.h"
#include "scenes/greetings.h"
#include "scenes/scenes.h"
#include "gl32/gl32.h"
#include "toolkit/font.h"
#include "toolkit/ico.h"
#include "toolkit/mc.h"
#include "toolkit/random.h"
#include "toolkit/texture.h"

int DemoScene;
static DemoSceneHook SceneHook;

void Demo_SetSceneHook(DemoSceneHook hook)
{
    SceneHook = hook;
}

// Scenes 10 and 11 are bracketed by the entry: pushed before, popped only
// after a normal end.
struct ChainLink {
    int (*scene)();
    bool bracket;
};

static const ChainLink Chain[] = {
    {Scene_Opening, false},
    {Scene_Credits, false},
    {Scene_Pipes, false},
    {Scene_Tunnel, false},
    {Scene_Fractals, false},
    {Scene_Metaballs, false},
    {Scene_Attractor, false},
    {Scene_PipeLoops, false},
    {Scene_WordMorph, false},
    {Scene_Dome, true},
    {Scene_Greetings, true},
    {Scene_Finale, false},
};

static int RunScene(int position, const ChainLink& link)
{
    DemoScene = position;
    if (link.bracket) glPushAttrib(GL_ALL_ATTRIB_BITS);
    int result = link.scene();
    if (link.bracket && result) glPopAttrib();
    DemoScene = 0;
    if (SceneHook) SceneHook(position, result);
    return result;
}

// The last scene's result is ignored: the shutdown follows either way.
static void RunChain()
{
    const int count = sizeof Chain / sizeof Chain[0];
    for (int i = 0; i < count; i++)
        if (!RunScene(i + 1, Chain[i])) return;
}

static void ToolkitBox(const char* text, const char* caption)
{
    GL32_MessageBox(text, caption, GL32_ICON_NONE);
}

// The tables and textures the scenes read; 0 when a texture could not be made.
// The generator starts again from seed 1, so every run in a process draws the
// same pictures as the first.
static int Precompute()
{
    Rand_Seed(1);
    ToolkitMessageBox = ToolkitBox;
    if (!Textures_Build()) return 0;
    Ico_ComputeFaceNormals();
    Geo_Build();
    Font_BuildGlyphs();
    Mc_BuildEdgeTable();
    Greetings_OpenFrameStore();
    return 1;
}

int Demo_Start(const SetupChoice* choice)
{
    if (!Music_Init(choice, "Quillory", Reshape, ModuleData, (int)ModuleDataLength))
        return DEMO_NO_WINDOW;
    if (!Precompute()) return DEMO_NO_TEXTURES;
    Sync_Clear();
    Music_SetZxxCallback(Sync_OnZxx);
    Music_Play();
    return DEMO_PLAYING;
}

void Demo_Stop()
{
    Greetings_CloseFrameStore();
    Textures_Free();
    Music_Stop();
    Music_Shutdown();
}

int Demo_Run(const SetupChoice* choice)
{
    int started = Demo_Start(choice);
    if (started == DEMO_NO_WINDOW) return 1;
    if (started == DEMO_PLAYING) RunChain();
    Demo_Stop();
    return started == DEMO_PLAYING ? 0 : 1;
}
