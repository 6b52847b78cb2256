/*
 * Runs drawing code in GL feedback mode and decodes the floats GL writes into primitives with
 * position, colour and texture coordinates. Feedback_ObjectView sets a projection and a file-wide
 * extent that Feedback_Capture reads while decoding, so it has to come before the capture;
 * Feedback_WindowView clears the extent again. The captured list then feeds the polygon helpers,
 * which flatten it or join its triangles into quads.
 */
#include "tests/support/feedback.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include "gl32/gl32.h"

static void FeedbackReshape(int width, int height)
{
    glViewport(0, 0, width, height);
}

void FeedbackTest::SetUp()
{
    // A failed init ends SetUp here, and gtest then skips the test body, so no test draws without
    // a window.
    ASSERT_EQ(GL32_Init("Quillory", 64, 48, 0, FeedbackReshape), 0);
    Feedback_WindowView();
}

void FeedbackTest::TearDown()
{
    Feedback_WindowView();
    GL32_Kill();
}

// Set while Feedback_ObjectView is in force: window z is mapped back to object z.
static float ObjectExtent = 0.0f;

void Feedback_ObjectView(float extent)
{
    // Power-of-two extents keep x and y exact: window = ndc * extent + 0.
    int e = (int)extent;
    // The viewport takes integers, so extent must be a whole number: 2.5 would give e = 2 and
    // shrink x and y to 0.8 of their size.
    glViewport(-e, -e, 2 * e, 2 * e);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ObjectExtent = extent;
}

void Feedback_WindowView()
{
    ObjectExtent = 0.0f;
}

std::vector<FeedbackPrimitive> Feedback_Capture(const std::function<void()>& draw, int capacity)
{
    std::vector<GLfloat> buf(capacity);
    glFeedbackBuffer(capacity, GL_3D_COLOR_TEXTURE, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, negative on overflow; the loop
    // below then never runs and the list comes back empty.
    GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer of " << capacity << " floats overflowed";
    std::vector<FeedbackPrimitive> out;
    auto vertex = [&](GLint& i) {
        FeedbackVertex v;
        v.x = buf[i];
        v.y = buf[i + 1];
        v.z = buf[i + 2];
        // The projection turns object z into window z = (1 - z / extent) / 2, undone here: with
        // extent 8, z = 4 arrives as 0.25 and 8 * (1 - 0.5) gives 4 again.
        if (ObjectExtent > 0.0f)
            v.z = ObjectExtent * (1.0f - 2.0f * v.z);
        for (int k = 0; k < 4; k++) {
            v.color[k] = buf[i + 3 + k];
            v.tex[k] = buf[i + 7 + k];
        }
        i += 11;
        return v;
    };
    for (GLint i = 0; i < n;) {
        FeedbackPrimitive p;
        p.token = (int)buf[i++];
        p.passThrough = 0.0f;
        int count = 0;
        switch (p.token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            count = 1;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            count = 2;
            break;
        case GL_POLYGON_TOKEN:
            count = (int)buf[i++];
            break;
        case GL_PASS_THROUGH_TOKEN:
            p.passThrough = buf[i++];
            break;
        default:
            ADD_FAILURE() << "unknown feedback token " << p.token;
            // The length of an unknown record is unknown too, so the next token cannot be found;
            // what was parsed so far is returned.
            return out;
        }
        for (int k = 0; k < count; k++)
            p.v.push_back(vertex(i));
        out.push_back(p);
    }
    return out;
}

std::vector<FeedbackVertex> Feedback_PolygonVertices(const std::vector<FeedbackPrimitive>& prims)
{
    std::vector<FeedbackVertex> out;
    for (const FeedbackPrimitive& p : prims)
        if (p.token == GL_POLYGON_TOKEN)
            out.insert(out.end(), p.v.begin(), p.v.end());
    return out;
}

static bool SamePlace(const FeedbackVertex& a, const FeedbackVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.tex[0] == b.tex[0] && a.tex[1] == b.tex[1];
}

std::vector<std::vector<FeedbackVertex>> Feedback_Quads(const std::vector<FeedbackPrimitive>& prims)
{
    std::vector<const FeedbackPrimitive*> polys;
    for (const FeedbackPrimitive& p : prims)
        if (p.token == GL_POLYGON_TOKEN) polys.push_back(&p);
    std::vector<std::vector<FeedbackVertex>> out;
    if (polys.size() % 2) {
        ADD_FAILURE() << "odd number of triangles (" << polys.size() << ") cannot be quads";
        return out;
    }
    for (size_t i = 0; i < polys.size(); i += 2) {
        const std::vector<FeedbackVertex>& t1 = polys[i]->v;
        const std::vector<FeedbackVertex>& t2 = polys[i + 1]->v;
        // For a, b, c, d the pair is t1 = (a, b, d) and t2 = (b, c, d): b and d must match
        // exactly, and c is t2[1]. Colour is not compared.
        if (t1.size() != 3 || t2.size() != 3 || !SamePlace(t1[1], t2[0]) || !SamePlace(t1[2], t2[2])) {
            ADD_FAILURE() << "polygons " << i << " and " << i + 1 << " do not form a quad";
            return out;
        }
        out.push_back({t1[0], t1[1], t2[1], t1[2]});
    }
    return out;
}
