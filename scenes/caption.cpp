/*
 * Draws a box of three lyric lines, the lowest being typed out, and moves it through a fixed
 * table. Caption_Draw reads the state that Caption_Pace sets from timer 3, so a scene starts that
 * timer and calls both every frame. The index must stay between 2 and the last slot.
 */
#include "scenes/caption.h"
#include "scenes/picture.h"

#include <GL/gl.h>
#include "music/music.h"
#include "toolkit/font.h"
#include "toolkit/texture.h"

const char LyricSlots[LyricSlotCount][LyricSlotLength] = {
    "",
    "",
    "ink runs down the evening wire",
    "a quill that writes in light",
    "every line a little fire",
    "burning slowly through the night",
    "hold the page, the page holds you",
    "",
    "strange loops turning (round again)",
    "",
    "follow me into the blue",
    "where the curves forget their end",
    "",
    "follow me into the blue",
    "every knot a kind of friend",
    "",
    "sign it with an @ and go:",
    "the last line fades. so long!",
    "",
    "",
    "",
};

void Caption_Draw(const Caption& caption)
{
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLoadIdentity();
    glTranslatef(-2, -4, -20);
    glScalef(0.5f, 0.5f, 0.5f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    TexFrame.Bind();
    Picture_Quad(0, 0, 10, 2);
    glTranslatef(-9.1f, 0.7f, 0);
    // The two upper lines are already typed, so their limit of 256 is meant to show them whole.
    Text_Draw(LyricSlots[caption.index - 2], 256);
    glTranslatef(0, -1.2f, 0);
    Text_Draw(LyricSlots[caption.index - 1], 256);
    glTranslatef(0, -1.2f, 0);
    Text_Draw(LyricSlots[caption.index], caption.typed);
}

void Caption_Pace(Caption& caption)
{
    caption.typed = Timer_Elapsed(3) / 30;
    // A reading of 1110 gives 37 and moves on to the next slot, empty ones included.
    if (caption.typed > 36) {
        // Scene 8 outlasts the table: the index stops at the last slot and
        // the box holds the three empty slots at the end.
        if (caption.index < LyricSlotCount - 1) caption.index++;
        Timer_Start(3);
        caption.typed = 0;
    }
}
