// Immediate mode: each vertex is transformed and lit as it comes, gathered
// until glEnd, then cut into the triangles or lines the shaders draw.
#include <algorithm>
#include <cmath>
#include "gl11/gl11_local.h"

namespace {

const unsigned NoPrimitive = ~0u;
unsigned Mode = NoPrimitive;
std::vector<Gl11Vertex> Vertices;
unsigned Base;   // where the primitive's vertices start in the layer's stream

float Clamp(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The default light 0: white, from the viewer's direction (0, 0, 1) in eye
// space; the scene's ambient light is 0.2. No emission, no specular part.
void Light(float out[4])
{
    const float* c = Gl11.color;
    bool fromColor = Gl11.colorMaterial;
    const float* ambient = fromColor && Gl11.colorMaterialMode != L_DIFFUSE ? c : Gl11.ambient;
    const float* diffuse = fromColor && Gl11.colorMaterialMode != L_AMBIENT ? c : Gl11.diffuse;
    // The normal goes through the inverse transpose: a row vector times the inverse.
    const float* m = Gl11_NormalMatrix();
    const float* v = Gl11.normal;
    float nx = v[0] * m[0] + v[1] * m[3] + v[2] * m[6];
    float ny = v[0] * m[1] + v[1] * m[4] + v[2] * m[7];
    float nz = v[0] * m[2] + v[1] * m[5] + v[2] * m[8];
    if (Gl11.normalize) {
        float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0) nz /= length;
    }
    float lambert = Gl11.light0 ? std::max(nz, 0.0f) : 0.0f;
    for (int k = 0; k < 3; k++) out[k] = Clamp(0.2f * ambient[k] + lambert * diffuse[k]);
    out[3] = Clamp(diffuse[3]);
}

void Emit(float x, float y, float z)
{
    if (Mode == NoPrimitive) return Gl11_SetError(L_INVALID_OPERATION);
    const float* mv = Gl11_ModelView().m;
    const float* p = Gl11_Projection().m;
    float eye[4], in[4] = {x, y, z, 1};
    for (int r = 0; r < 4; r++) eye[r] = mv[r] * in[0] + mv[4 + r] * in[1] + mv[8 + r] * in[2] + mv[12 + r] * in[3];
    Gl11Vertex v;
    for (int r = 0; r < 4; r++) v.clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
    if (Gl11.lighting) Light(v.color);
    else for (int k = 0; k < 4; k++) v.color[k] = Clamp(Gl11.color[k]);
    v.tex[0] = Gl11.texCoord[0];
    v.tex[1] = Gl11.texCoord[1];
    Vertices.push_back(v);
}

// A line cut to the near plane (z >= -w) here rather than by the driver:
// WebGL's line drawing goes wrong for an end behind the eye.
void Line(int i, int j)
{
    const Gl11Vertex& a = Vertices[i];
    const Gl11Vertex& b = Vertices[j];
    float da = a.clip[2] + a.clip[3], db = b.clip[2] + b.clip[3];
    if (da >= 0 && db >= 0) return Gl11_Line(Base + i, Base + j);
    if (da < 0 && db < 0) return;
    float t = da / (da - db);
    Gl11Vertex cut;
    for (int k = 0; k < 4; k++) cut.clip[k] = a.clip[k] + t * (b.clip[k] - a.clip[k]);
    for (int k = 0; k < 4; k++) cut.color[k] = a.color[k] + t * (b.color[k] - a.color[k]);
    for (int k = 0; k < 2; k++) cut.tex[k] = a.tex[k] + t * (b.tex[k] - a.tex[k]);
    unsigned at = Gl11_Store(&cut, 1);
    if (da < 0) Gl11_Line(at, Base + j);
    else Gl11_Line(Base + i, at);
}

// Twice the signed area of a triangle as the viewport sees it, after
// clipping it to the near plane (z >= -w), so that a triangle reaching
// behind the eye faces the way its visible part does. 0: nothing visible.
float FacingArea(const Gl11Vertex& a, const Gl11Vertex& b, const Gl11Vertex& c)
{
    const Gl11Vertex* in[3] = {&a, &b, &c};
    float poly[6][2];
    int count = 0;
    for (int i = 0; i < 3; i++) {
        const float* p = in[i]->clip;
        const float* q = in[(i + 1) % 3]->clip;
        float dp = p[2] + p[3], dq = q[2] + q[3];
        if (dp >= 0 && p[3] > 0) poly[count][0] = p[0] / p[3], poly[count][1] = p[1] / p[3], count++;
        if ((dp >= 0) != (dq >= 0)) {
            float t = dp / (dp - dq), w = p[3] + t * (q[3] - p[3]);
            if (w > 0) {
                poly[count][0] = (p[0] + t * (q[0] - p[0])) / w;
                poly[count][1] = (p[1] + t * (q[1] - p[1])) / w;
                count++;
            }
        }
    }
    float area = 0;
    for (int i = 0; i < count; i++) {
        const float* p = poly[i];
        const float* q = poly[(i + 1) % count];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return area * (float)Gl11.viewport[2] * (float)Gl11.viewport[3];
}

// Polygon mode LINE: a triangle's outline, the edges flagged in `edges`
// (bit 0: a-b, 1: b-c, 2: c-a), unless culling removes the triangle.
void Outline(int a, int b, int c, int edges)
{
    if (Gl11.cull) {
        float area = FacingArea(Vertices[a], Vertices[b], Vertices[c]);
        bool front = Gl11.frontFace == L_CCW ? area > 0 : area < 0;
        if (area == 0 || !front) return;   // back faces are culled (GL's default)
    }
    if (edges & 1) Line(a, b);
    if (edges & 2) Line(b, c);
    if (edges & 4) Line(c, a);
}

void Triangle(int a, int b, int c, int edges)
{
    if (Gl11.polygonMode == L_LINE) Outline(a, b, c, edges);
    else Gl11_Triangle(Base + a, Base + b, Base + c);
}

// A quad a-b-c-d in two triangles, (a, b, d) and (b, c, d), the split
// Mesa makes; the diagonal b-d is not an edge.
void Quad(int a, int b, int c, int d)
{
    Triangle(a, b, d, 1 | 4);
    Triangle(b, c, d, 1 | 2);
}

// The primitive's vertices go to the stream once; its triangles and lines
// name them by index.
void Assemble()
{
    int n = (int)Vertices.size();
    if (n < 2) return;
    Base = Gl11_Store(Vertices.data(), n);
    switch (Mode) {
    case L_LINES:
        for (int i = 0; i + 1 < n; i += 2) Line(i, i + 1);
        break;
    case L_LINE_STRIP:
        for (int i = 0; i + 1 < n; i++) Line(i, i + 1);
        break;
    case L_TRIANGLES:
        for (int i = 0; i + 2 < n; i += 3) Triangle(i, i + 1, i + 2, 7);
        break;
    case L_TRIANGLE_FAN:
        for (int i = 1; i + 1 < n; i++) Triangle(0, i, i + 1, 7);
        break;
    case L_POLYGON:   // a fan whose inner edges are not drawn
        for (int i = 1; i + 1 < n; i++) Triangle(0, i, i + 1, 2 | (i == 1 ? 1 : 0) | (i + 2 == n ? 4 : 0));
        break;
    case L_QUADS:
        for (int i = 0; i + 3 < n; i += 4) Quad(i, i + 1, i + 2, i + 3);
        break;
    case L_QUAD_STRIP:
        for (int i = 0; i + 3 < n; i += 2) Quad(i, i + 1, i + 3, i + 2);
        break;
    default:
        break;
    }
}

}  // namespace

void Gl11_Begin(unsigned mode)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_BEGIN, mode));
    if (Mode != NoPrimitive) return Gl11_SetError(L_INVALID_OPERATION);
    bool known = mode == L_LINES || mode == L_LINE_STRIP || mode == L_TRIANGLES || mode == L_TRIANGLE_FAN ||
                 mode == L_QUADS || mode == L_QUAD_STRIP || mode == L_POLYGON;
    if (!known) return Gl11_SetError(L_INVALID_ENUM);
    Mode = mode;
    Vertices.clear();
}

void Gl11_End()
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_END));
    if (Mode == NoPrimitive) return Gl11_SetError(L_INVALID_OPERATION);
    Assemble();
    Mode = NoPrimitive;
}

void Gl11_Vertex3f(float x, float y, float z)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_VERTEX, x, y, z));
    Emit(x, y, z);
}
void Gl11_Vertex2f(float x, float y) { Gl11_Vertex3f(x, y, 0); }
void Gl11_Vertex2i(int x, int y) { Gl11_Vertex3f((float)x, (float)y, 0); }
void Gl11_Vertex3i(int x, int y, int z) { Gl11_Vertex3f((float)x, (float)y, (float)z); }
void Gl11_Vertex3fv(const float* v) { Gl11_Vertex3f(v[0], v[1], v[2]); }

// While colour material is on, the colour is the material too, and stays
// its material after colour material goes off.
void Gl11_Color4f(float r, float g, float b, float a)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_COLOR, r, g, b, a));
    float c[4] = {r, g, b, a};
    std::copy(c, c + 4, Gl11.color);
    if (!Gl11.colorMaterial) return;
    if (Gl11.colorMaterialMode != L_DIFFUSE) std::copy(c, c + 4, Gl11.ambient);
    if (Gl11.colorMaterialMode != L_AMBIENT) std::copy(c, c + 4, Gl11.diffuse);
}
void Gl11_Color3f(float r, float g, float b) { Gl11_Color4f(r, g, b, 1); }
void Gl11_Color4fv(const float* v) { Gl11_Color4f(v[0], v[1], v[2], v[3]); }
void Gl11_Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    Gl11_Color4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
void Gl11_Color3ub(unsigned char r, unsigned char g, unsigned char b) { Gl11_Color4ub(r, g, b, 255); }
void Gl11_Color4ubv(const unsigned char* v) { Gl11_Color4ub(v[0], v[1], v[2], v[3]); }

void Gl11_Normal3f(float x, float y, float z)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_NORMAL, x, y, z));
    Gl11.normal[0] = x, Gl11.normal[1] = y, Gl11.normal[2] = z;
}
void Gl11_Normal3fv(const float* v) { Gl11_Normal3f(v[0], v[1], v[2]); }

void Gl11_TexCoord2f(float s, float t)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_TEXCOORD, s, t));
    Gl11.texCoord[0] = s, Gl11.texCoord[1] = t;
}

void Gl11_Rectf(float x1, float y1, float x2, float y2)
{
    Gl11_Begin(L_POLYGON);
    Gl11_Vertex2f(x1, y1);
    Gl11_Vertex2f(x2, y1);
    Gl11_Vertex2f(x2, y2);
    Gl11_Vertex2f(x1, y2);
    Gl11_End();
}
void Gl11_Recti(int x1, int y1, int x2, int y2) { Gl11_Rectf((float)x1, (float)y1, (float)x2, (float)y2); }
