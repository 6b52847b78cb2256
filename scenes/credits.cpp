// Scene 2: on white, a disc of flickering noise fades in and turns, blue
// tiles zoom down and flash on a beat, the emblem pops up, a cube lattice
// tumbles while the credits are typed and a ring of discs pulses, then a
// fade to white and the title stretching in, held until order 12.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/credits.h"
#include "scenes/picture.h"

#include <GL/gl.h>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/font.h"
#include "toolkit/motion.h"
#include "toolkit/random.h"
#include "toolkit/texture.h"

// Each of the first three lines is followed by 24 blanks: at one character
// per 100 ms they make a 2.5 s pause before the next line.
#define PAUSE "                        "
const char CreditsText[] = "code::tandor" PAUSE "\ngraphics::dravo" PAUSE "\nlyrics::fennet" PAUSE
                           "\nmusic::dravo";
#undef PAUSE
static_assert(sizeof CreditsText == 129, "the credits are 128 characters");

void Credits_DrawFan(unsigned char grey, int shift, unsigned char alpha)
{
    const float a = 0.024543688f;   // one 256th of a turn
    Rand_Seed(0);
    glBegin(GL_TRIANGLE_FAN);
    glColor4ub(grey, grey, grey, alpha);
    glVertex2f(0, 0);
    int p = ((shift + Rand_Next()) & 63) + 64;
    glColor4ub(p, p, p + 40, alpha);
    glVertex2f(10, 0);
    for (int i = 1; i < 256; i++) {
        int q = ((shift + Rand_Next()) & 63) + 128;
        glColor4ub(q, q, q + 40, alpha);
        double r = i * (double)a;
        glVertex2f((float)(10 * std::cos(r)), (float)(10 * std::sin(r)));
    }
    glColor4ub(p, p, p + 40, alpha);
    glVertex2f(10, 0);
    glEnd();
}

void Credits_DrawTiles(unsigned char red, unsigned char green, unsigned char blue, int shift, float fade)
{
    Rand_Seed(5249);
    glBegin(GL_QUADS);
    for (int y = -10; y < 10; y++) {
        for (int x = -10; x < 10; x++) {
            int alpha = (int)((((Rand_Next() + shift) % 32) + 16) * (double)fade);
            glColor4ub(red, green, blue, (GLubyte)alpha);
            glVertex2i(x + 1, y + 1);
            glVertex2i(x, y + 1);
            glVertex2i(x, y);
            glVertex2i(x + 1, y);
        }
    }
    glEnd();
}

void Credits_DrawDiscRing(float radius, float angle, float cx, float cy)
{
    TexDisc.Bind();
    for (int k = 0; k < 8; k++) {
        double phi = (45 * k + angle) * (double)0.017453289f;
        Picture_Quad((float)(radius * std::cos(phi) + cx), (float)(radius * std::sin(phi) + cy), 0.75f, 0.75f);
    }
}

// 27 wire cubes of side 2 on a 3 x 3 x 3 lattice, 3 apart: each is the strip
// of its four side faces, whose outlines give all twelve edges.
void Credits_DrawCubeLattice(unsigned char red, unsigned char green, unsigned char blue,
                             unsigned char alpha)
{
    static const int Strip[10][3] = {
        {1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}, {-1, 1, -1},
        {-1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {1, -1, 1},
    };
    glColor4ub(red, green, blue, alpha);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (int z = -3; z <= 3; z += 3)
        for (int y = -3; y <= 3; y += 3)
            for (int x = -3; x <= 3; x += 3) {
                glBegin(GL_QUAD_STRIP);
                for (const int* v : Strip) glVertex3i(x + v[0], y + v[1], z + v[2]);
                glEnd();
            }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

namespace {

GLubyte CentreGrey;
bool FlashArmed;
bool LatticeArmed;

// Every frame starts on white in the plane z = -20.
bool PumpAndClear()
{
    if (!PumpMessages()) return false;
    Scene_Clear(1, 1, 1, 1, GL_COLOR_BUFFER_BIT);
    glTranslatef(0, 0, -20);
    return true;
}

float Turn()
{
    return (float)(Timer_Elapsed(0) * (double)0.03125f);
}

void DrawTurningFan(GLubyte grey)
{
    glPushMatrix();
    glRotatef(Turn(), 0, 0, 1);
    Credits_DrawFan(grey, Music_GetTime() >> 4, 255);
    glPopMatrix();
}

void DrawCounterTiles(GLubyte red, GLubyte green, GLubyte blue, float fade)
{
    glRotatef(-Turn(), 0, 0, 1);
    Credits_DrawTiles(red, green, blue, Music_GetTime() >> 7, fade);
}

void BlendOver()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void DrawEmblem()
{
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    TexEmblem.Bind();
    Picture_Quad(0, 0, 4, 4);
}

void DrawTitle()
{
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    TexTitle.Bind();
    Picture_Quad(0, 0, 8, 4);
    glDisable(GL_TEXTURE_2D);
}

void DrawFadeIn()
{
    int alpha = Timer_Elapsed(0) / 10;
    if (alpha > 255) alpha = 255;
    Credits_DrawFan(220, Music_GetTime() >> 4, (GLubyte)alpha);
}

// Until the first beat the centre flickers through 220, 237 and 254, a new
// grey every 8 ms; with reduced motion it holds at 220.
void DrawTurning()
{
    glRotatef(Turn(), 0, 0, 1);
    if (!SyncFlags[0] && !Motion_Reduced()) {
        double s = std::sin((Music_GetTime() / 8) * 0.785398);
        CentreGrey = (GLubyte)(int)(220 + 35 * s * s);
    }
    Credits_DrawFan(CentreGrey, Music_GetTime() >> 4, 255);
}

// Only the first beat of the phase flashes: flag 0 stays set.
void DrawZoomingTiles()
{
    DrawTurningFan(CentreGrey);
    BlendOver();
    glPushMatrix();
    int e1 = Timer_Elapsed(1);
    float s = (float)(8 - e1 * (double)0.004f);
    if (s < 1) s = 1;
    glScalef(s, s, s);
    float fade = (float)(e1 * (double)0.002f);
    if (fade > 1) fade = 1;
    int red = 0, green = 128, blue = 192;
    if (SyncFlags[0]) {
        if (FlashArmed) {
            Timer_Start(2);
            FlashArmed = false;
        }
        int flash = 255 - Timer_Elapsed(2) / 3;
        red = flash > 0 ? flash : 0;
        green = flash > 128 ? flash : 128;
        blue = flash > 192 ? flash : 192;
    }
    DrawCounterTiles((GLubyte)red, (GLubyte)green, (GLubyte)blue, fade);
    glPopMatrix();
    glDisable(GL_BLEND);
}

// The emblem grows in over 500 ms with a jitter that dies within 1500 ms.
void DrawEmblemPop()
{
    DrawTurningFan(220);
    BlendOver();
    glPushMatrix();
    DrawCounterTiles(0, 128, 192, 1.0f);
    glPopMatrix();
    glColor4f(1, 1, 1, 1);
    int e1 = Timer_Elapsed(1);
    float grow = (float)(e1 * (double)0.002f);
    if (grow > 1) grow = 1;
    float wobble = (float)(0.1f - e1 * (double)0.00006666667f);
    if (wobble < 0) wobble = 0;
    float size = (float)(grow + wobble * std::sin((double)Timer_Elapsed(1)));
    glScalef(size, size, size);
    DrawEmblem();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// Steps shared by the lattice phase and the fade: fan, lattice, tiles,
// emblem and the credits text; texturing and blending stay on.
void DrawCreditsLayers(GLubyte latticeAlpha, int textCount)
{
    DrawTurningFan(220);
    BlendOver();
    glPushMatrix();
    glRotatef((float)(Music_GetTime() * (double)0.016666668f), 1, 0, 0);
    glRotatef((float)(Music_GetTime() * (double)0.025f), 0, 1, 0);
    glRotatef((float)(Music_GetTime() * (double)0.05f), 0, 0, 1);
    Credits_DrawCubeLattice(128, 144, 160, latticeAlpha);
    glPopMatrix();
    glPushMatrix();
    DrawCounterTiles(0, 128, 192, 1.0f);
    glPopMatrix();
    DrawEmblem();
    glColor4f(1, 1, 1, 1);
    glPushMatrix();
    glTranslatef(1, -3, 0);
    glScalef(0.75f, 0.75f, 0.75f);
    Text_Draw(CreditsText, textCount);
    glPopMatrix();
}

// The lattice fades in from order 7; every beat snaps the disc ring out to
// radius 3, from where it shrinks back to 2 within 75 ms.
void DrawLattice()
{
    if (LatticeArmed && Music_GetOrder() >= 7) {
        Timer_Start(3);
        LatticeArmed = false;
    }
    int alpha = 0;
    if (!LatticeArmed) {
        alpha = Timer_Elapsed(3) / 20;
        if (alpha > 255) alpha = 255;
    }
    DrawCreditsLayers((GLubyte)alpha, Timer_Elapsed(1) / 100);
    glColor4f(1, 1, 1, 1);
    if (SyncFlags[0]) {
        SyncFlags[0] = 0;
        Timer_Start(2);
    }
    float radius = (float)(3 - Timer_Elapsed(2) * (double)0.013333334f);
    if (radius < 2) radius = 2;
    float angle = (float)(Timer_Elapsed(1) * (double)0.05f);
    float cy = (float)(9 - Timer_Elapsed(1) * (double)0.0005047956f);
    Credits_DrawDiscRing(radius, angle, 5.25f, cy);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

int DrawVeil()
{
    DrawCreditsLayers(255, 256);
    glDisable(GL_TEXTURE_2D);
    int veil = Timer_Elapsed(1) / 5;
    if (veil > 255) veil = 255;
    glColor4ub(255, 255, 255, (GLubyte)veil);
    glRecti(-8, -6, 8, 6);
    glDisable(GL_BLEND);
    return veil;
}

// The title shrinks from twenty times its width while a white veil lifts.
float DrawStretch()
{
    int e0 = Timer_Elapsed(0);
    float sx = (float)(20 - e0 * (double)0.013333334f);
    if (sx < 1) sx = 1;
    glScalef(sx, 1, 1);
    DrawTitle();
    BlendOver();
    int veil = (int)(255 - Timer_Elapsed(0) * (double)0.25f);
    if (veil < 0) veil = 0;
    glColor4ub(255, 255, 255, (GLubyte)veil);
    glRecti(-8, -4, 8, 4);
    glDisable(GL_BLEND);
    return sx;
}

// Runs a phase until the song's next section mark (flag 254); false on quit.
bool UntilSection(void (*draw)())
{
    do {
        if (!PumpAndClear()) return false;
        draw();
        EndFrame();
    } while (!SyncFlags[254]);
    return true;
}

}  // namespace

int Scene_Credits()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    BlendOver();
    Timer_Start(0);

    if (!UntilSection(DrawFadeIn)) return Scene_Leave(0);
    SyncFlags[254] = 0;   // a beat seen here stays set and stops the flicker
    glDisable(GL_BLEND);
    Timer_Start(0);
    CentreGrey = 220;

    if (!UntilSection(DrawTurning)) return Scene_Leave(0);
    Sync_Clear();
    Timer_Start(1);
    FlashArmed = true;

    if (!UntilSection(DrawZoomingTiles)) return Scene_Leave(0);
    Sync_Clear();
    Timer_Start(1);

    if (!UntilSection(DrawEmblemPop)) return Scene_Leave(0);
    Sync_Clear();
    Timer_Start(1);
    LatticeArmed = true;

    if (!UntilSection(DrawLattice)) return Scene_Leave(0);
    Sync_Clear();
    Music_SeekOrder(11, 0);
    Timer_Start(1);

    int veil;
    do {
        if (!PumpAndClear()) return Scene_Leave(0);
        veil = DrawVeil();
        EndFrame();
    } while (veil < 255);
    Timer_Start(0);

    float sx;
    do {
        if (!PumpAndClear()) return Scene_Leave(0);
        sx = DrawStretch();
        EndFrame();
    } while (sx != 1);

    do {
        if (!PumpAndClear()) return Scene_Leave(0);
        DrawTitle();
        EndFrame();
    } while (Music_GetOrder() < 12);
    return Scene_Leave(1);
}
