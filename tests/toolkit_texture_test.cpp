/*
 * Checks how embedded RGB pictures become RGBA textures, from single pixels up to what GL holds. A
 * table fixes the conversion rules first, and the build test then uses the same converter to work
 * out the bytes it expects. Tests that create or free textures share the global Tex objects and a
 * GL context, so those that build also free before they end. The last tests need no context: they
 * read the picture bytes for the sizes, key colour and glyph spacing that conversion and text
 * drawing rely on.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "assets/assets.h"
#include "tests/support/feedback.h"
#include "toolkit/font.h"
#include "toolkit/texture.h"

TEST(TextureRules, PixelsConvertByTheirPicturesRule)
{
    // The frame rows fit an alpha of 127 plus half of red (201 gives 227), the disc rows 127 plus
    // a sixteenth (200 gives 139). For the emblem, red and green are cut to nine tenths before the
    // luminance is taken: 12, 11, 10 becomes 10, 9, 10, and L is formed from those.
    const struct {
        TextureRule rule;
        unsigned char in[3], out[4];
    } cases[] = {
        {RuleTitle, {255, 0, 0}, {255, 255, 255, 255}},   // key turns opaque white
        {RuleTitle, {254, 0, 0}, {254, 0, 0, 255}},
        {RuleTitle, {255, 0, 1}, {255, 0, 1, 255}},
        {RuleFrame, {0, 0, 0}, {0, 0, 0, 127}},
        {RuleFrame, {255, 255, 255}, {255, 255, 255, 254}},
        {RuleFrame, {255, 0, 0}, {0, 0, 0, 0}},           // key becomes a hole
        {RuleFrame, {201, 9, 9}, {201, 9, 9, 227}},
        {RuleDisc, {200, 200, 200}, {200, 200, 200, 139}},
        {RuleDisc, {255, 0, 0}, {0, 0, 0, 0}},
        {RuleDisc, {15, 90, 90}, {15, 90, 90, 127}},
        {RuleEmblem, {255, 255, 255}, {229, 229, 255, 255}},
        {RuleEmblem, {10, 10, 10}, {9, 9, 10, 81}},
        {RuleEmblem, {0, 0, 0}, {0, 0, 0, 0}},
        {RuleEmblem, {12, 11, 10}, {10, 9, 10, 81}},      // L = floor(1.1 + 5.31 + 3.0) = 9
        {RuleEmblem, {255, 0, 0}, {229, 0, 0, 255}},      // no key: L = 68
        {RuleFont, {255, 255, 255}, {255, 255, 255, 255}},
        {RuleFont, {0, 0, 0}, {0, 0, 0, 0}},
        {RuleFont, {255, 0, 0}, {255, 0, 0, 255}},        // no key: alpha is red
        {RuleFont, {100, 30, 7}, {100, 30, 7, 100}},
    };
    for (const auto& c : cases) {
        // Filled with values that no row expects in these places, so a byte the converter leaves
        // unwritten shows up as a mismatch.
        unsigned char out[4] = {1, 2, 3, 4};
        Textures_ConvertPixel(c.rule, c.in, out);
        EXPECT_EQ(0, std::memcmp(out, c.out, 4))
            << "rule " << c.rule << " pixel " << (int)c.in[0] << "," << (int)c.in[1] << "," << (int)c.in[2]
            << " gave " << (int)out[0] << "," << (int)out[1] << "," << (int)out[2] << "," << (int)out[3];
    }
}

class Textures : public FeedbackTest {};

TEST_F(Textures, CreateFailsWithoutANameWhenTheBufferCannotBeHad)
{
    // The first size needs 2^62 bytes, a product that wraps to 0 in 32 bits and could then pass
    // for a tiny request. The other two have one negative side each.
    for (auto size : {std::make_pair(1 << 30, 1 << 30), std::make_pair(-1, 4), std::make_pair(4, -1)}) {
        Texture t;
        EXPECT_EQ(t.Create(size.first, size.second), 0) << size.first << "x" << size.second;
        EXPECT_EQ(t.Pixels(), nullptr);
        // Destroy has to be harmless on a texture whose Create failed; the error check at the end
        // covers it.
        t.Destroy();
    }
    // No name was generated: the next one handed out is still the first.
    GLuint name = 0;
    // Expecting 1 holds only while no other texture name is in use in this context.
    glGenTextures(1, &name);
    EXPECT_EQ(name, 1u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Textures, DestroyReleasesOnlyOnce)
{
    Texture a;
    ASSERT_EQ(a.Create(2, 2), 1);
    // Kept in a local, because the checks below need the old name whatever Destroy does to the
    // member.
    GLuint name = a.name;
    a.Destroy();
    EXPECT_EQ(a.Pixels(), nullptr);
    EXPECT_FALSE(glIsTexture(name));
    glBindTexture(GL_TEXTURE_2D, name);   // the name now belongs to someone else
    a.Destroy();                          // must leave it alone
    EXPECT_TRUE(glIsTexture(name));
}

TEST_F(Textures, BuildConvertsUploadsAndFreeReleasesAllFive)
{
    ASSERT_EQ(Textures_Build(), 1);
    // Sizes are written out here instead of being read from the textures, so a picture paired with
    // the wrong size or rule is caught.
    const struct {
        Texture* tex;
        const unsigned char* picture;
        int w, h;
        TextureRule rule;
    } all[] = {
        {&TexTitle, PicTitle, 256, 128, RuleTitle}, {&TexFrame, PicFrame, 256, 128, RuleFrame},
        {&TexEmblem, PicEmblem, 256, 256, RuleEmblem}, {&TexDisc, PicDisc, 64, 64, RuleDisc},
        {&TexFont, PicFont, 256, 256, RuleFont},
    };
    std::vector<GLuint> names;
    for (const auto& t : all) {
        SCOPED_TRACE(t.rule);
        ASSERT_NE(t.tex->Pixels(), nullptr);
        EXPECT_EQ(t.tex->width, t.w);
        EXPECT_EQ(t.tex->height, t.h);
        // Three bytes in and four out per pixel: the 256 by 128 title reads 98304 bytes and fills
        // 131072.
        std::vector<unsigned char> want(t.w * t.h * 4);
        for (int i = 0; i < t.w * t.h; i++) Textures_ConvertPixel(t.rule, t.picture + 3 * i, &want[4 * i]);
        EXPECT_EQ(0, std::memcmp(t.tex->Pixels(), want.data(), want.size()));
        // What GL holds is the buffer, top row first.
        t.tex->Bind();
        std::vector<unsigned char> held(want.size());
        // RGBA rows are a multiple of four bytes long, so GL's default pack alignment adds no
        // padding and the buffers compare directly.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, held.data());
        EXPECT_EQ(held, want);
        GLint v;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
        EXPECT_EQ(v, GL_LINEAR);
        // GL's default minifying filter wants mipmaps, and a texture with only level 0 would be
        // incomplete under it.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        EXPECT_EQ(v, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
        EXPECT_EQ(v, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
        EXPECT_EQ(v, GL_REPEAT);
        // Saved for the check after Textures_Free, which needs the names once the textures are
        // gone.
        names.push_back(t.tex->name);
    }
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    Textures_Free();
    for (const auto& t : all) EXPECT_EQ(t.tex->Pixels(), nullptr);
    for (GLuint n : names) EXPECT_FALSE(glIsTexture(n)) << n;
}

TEST_F(Textures, FreeAfterAPartialBuildReleasesWhatWasMade)
{
    // As after a build that stopped at the emblem: title and frame exist.
    ASSERT_EQ(TexTitle.Create(4, 4), 1);
    ASSERT_EQ(TexFrame.Create(4, 4), 1);
    // A generated name counts as a texture only once it has been bound. Binding both makes the
    // later false answers mean deletion.
    TexTitle.Bind();
    TexFrame.Bind();
    GLuint made[2] = {TexTitle.name, TexFrame.name};
    GLuint other = 0;
    // A bystander that Textures_Free must not touch, even though three of its five textures were
    // not created here.
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    Textures_Free();
    EXPECT_FALSE(glIsTexture(made[0]));
    EXPECT_FALSE(glIsTexture(made[1]));
    EXPECT_TRUE(glIsTexture(other));
    for (Texture* t : {&TexTitle, &TexFrame, &TexEmblem, &TexDisc, &TexFont}) EXPECT_EQ(t->Pixels(), nullptr);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Textures, BuildLeavesTheFontBound)
{
    ASSERT_EQ(Textures_Build(), 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Compared before the free, since deleting the bound texture sets the binding back to 0.
    EXPECT_EQ((GLuint)bound, TexFont.name);
    Textures_Free();
}

// ---- the generated pictures, as embedded ----

namespace {
struct Rgb {
    int r, g, b;
};
// No bounds check, so x must stay below w and y below the height. In a 256 wide picture (128, 64)
// starts at byte 3 * (64 * 256 + 128) = 49536.
Rgb At(const unsigned char* pic, int w, int x, int y)
{
    const unsigned char* p = pic + 3 * (y * w + x);
    return {p[0], p[1], p[2]};
}
// The match is exact: 254, 0, 0 is an ordinary colour.
bool IsKey(Rgb c)
{
    return c.r == 255 && c.g == 0 && c.b == 0;
}
}  // namespace

TEST(Pictures, SizesAndKeyColour)
{
    const struct {
        const char* name;
        const unsigned char* pic;
        unsigned length;
        int w, h;
        bool keyed;      // key colour all round the border
    } pics[] = {
        {"title", PicTitle, PicTitleLength, 256, 128, true},
        {"frame", PicFrame, PicFrameLength, 256, 128, false},
        {"emblem", PicEmblem, PicEmblemLength, 256, 256, false},
        {"disc", PicDisc, PicDiscLength, 64, 64, true},
        {"font", PicFont, PicFontLength, 256, 256, false},
    };
    for (const auto& p : pics) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.length, (unsigned)(p.w * p.h * 3));
        if (p.keyed)
            for (int i = 0; i < p.w; i++) {
                EXPECT_TRUE(IsKey(At(p.pic, p.w, i, 0)) && IsKey(At(p.pic, p.w, i, p.h - 1))) << "column " << i;
                // i counts columns, so rows need their own limit: the title has 256 columns but
                // only 128 rows. Both sides are covered because no picture here is taller than
                // wide.
                if (i < p.h) {
                    EXPECT_TRUE(IsKey(At(p.pic, p.w, 0, i)) && IsKey(At(p.pic, p.w, p.w - 1, i))) << "row " << i;
                }
            }
    }
    // The frame: key in the corners, black inside, a light grey border.
    EXPECT_TRUE(IsKey(At(PicFrame, 256, 0, 0)) && IsKey(At(PicFrame, 256, 255, 127)));
    Rgb inside = At(PicFrame, 256, 128, 64), border = At(PicFrame, 256, 128, 2);
    EXPECT_TRUE(inside.r == 0 && inside.g == 0 && inside.b == 0);
    EXPECT_TRUE(border.r >= 160 && border.r == border.g && border.g == border.b) << border.r;
    // The disc: grey in the middle, a lighter rim.
    Rgb mid = At(PicDisc, 64, 32, 32), rim = At(PicDisc, 64, 32, 2);
    EXPECT_TRUE(mid.r == mid.g && mid.g == mid.b && mid.r > 60 && mid.r < 200) << mid.r;
    EXPECT_GT(rim.r, mid.r);
    EXPECT_FALSE(IsKey(rim));
    // The emblem is on black.
    for (auto xy : {std::make_pair(0, 0), std::make_pair(255, 0), std::make_pair(0, 255), std::make_pair(255, 255)}) {
        Rgb c = At(PicEmblem, 256, xy.first, xy.second);
        // Channels cannot be negative, so a sum of 0 means pure black.
        EXPECT_EQ(c.r + c.g + c.b, 0);
    }
    // The title has white letters and dark outlines on its patch.
    int white = 0, dark = 0;
    for (int i = 0; i < 256 * 128; i++) {
        Rgb c = At(PicTitle, 256, i % 256, i / 256);
        if (IsKey(c)) continue;
        white += c.r >= 240 && c.g >= 240 && c.b >= 240;
        dark += c.r < 50 && c.g < 50 && c.b < 50;
    }
    // 500 is about 1.5 percent of the 32768 pixels: a floor against a blank picture, not a check
    // of the lettering.
    EXPECT_GT(white, 500);
    EXPECT_GT(dark, 500);
}

TEST(Pictures, FontGlyphsStayInTheirCellsOnOneBaseline)
{
    // Which glyph's rectangle a pixel is in, or -1.
    auto owner = [](int x, int y) {
        // Cells are 30 wide and 31 high, eight to a row: (65, 40) gives 1 * 8 + 2 = 10, at column
        // 5 of that cell.
        int i = (y / 31) * 8 + x / 30;
        // The column and count tests come first, as they keep i inside FontPixelWidths. Columns
        // 240 to 255 belong to no cell.
        if (x / 30 > 7 || i >= FontGlyphCount || x - 30 * (x / 30) >= FontPixelWidths[i]) return -1;
        return i;
    };
    std::vector<int> bottom(FontGlyphCount, -1), ink(FontGlyphCount, 0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            Rgb c = At(PicFont, 256, x, y);
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;   // white on black, grey edges
            if (c.r == 0) continue;
            int i = owner(x, y);
            // Must be an ASSERT, because i indexes the vectors below.
            ASSERT_GE(i, 0) << "ink outside every glyph rectangle at " << x << "," << y;
            // A pixel free on each side keeps linear filtering from borrowing neighbours.
            int x0 = 30 * (i % 8);
            EXPECT_TRUE(x > x0 && x < x0 + FontPixelWidths[i] - 1) << "glyph " << i << " touches its cell's side";
            ink[i]++;
            // Only pixels of at least half brightness count, so faint edge smoothing does not
            // lower the bottom row. The row is taken relative to the cell's top.
            if (c.r >= 128) bottom[i] = std::max(bottom[i], y - 31 * (i / 8));
        }
    for (int i = 0; i < FontGlyphCount; i++) EXPECT_GT(ink[i], 10) << "glyph " << i << " is empty";
    // Letters without descenders end on the same row; descenders go below it.
    const int base = bottom[Font_GlyphIndex('x')];
    for (char c : std::string("abdefhiklmnrtuvwxz")) EXPECT_NEAR(bottom[Font_GlyphIndex(c)], base, 1) << c;
    for (char c : std::string("gjpqy")) EXPECT_GE(bottom[Font_GlyphIndex(c)], base + 4) << c;
    // With the baseline at 26 or above, a descender four rows lower still ends by row 30, the
    // cell's last.
    EXPECT_LE(base, 26);
}
