// Drawing through OpenGL ES 3 (WebGL 2 in a browser): the transformed and
// lit vertices in batches of triangles or lines, and the calls that go to
// the context itself (textures, clears, reading back). A batch keeps the
// raster state it was made under; the batches wait, their vertices in one
// stream and their indices in another, until something needs the pixels (a
// clear, a copy, a read, the end of the frame): then the streams are
// uploaded once and the batches drawn in order. A software renderer pays
// for every call, every vertex and every byte.
// While the context is lost nothing goes to it: the state is kept and the
// drawing dropped, and Gl11_ContextRestored makes the objects again.
#include <GLES3/gl3.h>
#include <cstddef>
#include <cstring>
#include "gl11/gl11_local.h"

namespace {

// One program per texture environment (none, modulate, replace), so a
// fragment samples a texture only where one is used.
const char* const VertexShader = R"(
in vec4 position;
in vec4 color;
in vec2 texCoord;
out vec4 vColor;
#if MODE
out vec2 vTexCoord;
#endif
void main() {
    gl_Position = position;
    vColor = color;
#if MODE
    vTexCoord = texCoord;
#endif
})";

const char* const FragmentShader = R"(
precision highp float;
in vec4 vColor;
out vec4 fragColor;
#if MODE
uniform sampler2D tex;
in vec2 vTexCoord;
#endif
void main() {
#if MODE == 1
    fragColor = vColor * texture(tex, vTexCoord);
#elif MODE == 2
    fragColor = texture(tex, vTexCoord);
#else
    fragColor = vColor;
#endif
})";

const int Modes = 3;   // 0 no texture, 1 modulate, 2 replace

// The context's state a batch is drawn with.
struct Raster {
    bool blend, cull, depthTest, depthMask;
    GLenum blendSrc, blendDst, frontFace, depthFunc;
    int viewport[4];
    float depthRange[2];
    int mode;
    unsigned texture;   // 0 unless mode is not 0
};

bool operator==(const Raster& a, const Raster& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Batch {
    Raster raster;
    GLenum kind;
    size_t first;   // in Indices
    GLsizei count;
};

GLuint Programs[Modes], Buffer, IndexBuffer, Array;
std::vector<Gl11Vertex> Stream;   // the vertices of the batches waiting
std::vector<GLuint> Indices;
std::vector<Batch> Batches;
bool RasterStale = true;          // the fixed-function state changed since the last batch began
Gl11Counts Sent;

// The context's own state as last set, to skip calls that change nothing.
Raster Real;
bool RealValid;

GLuint Compile(GLenum kind, const char* source, int mode)
{
    const char defines[] = "#version 300 es\n#define MODE 0\n";
    char head[sizeof defines];
    std::memcpy(head, defines, sizeof defines);
    head[sizeof defines - 3] = (char)('0' + mode);
    const char* parts[2] = {head, source};
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(int mode)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShader, mode), fs = Compile(GL_FRAGMENT_SHADER, FragmentShader, mode);
    GLuint program = glCreateProgram();
    if (vs) glAttachShader(program, vs);
    if (fs) glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "color");
    glBindAttribLocation(program, 2, "texCoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!vs || !fs || !linked) {
        glDeleteProgram(program);
        return 0;
    }
    if (mode) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
    }
    return program;
}

// The raster state the fixed-function state asks for now.
Raster Current()
{
    const Gl11State& g = Gl11;
    Raster r;
    std::memset(&r, 0, sizeof r);   // padding too: rasters compare as bytes
    r.blend = g.blend, r.cull = g.cull, r.depthTest = g.depthTest, r.depthMask = g.depthMask;
    r.blendSrc = g.blendSrc, r.blendDst = g.blendDst, r.frontFace = g.frontFace, r.depthFunc = g.depthFunc;
    for (int k = 0; k < 4; k++) r.viewport[k] = g.viewport[k];
    r.depthRange[0] = (float)g.depthRange[0], r.depthRange[1] = (float)g.depthRange[1];
    r.mode = !g.texture2d || !g.texture ? 0 : g.envMode == L_REPLACE ? 2 : 1;
    r.texture = r.mode ? g.texture : 0;
    return r;
}

void Toggle(GLenum cap, bool on, bool& real)
{
    if (RealValid && real == on) return;
    if (on) glEnable(cap);
    else glDisable(cap);
    real = on;
    Sent.states++;
}

void BindReal(unsigned texture)
{
    if (RealValid && Real.texture == texture) return;
    glBindTexture(GL_TEXTURE_2D, Gl11_RealTexture(Real.texture = texture));
    Sent.states++;
}

// Brings the context's state to a batch's.
void Apply(const Raster& r)
{
    Toggle(GL_BLEND, r.blend, Real.blend);
    Toggle(GL_CULL_FACE, r.cull, Real.cull);
    Toggle(GL_DEPTH_TEST, r.depthTest, Real.depthTest);
    if (!RealValid || Real.blendSrc != r.blendSrc || Real.blendDst != r.blendDst) {
        // The colour buffer's alpha stays 1 (see Gl11_Clear): blending leaves it alone.
        glBlendFuncSeparate(r.blendSrc, r.blendDst, GL_ZERO, GL_ONE);
        Real.blendSrc = r.blendSrc, Real.blendDst = r.blendDst;
        Sent.states++;
    }
    if (!RealValid || Real.frontFace != r.frontFace) {
        glFrontFace(Real.frontFace = r.frontFace);
        Sent.states++;
    }
    if (!RealValid || Real.depthFunc != r.depthFunc) {
        glDepthFunc(Real.depthFunc = r.depthFunc);
        Sent.states++;
    }
    if (!RealValid || Real.depthMask != r.depthMask) {
        glDepthMask((Real.depthMask = r.depthMask) ? GL_TRUE : GL_FALSE);
        Sent.states++;
    }
    const int* v = r.viewport;
    if (!RealValid || std::memcmp(v, Real.viewport, sizeof Real.viewport) != 0) {
        glViewport(v[0], v[1], v[2], v[3]);
        std::memcpy(Real.viewport, v, sizeof Real.viewport);
        Sent.states++;
    }
    if (!RealValid || Real.depthRange[0] != r.depthRange[0] || Real.depthRange[1] != r.depthRange[1]) {
        glDepthRangef(r.depthRange[0], r.depthRange[1]);
        Real.depthRange[0] = r.depthRange[0], Real.depthRange[1] = r.depthRange[1];
        Sent.states++;
    }
    if (!RealValid || Real.mode != r.mode) {
        glUseProgram(Programs[Real.mode = r.mode]);
        Sent.states++;
    }
    if (r.mode) BindReal(r.texture);
    RealValid = true;
}

// A new batch when the kind of primitive or the raster state differs from
// the last one's.
void Add(GLenum kind, const GLuint* v, int count)
{
    if (Batches.empty() || Batches.back().kind != kind || RasterStale) {
        Raster r = Current();
        RasterStale = false;
        if (Batches.empty() || Batches.back().kind != kind || !(Batches.back().raster == r))
            Batches.push_back({r, kind, Indices.size(), 0});
    }
    Indices.insert(Indices.end(), v, v + count);
    Batches.back().count += count;
}

void DropBatches()
{
    Stream.clear();
    Indices.clear();
    Batches.clear();
    RasterStale = true;
    RealValid = false;
}

// The programs, buffers and fixed settings the layer draws with, in the
// context that is current; 0 when the shaders could not be built.
int MakeObjects()
{
    for (int mode = 0; mode < Modes; mode++)
        if (!(Programs[mode] = Link(mode))) return 0;
    glUseProgram(Programs[0]);
    glGenVertexArrays(1, &Array);
    glBindVertexArray(Array);
    glGenBuffers(1, &Buffer);
    glBindBuffer(GL_ARRAY_BUFFER, Buffer);
    glGenBuffers(1, &IndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer);
    const GLsizei stride = sizeof(Gl11Vertex);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Gl11Vertex, clip));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Gl11Vertex, color));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Gl11Vertex, tex));
    for (GLuint i = 0; i < 3; i++) glEnableVertexAttribArray(i);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    return 1;
}

// Deletes them from the context, or, with the context gone, forgets them.
void FreeObjects(bool inContext)
{
    if (inContext) {
        if (Buffer) glDeleteBuffers(1, &Buffer);
        if (IndexBuffer) glDeleteBuffers(1, &IndexBuffer);
        if (Array) glDeleteVertexArrays(1, &Array);
        for (GLuint program : Programs)
            if (program) glDeleteProgram(program);
    }
    for (GLuint& program : Programs) program = 0;
    Buffer = IndexBuffer = Array = 0;
}

}  // namespace

bool Gl11Lost;

int Gl11_Init()
{
    Gl11Lost = false;
    Gl11_ResetState();
    Gl11_FreeLists();
    Gl11_FreeTextures(false);
    DropBatches();
    if (!MakeObjects()) {
        Gl11_Kill();
        return 0;
    }
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    for (int k = 0; k < 4; k++) Gl11.viewport[k] = view[k];
    return 1;
}

void Gl11_Kill()
{
    DropBatches();
    Gl11_FreeLists();
    Gl11_FreeTextures(!Gl11Lost);
    FreeObjects(!Gl11Lost);
    Gl11Lost = false;
}

void Gl11_ContextLost()
{
    if (Gl11Lost) return;
    Gl11Lost = true;
    DropBatches();
    FreeObjects(false);
    Gl11_DropTextureNames();
}

// The state the layer mirrors reaches the context with the next batch
// (RealValid is false); display lists live in the layer's memory.
int Gl11_ContextRestored()
{
    if (!Gl11Lost) return 1;
    Gl11Lost = false;
    if (!MakeObjects()) {
        FreeObjects(false);   // lost again while being made: wait for the next restore
        Gl11Lost = true;
        return 0;
    }
    Gl11_RemakeTextures();
    DropBatches();
    return 1;
}

void Gl11_BindForUpload()
{
    Gl11_DrawBatches();
    BindReal(Gl11.texture);
}

void Gl11_TextureDeleted(unsigned texture)
{
    if (texture == Gl11.texture) Gl11.texture = 0, RasterStale = true;
    if (texture == Real.texture) Real.texture = 0;   // deleting unbinds it
}

Gl11Counts& Gl11_Sent() { return Sent; }

unsigned Gl11_Store(const Gl11Vertex* v, int count)
{
    unsigned first = (unsigned)Stream.size();
    Stream.insert(Stream.end(), v, v + count);
    return first;
}

void Gl11_Triangle(unsigned a, unsigned b, unsigned c)
{
    const GLuint v[3] = {a, b, c};
    Add(GL_TRIANGLES, v, 3);
}

void Gl11_Line(unsigned a, unsigned b)
{
    const GLuint v[2] = {a, b};
    Add(GL_LINES, v, 2);
}

void Gl11_RasterChanged() { RasterStale = true; }

void Gl11_DrawBatches()
{
    if (!Batches.empty() && !Gl11Lost) {
        GLsizeiptr bytes = (GLsizeiptr)(Stream.size() * sizeof(Gl11Vertex));
        GLsizeiptr indexBytes = (GLsizeiptr)(Indices.size() * sizeof(GLuint));
        glBufferData(GL_ARRAY_BUFFER, bytes, Stream.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, Indices.data(), GL_STREAM_DRAW);
        Sent.uploads += 2, Sent.uploadBytes += bytes + indexBytes, Sent.vertices += (long long)Stream.size();
        for (const Batch& b : Batches) {
            Apply(b.raster);
            glDrawElements(b.kind, b.count, GL_UNSIGNED_INT, (const void*)(b.first * sizeof(GLuint)));
            Sent.draws++;
        }
    }
    Stream.clear();
    Indices.clear();
    Batches.clear();
}

// The colour buffer's alpha is always 1, as in a window without alpha: a
// copy into a texture then reads as opaque, and a page shows no holes.
void Gl11_Clear(unsigned mask)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_CLEAR, mask));
    Gl11_DrawBatches();
    if (Gl11Lost) return;
    Apply(Current());
    const float* c = Gl11.clearColor;
    glClearColor(c[0], c[1], c[2], 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    Sent.states += 3, Sent.draws++;
}

void Gl11_BindTexture(unsigned target, unsigned texture)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_BIND_TEXTURE, target, texture));
    if (texture == Gl11.texture) return;
    Gl11.texture = texture;
    RasterStale = true;
}

void Gl11_GetIntegerv(unsigned pname, int* params)
{
    switch (pname) {
    case 0x0BA2:   // GL_VIEWPORT
        for (int k = 0; k < 4; k++) params[k] = Gl11.viewport[k];
        return;
    case 0x0BB0:   // GL_ATTRIB_STACK_DEPTH
        *params = Gl11_AttribDepth();
        return;
    case 0x0BA3:   // GL_MODELVIEW_STACK_DEPTH
        *params = Gl11_MatrixDepth(L_MODELVIEW);
        return;
    case 0x0BA4:   // GL_PROJECTION_STACK_DEPTH
        *params = Gl11_MatrixDepth(L_PROJECTION);
        return;
    default:
        if (!Gl11Lost) glGetIntegerv(pname, params);
    }
}

void Gl11_ReadBuffer(unsigned mode)
{
    if (!Gl11Lost) glReadBuffer(mode);
}

// BGRA as packed 8888_REV words is B, G, R, A bytes in memory: read as RGBA
// bytes, then swap red and blue.
void Gl11_ReadPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels)
{
    Gl11_DrawBatches();
    if (Gl11Lost) return;   // a lost context has no pixels: the buffer is left as it is
    const unsigned Bgra = 0x80E1, Rev8888 = 0x8367;
    bool swap = format == Bgra && (type == Rev8888 || type == GL_UNSIGNED_BYTE);
    if (!swap) return glReadPixels(x, y, width, height, format, type, pixels);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    GLint rowLength = 0;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    size_t stride = (size_t)(rowLength > 0 ? rowLength : width) * 4;
    for (int row = 0; row < height; row++) {
        unsigned char* p = (unsigned char*)pixels + row * stride;
        for (int i = 0; i < width; i++, p += 4) {
            unsigned char r = p[0];
            p[0] = p[2];
            p[2] = r;
        }
    }
}

void Gl11_Flush() { Gl11_DrawBatches(); }

void Gl11_Finish()
{
    Gl11_DrawBatches();
    if (!Gl11Lost) glFinish();
}

Gl11Counts Gl11_TakeCounts()
{
    Gl11Counts taken = Sent;
    Sent = Gl11Counts();
    return taken;
}
