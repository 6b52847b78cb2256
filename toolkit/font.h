// The proportional bitmap font in TexFont (33 glyphs) and text drawing.
#pragma once

enum { FontGlyphCount = 33 };

struct Glyph {
    float texLeft, texTop, texRight, texBottom;  // texture rectangle
    float height;                                // quad height, text units (1)
    float advance;                               // quad width and pen advance
};

extern const int FontPixelWidths[FontGlyphCount];   // glyph widths in atlas pixels
extern Glyph FontGlyphs[FontGlyphCount];

int Font_BuildGlyphs();
// 0 to 32: , . : ! ( ) @ then a..z (either case); anything else draws as a comma.
int Font_GlyphIndex(char c);
// Draws at most count characters from the pen at (0, 0): one textured quad per
// glyph, 0.4 units per blank, a line feed moves one unit down. Binds TexFont only.
void Text_Draw(const char* text, int count);
