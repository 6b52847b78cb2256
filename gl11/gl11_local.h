// Inside the layer: the fixed-function state it keeps, and the calls its
// files make of one another.
#pragma once
#include <cstdint>
#include <vector>
#include "gl11/gl11.h"

// GL 1.1 tokens the layer reads; the same numbers as GL/gl.h.
enum : unsigned {
    L_LINES = 0x0001, L_LINE_STRIP = 0x0003, L_TRIANGLES = 0x0004, L_TRIANGLE_FAN = 0x0006,
    L_QUADS = 0x0007, L_QUAD_STRIP = 0x0008, L_POLYGON = 0x0009,
    L_CURRENT_BIT = 0x1, L_POLYGON_BIT = 0x8, L_LIGHTING_BIT = 0x40, L_DEPTH_BUFFER_BIT = 0x100,
    L_VIEWPORT_BIT = 0x800, L_TRANSFORM_BIT = 0x1000, L_ENABLE_BIT = 0x2000, L_COLOR_BUFFER_BIT = 0x4000,
    L_TEXTURE_BIT = 0x40000,
    L_CULL_FACE = 0x0B44, L_LIGHTING = 0x0B50, L_COLOR_MATERIAL = 0x0B57, L_DEPTH_TEST = 0x0B71,
    L_NORMALIZE = 0x0BA1, L_BLEND = 0x0BE2, L_TEXTURE_2D = 0x0DE1, L_LIGHT0 = 0x4000,
    L_FILL = 0x1B02, L_LINE = 0x1B01, L_AMBIENT = 0x1200, L_DIFFUSE = 0x1201, L_AMBIENT_AND_DIFFUSE = 0x1602,
    L_MODELVIEW = 0x1700, L_PROJECTION = 0x1701, L_CCW = 0x0901, L_MODULATE = 0x2100, L_REPLACE = 0x1E01,
    L_INVALID_ENUM = 0x0500, L_INVALID_VALUE = 0x0501, L_INVALID_OPERATION = 0x0502,
    L_STACK_OVERFLOW = 0x0503, L_STACK_UNDERFLOW = 0x0504,
};

struct Gl11Matrix { float m[16]; };   // column-major, as GL keeps it

// Everything glPushAttrib can save, by group.
struct Gl11State {
    // current
    float color[4] = {1, 1, 1, 1}, normal[3] = {0, 0, 1}, texCoord[2] = {0, 0};
    // enable
    bool blend = false, cull = false, depthTest = false, lighting = false, light0 = false;
    bool colorMaterial = false, normalize = false, texture2d = false;
    // lighting: the front material (two-sided lighting is off, so it serves both faces)
    unsigned colorMaterialMode = L_AMBIENT_AND_DIFFUSE;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    // polygon
    unsigned frontFace = L_CCW, polygonMode = L_FILL;
    // texture
    unsigned texture = 0, envMode = L_MODULATE;
    // transform
    unsigned matrixMode = L_MODELVIEW;
    // viewport
    int viewport[4] = {0, 0, 0, 0};
    double depthRange[2] = {0, 1};
    // colour buffer
    unsigned blendSrc = 1, blendDst = 0;
    float clearColor[4] = {0, 0, 0, 0};
    // depth buffer
    unsigned depthFunc = 0x0201;
    bool depthMask = true;
};
extern Gl11State Gl11;

// A vertex after transformation and lighting: clip coordinates, colour,
// texture coordinate. What the shaders draw.
struct Gl11Vertex { float clip[4], color[4], tex[2]; };

void Gl11_SetError(unsigned code);

// matrix.cpp
const Gl11Matrix& Gl11_ModelView();
const Gl11Matrix& Gl11_Projection();
// The inverse of the modelview's upper 3x3, for normals; kept until the modelview changes.
const float* Gl11_NormalMatrix();
void Gl11_MultMatrix(const Gl11Matrix& n);
void Gl11_ResetMatrices();
int Gl11_MatrixDepth(unsigned mode);

// lists.cpp: while a list is compiled, calls are recorded instead of run.
bool Gl11_Compiling();
struct Gl11Command;
void Gl11_Record(Gl11Command command, const Gl11Matrix* matrix = nullptr);
void Gl11_FreeLists();

// draw.cpp: batches of triangles or lines, each with the raster state it
// was made under, drawn when something needs the pixels. Vertices go into
// one stream (Gl11_Store gives the index of the first); triangles and lines
// name them by index.
unsigned Gl11_Store(const Gl11Vertex* v, int count);
void Gl11_Triangle(unsigned a, unsigned b, unsigned c);
void Gl11_Line(unsigned a, unsigned b);
// The next primitive looks at the raster state again: called by whatever may change it.
void Gl11_RasterChanged();
// Draws every batch waiting, in order.
void Gl11_DrawBatches();
// True from Gl11_ContextLost until the objects are made again: nothing
// is sent to the context.
extern bool Gl11Lost;
// Draws what waits, then binds the texture the state names, for a texture
// call that follows.
void Gl11_BindForUpload();
// A texture was deleted: it is bound no more.
void Gl11_TextureDeleted(unsigned texture);
// What the layer has sent since the counts were last taken.
Gl11Counts& Gl11_Sent();

// textures.cpp
unsigned Gl11_RealTexture(unsigned name);
void Gl11_RemakeTextures();
void Gl11_FreeTextures(bool inContext);
void Gl11_DropTextureNames();

// Commands a display list holds, with their arguments.
enum Gl11Op : uint8_t {
    OP_BEGIN, OP_END, OP_VERTEX, OP_COLOR, OP_NORMAL, OP_TEXCOORD,
    OP_MATRIX_MODE, OP_LOAD_IDENTITY, OP_PUSH_MATRIX, OP_POP_MATRIX, OP_TRANSLATE, OP_ROTATE, OP_SCALE,
    OP_MULT_MATRIX, OP_VIEWPORT, OP_DEPTH_RANGE,
    OP_ENABLE, OP_DISABLE, OP_PUSH_ATTRIB, OP_POP_ATTRIB, OP_POLYGON_MODE, OP_FRONT_FACE, OP_COLOR_MATERIAL,
    OP_BLEND_FUNC, OP_DEPTH_FUNC, OP_DEPTH_MASK, OP_CLEAR_COLOR, OP_CLEAR, OP_CALL_LIST, OP_BIND_TEXTURE,
    OP_TEX_ENV,
};
struct Gl11Command {
    Gl11Op op;
    union { float f[4]; unsigned u[4]; int i[4]; };
    int matrix;   // OP_MULT_MATRIX: index into the list's matrices
};

inline Gl11Command Gl11_CommandF(Gl11Op op, float a = 0, float b = 0, float c = 0, float d = 0)
{
    Gl11Command command{};
    command.op = op;
    command.f[0] = a, command.f[1] = b, command.f[2] = c, command.f[3] = d;
    return command;
}

inline Gl11Command Gl11_CommandU(Gl11Op op, unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0)
{
    Gl11Command command{};
    command.op = op;
    command.u[0] = a, command.u[1] = b, command.u[2] = c, command.u[3] = d;
    return command;
}

// state.cpp
void Gl11_ResetState();
int Gl11_AttribDepth();
