/*
 * Checks the glyph table first, then the mapping from characters to glyphs, and finally the quads
 * that text drawing sends to GL. ExpectQuads takes its expected widths and texture corners from
 * FontGlyphs, so the drawing tests rest on the values that the first test pins down. Tests that
 * read the table build it themselves and therefore do not depend on test order.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>
#include "tests/support/feedback.h"
#include "toolkit/font.h"
#include "toolkit/texture.h"

TEST(FontGlyphs, RectanglesAndAdvancesAreExactFloats)
{
    Font_BuildGlyphs();
    struct Case {
        int index;
        float left, top, right, bottom, advance;
    };
    // Glyphs start at the running sum of the widths before them in the row, and rows are 31 pixels
    // apart. The right edge lies one pixel short of the width: a is 17 wide, so it spans 210 to
    // 226 and advances 17 / 30 = 0.5666667.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 8 / 256.0f, 30 / 256.0f, 0.30000001192092896f},                       // comma, width 9
        {6, 180 / 256.0f, 0.0f, 209 / 256.0f, 30 / 256.0f, 1.0f},                               // at sign, width 30
        {7, 210 / 256.0f, 0.0f, 226 / 256.0f, 30 / 256.0f, 0.5666667222976685f},                // a, last of row 0
        {8, 0.0f, 31 / 256.0f, 18 / 256.0f, 61 / 256.0f, 19 * 0.03333333507180214f},            // b, next row
        {29, 150 / 256.0f, 93 / 256.0f, 175 / 256.0f, 123 / 256.0f, 26 * 0.03333333507180214f}, // w
        {32, 0.0f, 124 / 256.0f, 16 / 256.0f, 154 / 256.0f, 0.5666667222976685f},               // z alone on the last row
    };
    for (const Case& c : cases) {
        const Glyph& g = FontGlyphs[c.index];
        SCOPED_TRACE(c.index);
        EXPECT_EQ(g.texLeft, c.left);
        EXPECT_EQ(g.texTop, c.top);
        EXPECT_EQ(g.texRight, c.right);
        EXPECT_EQ(g.texBottom, c.bottom);
        EXPECT_EQ(g.advance, c.advance);
    }
    for (int i = 0; i < FontGlyphCount; i++) {
        EXPECT_EQ(FontGlyphs[i].height, 1.0f) << i;
        // Multiplying the rounded float by 30 brings the width back only approximately, hence the
        // tolerance.
        EXPECT_NEAR(FontGlyphs[i].advance * 30.0, FontPixelWidths[i], 1e-5) << i;
    }
}

TEST(FontGlyphs, CharactersMapToAtlasIndices)
{
    // Letters count from 7 in either case, so m, twelve after a, gives 19. The bracket, backquote
    // and brace sit right beside the letter ranges in ASCII and catch a range test that is off by
    // one.
    const struct {
        char c;
        int index;
    } cases[] = {
        {'a', 7}, {'A', 7}, {'z', 32}, {'Z', 32}, {'m', 19}, {'M', 19},
        {',', 0}, {'.', 1}, {':', 2}, {'!', 3}, {'(', 4}, {')', 5}, {'@', 6},
        {'1', 0}, {'-', 0}, {'\'', 0}, {'[', 0}, {'`', 0}, {'{', 0}, {'?', 0},
        {(char)0xE9, 0}, {(char)0xC1, 0},   // bytes above 127 are negative and not letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(Font_GlyphIndex(c.c), c.index) << "character " << (int)c.c;
}

class TextDraw : public FeedbackTest {};

namespace {
// Pen position in units of the line height, and an index into FontGlyphs that supplies the rest of
// the quad.
struct Quad {
    float left, bottom;
    int glyph;
};

// Checks the four vertices of each drawn quad: order, positions and texture corners.
void ExpectQuads(const char* text, int count, const std::vector<Quad>& expected)
{
    SCOPED_TRACE(testing::Message() << "text \"" << text << "\" count " << count);
    Feedback_ObjectView(64);
    auto quads = Feedback_Quads(Feedback_Capture([&] { Text_Draw(text, count); }));
    // A wrong count has to stop here, because the loop indexes expected by the number of quads
    // drawn.
    ASSERT_EQ(quads.size(), expected.size());
    for (size_t i = 0; i < quads.size(); i++) {
        const Glyph& g = FontGlyphs[expected[i].glyph];
        // The quad is as wide as the advance, so neighbouring glyphs touch.
        float l = expected[i].left, b = expected[i].bottom, r = l + g.advance, t = b + 1.0f;
        // Counter-clockwise from the top right corner. Texture rows run downward, so texTop
        // belongs to the upper vertices.
        const float want[4][4] = {
            {r, t, g.texRight, g.texTop}, {l, t, g.texLeft, g.texTop},
            {l, b, g.texLeft, g.texBottom}, {r, b, g.texRight, g.texBottom},
        };
        for (int k = 0; k < 4; k++) {
            const FeedbackVertex& v = quads[i][k];
            EXPECT_EQ(v.x, want[k][0]) << "quad " << i << " vertex " << k;
            EXPECT_EQ(v.y, want[k][1]) << "quad " << i << " vertex " << k;
            EXPECT_EQ(v.tex[0], want[k][2]) << "quad " << i << " vertex " << k;
            EXPECT_EQ(v.tex[1], want[k][3]) << "quad " << i << " vertex " << k;
        }
    }
}
}  // namespace

TEST_F(TextDraw, TextDrawsOneQuadPerGlyphWithPenMoves)
{
    Font_BuildGlyphs();
    const float a = FontGlyphs[7].advance, comma = FontGlyphs[0].advance;
    ExpectQuads("ab", 1, {{0, 0, 7}});
    ExpectQuads("ab", 2, {{0, 0, 7}, {a, 0, 8}});
    ExpectQuads("ab", 100, {{0, 0, 7}, {a, 0, 8}});           // stops at the terminating zero
    ExpectQuads("ab", 0, {});
    ExpectQuads("ab", -5, {});
    ExpectQuads("", 10, {});
    ExpectQuads("a b", 3, {{0, 0, 7}, {a + 0.4f, 0, 8}});     // a blank is 0.4 wide
    ExpectQuads("a b", 2, {{0, 0, 7}});                       // the blank uses up the count
    // The line feed uses up one of the count too: with 2 instead of 3, b would be missing.
    ExpectQuads("a\nb", 3, {{0, 0, 7}, {0, -1, 8}});          // a line feed goes back and down
    ExpectQuads("a\n\nZ", 4, {{0, 0, 7}, {0, -2, 32}});
    // Neither 1 nor the hyphen has a glyph, so both draw the comma and move the pen by its width.
    ExpectQuads("A1-", 3, {{0, 0, 7}, {a, 0, 0}, {a + comma, 0, 0}});
    EXPECT_FLOAT_EQ(a + 0.4f, 0.9666667f);
}

TEST_F(TextDraw, TextBindsTheFontAndChangesNothingElse)
{
    ASSERT_EQ(Textures_Build(), 1);
    Font_BuildGlyphs();
    for (const char* text : {"", "ab"}) {
        // Unbinding first keeps the binding of the previous round from passing the check. The
        // count of 0 shows that the font is bound even when nothing is drawn.
        glBindTexture(GL_TEXTURE_2D, 0);
        Text_Draw(text, 0);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, TexFont.name) << '"' << text << '"';
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    Textures_Free();
}
