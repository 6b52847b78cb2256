/*
 * Turns a table of glyph widths into texture rectangles and pen advances, then draws strings from
 * them as textured quads. Font_BuildGlyphs has to run before Text_Draw, because the shared
 * FontGlyphs table holds zeros until then and the quads would have no size. The width table, the
 * atlas cells and Font_GlyphIndex must keep one glyph order.
 */
#include "toolkit/font.h"
#include "toolkit/texture.h"
#include <GL/gl.h>

const int FontPixelWidths[FontGlyphCount] = {
    9, 9, 9, 9, 11, 11, 30,                              // , . : ! ( ) @
    17, 19, 18, 19, 18, 13, 18, 17, 9, 12, 17, 9, 25,    // a to m
    17, 19, 19, 19, 13, 17, 13, 17, 19, 26, 18, 19, 17,  // n to z
};

Glyph FontGlyphs[FontGlyphCount];

int Font_BuildGlyphs()
{
    // Atlas cells are 30 pixels apart across and 31 down; 30 pixels make one
    // unit of width, 31 one unit of height. Every step is stored as a float.
    const float inv30 = 0.03333333507180214f, inv31 = 0.032258063554763794f;
    for (int i = 0; i < FontGlyphCount; i++) {
        float x0 = (float)(30 * (i % 8));
        float y0 = (float)(31 * (i / 8));
        float y1 = y0 + 31.0f - 1.0f;
        // x1 is the last pixel inside the glyph, hence the 1 added back for the advance: 'a' is
        // slot 7 and 17 pixels wide, so x0 = 210, x1 = 226 and the advance is 17/30.
        float x1 = (float)FontPixelWidths[i] + x0 - 1.0f;
        Glyph& g = FontGlyphs[i];
        g.advance = (x1 - x0 + 1.0f) * inv30;
        g.height = (y1 - y0 + 1.0f) * inv31;
        g.texLeft = x0 * 0.00390625f;
        g.texTop = y0 * 0.00390625f;
        g.texRight = x1 * 0.00390625f;
        g.texBottom = y1 * 0.00390625f;
    }
    return 1;
}

int Font_GlyphIndex(char c)
{
    // Bytes above 127 turn negative on every platform and end in the default case.
    int s = (signed char)c;
    if (s >= 'a' && s <= 'z')
        s -= 'a' - 'A';
    // 'A' is 65, so the letters start at slot 7, behind the punctuation.
    if (s >= 'A' && s <= 'Z')
        return s - 58;
    switch (s) {
    case '!': return 3;
    case '(': return 4;
    case ')': return 5;
    case ',': return 0;
    case '.': return 1;
    case ':': return 2;
    case '@': return 6;
    default: return 0;
    }
}

void Text_Draw(const char* text, int count)
{
    // Bound before the empty test, so even an empty text leaves TexFont bound.
    TexFont.Bind();
    if (text[0] == 0)
        return;
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < count; i++) {
        char c = text[i];
        if (c == ' ') {
            x = x + 0.4f;
        } else if (c == '\n') {
            x = 0.0f;
            y = y - 1.0f;
        } else {
            const Glyph& g = FontGlyphs[Font_GlyphIndex(c)];
            float right = x + g.advance;
            float top = y + g.height;
            glBegin(GL_QUADS);
            glTexCoord2f(g.texRight, g.texTop);
            glVertex2f(right, top);
            glTexCoord2f(g.texLeft, g.texTop);
            glVertex2f(x, top);
            glTexCoord2f(g.texLeft, g.texBottom);
            glVertex2f(x, y);
            glTexCoord2f(g.texRight, g.texBottom);
            glVertex2f(right, y);
            glEnd();
            x = right;
        }
        if (text[i + 1] == 0)
            break;
    }
}
