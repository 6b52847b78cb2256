#include "tests/support/feedback.h"
#include <GL/gl.h>
#include <gtest/gtest.h>

// Set while Feedback_ObjectView is in force: window z is mapped back to object z.
static float ObjectExtent = 0.0f;

void Feedback_ObjectView(float extent)
{
    // Power-of-two extents keep x and y exact: window = ndc * extent + 0.
    int e = (int)extent;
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
    GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer of " << capacity << " floats overflowed";
    std::vector<FeedbackPrimitive> out;
    auto vertex = [&](GLint& i) {
        FeedbackVertex v;
        v.x = buf[i];
        v.y = buf[i + 1];
        v.z = buf[i + 2];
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
