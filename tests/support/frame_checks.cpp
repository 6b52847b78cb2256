#include "tests/support/frame_checks.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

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
        bool line = p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN;
        if (p.token == token || (line && (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)))
            out.push_back(p);
    }
    return out;
}
