/*
 * Inspects what a scene drew or left allocated. Frame_Primitives decodes a raw feedback buffer,
 * Frame_Only filters the result by token, and Caption_GlyphsPerLine uses that filter to count the
 * glyphs drawn on each caption line. Caption_Glyphs counts from the lyric text instead, giving a
 * number to hold against the drawn ones.
 */
#include "tests/support/frame_checks.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include "scenes/caption.h"

std::vector<unsigned int> LiveLists()
{
    std::vector<unsigned int> names;
    for (unsigned int n = 1; n <= 256; n++)
        if (glIsList(n)) names.push_back(n);
    return names;
}

std::vector<FeedbackPrimitive> Frame_Primitives(const std::vector<float>& raw)
{
    std::vector<FeedbackPrimitive> out;
    size_t i = 0;
    while (i < raw.size()) {
        FeedbackPrimitive p{(int)raw[i++], {}, 0.0f};
        size_t count = p.token == GL_POLYGON_TOKEN ? (size_t)raw[i++]
                     : p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN ? 2
                     : p.token == GL_POINT_TOKEN ? 1 : 0;
        // A pass-through record has one value and no vertices. Any other token without vertices
        // ends the parse, and its record is not added.
        if (p.token == GL_PASS_THROUGH_TOKEN) p.passThrough = raw[i++];
        else if (count == 0) { ADD_FAILURE() << "unexpected token " << p.token; break; }
        for (size_t k = 0; k < count && i + 11 <= raw.size(); k++, i += 11) {
            FeedbackVertex v{raw[i], raw[i + 1], raw[i + 2], {}, {}};
            std::copy(&raw[i + 3], &raw[i + 7], v.color);
            std::copy(&raw[i + 7], &raw[i + 11], v.tex);
            p.v.push_back(v);
        }
        out.push_back(p);
    }
    return out;
}

std::vector<FeedbackPrimitive> Frame_Only(const std::vector<FeedbackPrimitive>& prims, int token)
{
    std::vector<FeedbackPrimitive> out;
    for (const FeedbackPrimitive& p : prims) {
        // GL reports a segment that restarts the stipple with the reset token, so asking for
        // either line token returns both kinds.
        bool line = p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN;
        if (p.token == token || (line && (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)))
            out.push_back(p);
    }
    return out;
}

// The frame quad spans x -7..3 and y -5..-3 on the plane: window x 4..44, y 4..12.
static bool FrameCorner(const FeedbackVertex& v)
{
    // On that plane one unit is 4 pixels around the centre (32, 24): x = -7 lands on 4 and y = -3
    // on 12.
    return (std::fabs(v.x - 4) < 1e-3f || std::fabs(v.x - 44) < 1e-3f) &&
           (std::fabs(v.y - 4) < 1e-3f || std::fabs(v.y - 12) < 1e-3f);
}

std::vector<int> Caption_GlyphsPerLine(const std::vector<FeedbackPrimitive>& prims)
{
    auto polys = Frame_Only(prims, GL_POLYGON_TOKEN);
    size_t first = 0;
    while (first < polys.size() && !std::all_of(polys[first].v.begin(), polys[first].v.end(), FrameCorner)) first++;
    std::vector<int> lines(3, 0);
    // The frame quad is two triangles, and every polygon after them is taken for half a glyph.
    if (first + 2 > polys.size()) { ADD_FAILURE() << "no caption frame"; return lines; }
    for (size_t i = first + 2; i < polys.size(); i++) {
        float base = 1e9f;
        for (const auto& v : polys[i].v) base = std::min(base, v.y);
        float y = (base / 48 * 2 - 1) * 6;   // baselines -3.65, -4.25, -4.85
        int line = (int)std::lround((-3.65f - y) / 0.6f);
        if (line < 0 || line > 2) { ADD_FAILURE() << "glyph off the lines at y " << y; continue; }
        lines[line]++;
    }
    for (int& n : lines) n /= 2;   // two triangles a glyph
    return lines;
}

int Caption_Glyphs(int slot, int count)
{
    int n = 0;
    // Stops at the terminating zero when count exceeds the text; spaces are not counted, so "ab c"
    // with count 4 gives 3.
    for (int i = 0; i < count && LyricSlots[slot][i]; i++) n += LyricSlots[slot][i] != ' ';
    return n;
}
