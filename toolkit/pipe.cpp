/*
 * Draws tubes in immediate mode and strings 38 of them into one closed loop held in a display
 * list. The table places its pieces in multiples of the cube's half-size and the bend radius, so
 * the same rows serve other proportions. Pipe_BuildList turns a row into a matrix, then calls one
 * of the two drawing routines, which work around their own origin and know nothing of the
 * placement. Both open their own glBegin, so they can't be called between another glBegin and
 * glEnd.
 */
#include "toolkit/pipe.h"
#include <GL/gl.h>
#include <cmath>

// A full turn: 6.283184 rounded to float, a hair short of 2*pi, so the
// closing edge of a ring stops a hair before its first.
static const double Turn = 6.283184f;

// A strip doesn't close by itself, so k runs to segments inclusive: 16 segments give 17 vertex
// pairs, the last one back at the first angle.
void Pipe_DrawStraight(float segments, float y0, float y1, float radius)
{
    glBegin(GL_QUAD_STRIP);
    if (segments >= 0.0f)
        for (float k = 0.0f; k <= segments; k += 1.0f) {
            double phi = k * Turn / segments;
            float x = (float)(radius * std::cos(phi)), z = (float)(radius * std::sin(phi));
            glVertex3f(x, y0, z);
            glVertex3f(x, y1, z);
        }
    glEnd();
}

// theta turns around the z axis and phi around the tube. rho is the distance from the z axis:
// bendRadius + tubeRadius on the outer side (phi 0), bendRadius - tubeRadius on the inner.
static void Bend_Vertex(double theta, double phi, float bendRadius, float tubeRadius)
{
    double rho = bendRadius + tubeRadius * std::cos(phi);
    glVertex3f((float)(rho * std::cos(theta)), (float)(rho * std::sin(theta)),
               (float)(tubeRadius * std::sin(phi)));
}

void Pipe_DrawBend(float turnSegments, float tubeSegments, float bendRadius, float tubeRadius)
{
    glBegin(GL_QUADS);
    // A quarter of the full turn's steps: 16 gives i = 0 to 3, ending at 90 degrees. A count that
    // isn't a multiple of four overshoots, so 6 would end at 120.
    for (int i = 0; i < turnSegments * 0.25f; i++) {
        double t0 = i * Turn / turnSegments, t1 = (i + 1) * Turn / turnSegments;
        for (int j = 0; j < tubeSegments; j++) {
            double p0 = j * Turn / tubeSegments, p1 = (j + 1) * Turn / tubeSegments;
            // The corners go round the quad's outline; swapping two neighbours would make it cross
            // itself.
            Bend_Vertex(t0, p0, bendRadius, tubeRadius);
            Bend_Vertex(t1, p0, bendRadius, tubeRadius);
            Bend_Vertex(t1, p1, bendRadius, tubeRadius);
            Bend_Vertex(t0, p1, bendRadius, tubeRadius);
        }
    }
    glEnd();
}

enum PieceKind { Long, Short, Bend };

// Translation in units of H and R (value = h*H + r*R per axis), then up to
// two rotations (angle, axis 0=x 1=y 2=z; angle 0 = none).
struct PipePiece {
    PieceKind kind;
    float h[3], r[3];
    float rot[2][2];
};

// Rows follow the loop, straight pieces and bends alternating, and the last bend meets the lower
// end of the first row.
static const PipePiece Pieces[38] = {
    {Long,  {-1, 0, 1},    {0, 0, 0},   {{0, 0}, {0, 0}}},
    {Bend,  {-1, 1, 1},    {1, -1, 0},  {{90, 2}, {0, 0}}},
    {Short, {-0.5f, 1, 1}, {0, 0, 0},   {{90, 2}, {0, 0}}},
    {Bend,  {0, 1, 1},     {-1, -1, 0}, {{0, 0}, {0, 0}}},
    {Long,  {0, 0, 1},     {0, 0, 0},   {{0, 0}, {0, 0}}},
    {Bend,  {0, -1, 1},    {1, 1, 0},   {{180, 2}, {0, 0}}},
    {Short, {0.5f, -1, 1}, {0, 0, 0},   {{90, 2}, {0, 0}}},
    {Bend,  {1, -1, 1},    {-1, 1, 0},  {{270, 2}, {0, 0}}},
    {Long,  {1, 0, 1},     {0, 0, 0},   {{0, 0}, {0, 0}}},
    {Bend,  {1, 1, 1},     {0, -1, -1}, {{-90, 1}, {0, 0}}},
    {Short, {1, 1, 0.5f},  {0, 0, 0},   {{90, 0}, {0, 0}}},
    {Bend,  {1, 1, 0},     {-1, 0, 1},  {{-90, 0}, {0, 0}}},
    {Long,  {0, 1, 0},     {0, 0, 0},   {{90, 2}, {0, 0}}},
    {Bend,  {-1, 1, 0},    {1, 0, -1},  {{90, 0}, {90, 2}}},
    {Short, {-1, 1, -0.5f}, {0, 0, 0},  {{90, 0}, {0, 0}}},
    {Bend,  {-1, 1, -1},   {1, 0, 1},   {{90, 0}, {180, 2}}},
    {Long,  {0, 1, -1},    {0, 0, 0},   {{90, 2}, {0, 0}}},
    {Bend,  {1, 1, -1},    {-1, -1, 0}, {{0, 0}, {0, 0}}},
    {Short, {1, 0.5f, -1}, {0, 0, 0},   {{0, 0}, {0, 0}}},
    {Bend,  {1, 0, -1},    {0, 1, 1},   {{-90, 2}, {-90, 0}}},
    {Short, {1, 0, -0.5f}, {0, 0, 0},   {{90, 0}, {0, 0}}},
    {Bend,  {1, 0, 0},     {-1, 0, -1}, {{90, 0}, {0, 0}}},
    {Long,  {0, 0, 0},     {0, 0, 0},   {{90, 2}, {0, 0}}},
    {Bend,  {-1, 0, 0},    {1, 0, -1},  {{90, 2}, {-90, 1}}},
    {Short, {-1, 0, -0.5f}, {0, 0, 0},  {{90, 0}, {0, 0}}},
    {Bend,  {-1, 0, -1},   {1, 0, 1},   {{90, 2}, {90, 1}}},
    {Short, {-0.5f, 0, -1}, {0, 0, 0},  {{90, 2}, {0, 0}}},
    {Bend,  {0, 0, -1},    {-1, -1, 0}, {{0, 0}, {0, 0}}},
    {Short, {0, -0.5f, -1}, {0, 0, 0},  {{0, 0}, {0, 0}}},
    {Bend,  {0, -1, -1},   {1, 1, 0},   {{180, 2}, {0, 0}}},
    {Short, {0.5f, -1, -1}, {0, 0, 0},  {{90, 2}, {0, 0}}},
    {Bend,  {1, -1, -1},   {-1, 0, 1},  {{-90, 0}, {0, 0}}},
    {Short, {1, -1, -0.5f}, {0, 0, 0},  {{90, 0}, {0, 0}}},
    {Bend,  {1, -1, 0},    {-1, 0, -1}, {{90, 0}, {0, 0}}},
    {Long,  {0, -1, 0},    {0, 0, 0},   {{90, 2}, {0, 0}}},
    {Bend,  {-1, -1, 0},   {1, 0, 1},   {{90, 0}, {180, 2}}},
    {Short, {-1, -1, 0.5f}, {0, 0, 0},  {{90, 0}, {0, 0}}},
    {Bend,  {-1, -1, 1},   {0, 1, -1},  {{180, 0}, {90, 1}}},
};

void Pipe_BuildList(float halfSize, float tubeRadius, float bendRadius, unsigned int list)
{
    const float H = halfSize, R = bendRadius;
    glNewList(list, GL_COMPILE);
    for (int n = 0; n < 38; n++) {
        const PipePiece& p = Pieces[n];
        glPushMatrix();
        float t[3];
        // With H = 10 and R = 2 the second row lands at (-8, 8, 10).
        for (int a = 0; a < 3; a++)
            t[a] = p.h[a] * H + p.r[a] * R;
        glTranslatef(t[0], t[1], t[2]);
        // OpenGL applies the last rotation issued first, so a vertex meets rot[1], then rot[0],
        // then the translation. The comparisons give 1 for the chosen axis and 0 for the others.
        for (const float* rot : p.rot)
            if (rot[0] != 0.0f)
                glRotatef(rot[0], rot[1] == 0, rot[1] == 1, rot[1] == 2);
        // Straight pieces stop R short of both corners to leave room for the bends. With H = 10
        // and R = 2 a long one spans -8 to 8 and a short one -3 to 3, so R must stay below H / 2.
        if (p.kind == Long)
            Pipe_DrawStraight(16, R - H, H - R, tubeRadius);
        else if (p.kind == Short)
            Pipe_DrawStraight(16, R - H / 2, H / 2 - R, tubeRadius);
        else
            Pipe_DrawBend(16, 16, R, tubeRadius);
        glPopMatrix();
    }
    glEndList();
}
