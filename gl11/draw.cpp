// Drawing through OpenGL ES 3 (WebGL 2 in a browser): the transformed and
// lit vertices in batches of triangles or lines, one shader pair, and the
// calls that go to the context itself (textures, clears, reading back).
#include <GLES3/gl3.h>
#include <cstddef>
#include "gl11/gl11_local.h"

namespace {

const char* const VertexShader = R"(#version 300 es
in vec4 position;
in vec4 color;
in vec2 texCoord;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
    gl_Position = position;
    vColor = color;
    vTexCoord = texCoord;
})";

// texMode: 0 no texture, 1 modulate, 2 replace.
const char* const FragmentShader = R"(#version 300 es
precision highp float;
uniform int texMode;
uniform sampler2D tex;
in vec4 vColor;
in vec2 vTexCoord;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (texMode == 1) c *= texture(tex, vTexCoord);
    else if (texMode == 2) c = texture(tex, vTexCoord);
    fragColor = c;
})";

GLuint Program, Buffer, Array;
GLint TexModeAt;
Gl11Counts Sent;
std::vector<Gl11Vertex> Batch;
GLenum BatchKind = GL_TRIANGLES;

// The context's own state as last set, to skip calls that change nothing.
struct Applied {
    bool blend, cull, depthTest, depthMask;
    GLenum blendSrc, blendDst, frontFace, depthFunc;
    int viewport[4];
    float depthRange[2];
    int texMode;
    bool valid;
} Real;

GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

void Toggle(GLenum cap, bool on, bool& real)
{
    if (Real.valid && real == on) return;
    if (on) glEnable(cap);
    else glDisable(cap);
    real = on;
    Sent.states++;
}

// Brings the context's raster state to what the batch was made under.
void Apply()
{
    const Gl11State& g = Gl11;
    Toggle(GL_BLEND, g.blend, Real.blend);
    Toggle(GL_CULL_FACE, g.cull, Real.cull);
    Toggle(GL_DEPTH_TEST, g.depthTest, Real.depthTest);
    if (!Real.valid || Real.blendSrc != g.blendSrc || Real.blendDst != g.blendDst) {
        // The colour buffer's alpha stays 1 (see Gl11_Clear): blending leaves it alone.
        glBlendFuncSeparate(g.blendSrc, g.blendDst, GL_ZERO, GL_ONE);
        Real.blendSrc = g.blendSrc, Real.blendDst = g.blendDst;
        Sent.states++;
    }
    if (!Real.valid || Real.frontFace != g.frontFace) {
        glFrontFace(Real.frontFace = g.frontFace);
        Sent.states++;
    }
    if (!Real.valid || Real.depthFunc != g.depthFunc) {
        glDepthFunc(Real.depthFunc = g.depthFunc);
        Sent.states++;
    }
    if (!Real.valid || Real.depthMask != g.depthMask) {
        glDepthMask((Real.depthMask = g.depthMask) ? GL_TRUE : GL_FALSE);
        Sent.states++;
    }
    const int* v = g.viewport;
    if (!Real.valid || v[0] != Real.viewport[0] || v[1] != Real.viewport[1] || v[2] != Real.viewport[2] ||
        v[3] != Real.viewport[3]) {
        glViewport(v[0], v[1], v[2], v[3]);
        for (int k = 0; k < 4; k++) Real.viewport[k] = v[k];
        Sent.states++;
    }
    float n = (float)g.depthRange[0], f = (float)g.depthRange[1];
    if (!Real.valid || Real.depthRange[0] != n || Real.depthRange[1] != f) {
        glDepthRangef(n, f);
        Real.depthRange[0] = n, Real.depthRange[1] = f;
        Sent.states++;
    }
    int texMode = !g.texture2d || !g.texture ? 0 : g.envMode == L_REPLACE ? 2 : 1;
    if (!Real.valid || Real.texMode != texMode) {
        glUniform1i(TexModeAt, Real.texMode = texMode);
        Sent.states++;
    }
    Real.valid = true;
}

void Add(GLenum kind, const Gl11Vertex* v, int count)
{
    if (kind != BatchKind) {
        Gl11_Flush();
        BatchKind = kind;
    }
    Batch.insert(Batch.end(), v, v + count);
}

}  // namespace

int Gl11_Init()
{
    Gl11_ResetState();
    Gl11_FreeLists();
    Real = Applied();
    Batch.clear();
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShader), fs = Compile(GL_FRAGMENT_SHADER, FragmentShader);
    Program = glCreateProgram();
    if (vs) glAttachShader(Program, vs);
    if (fs) glAttachShader(Program, fs);
    glBindAttribLocation(Program, 0, "position");
    glBindAttribLocation(Program, 1, "color");
    glBindAttribLocation(Program, 2, "texCoord");
    glLinkProgram(Program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(Program, GL_LINK_STATUS, &linked);
    if (!vs || !fs || !linked) {
        Gl11_Kill();
        return 0;
    }
    glUseProgram(Program);
    glUniform1i(glGetUniformLocation(Program, "tex"), 0);
    TexModeAt = glGetUniformLocation(Program, "texMode");
    glGenVertexArrays(1, &Array);
    glBindVertexArray(Array);
    glGenBuffers(1, &Buffer);
    glBindBuffer(GL_ARRAY_BUFFER, Buffer);
    const GLsizei stride = sizeof(Gl11Vertex);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Gl11Vertex, clip));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Gl11Vertex, color));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Gl11Vertex, tex));
    for (GLuint i = 0; i < 3; i++) glEnableVertexAttribArray(i);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    for (int k = 0; k < 4; k++) Gl11.viewport[k] = view[k];
    return 1;
}

void Gl11_Kill()
{
    Batch.clear();
    Gl11_FreeLists();
    if (Buffer) glDeleteBuffers(1, &Buffer);
    if (Array) glDeleteVertexArrays(1, &Array);
    if (Program) glDeleteProgram(Program);
    Buffer = Array = Program = 0;
    Real = Applied();
}

void Gl11_Triangle(const Gl11Vertex& a, const Gl11Vertex& b, const Gl11Vertex& c)
{
    const Gl11Vertex v[3] = {a, b, c};
    Add(GL_TRIANGLES, v, 3);
}

void Gl11_Line(const Gl11Vertex& a, const Gl11Vertex& b)
{
    const Gl11Vertex v[2] = {a, b};
    Add(GL_LINES, v, 2);
}

void Gl11_Flush()
{
    if (Batch.empty() || !Program) return Batch.clear();
    Apply();
    GLsizeiptr bytes = (GLsizeiptr)(Batch.size() * sizeof(Gl11Vertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, Batch.data(), GL_STREAM_DRAW);
    glDrawArrays(BatchKind, 0, (GLsizei)Batch.size());
    Sent.uploads++, Sent.uploadBytes += bytes;
    Sent.draws++, Sent.vertices += (long long)Batch.size();
    Batch.clear();
}

// The colour buffer's alpha is always 1, as in a window without alpha: a
// copy into a texture then reads as opaque, and a page shows no holes.
void Gl11_Clear(unsigned mask)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_CLEAR, mask));
    Gl11_Flush();
    Apply();
    const float* c = Gl11.clearColor;
    glClearColor(c[0], c[1], c[2], 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    Sent.states += 3, Sent.draws++;
}

void Gl11_GenTextures(int n, unsigned* textures) { glGenTextures(n, textures); }

void Gl11_DeleteTextures(int n, const unsigned* textures)
{
    Gl11_Flush();
    for (int i = 0; i < n; i++)
        if (textures[i] == Gl11.texture) Gl11.texture = 0;
    glDeleteTextures(n, textures);
}

void Gl11_BindRealTexture(unsigned texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    Sent.states++;
}

void Gl11_BindTexture(unsigned target, unsigned texture)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_BIND_TEXTURE, target, texture));
    if (texture == Gl11.texture) return;
    Gl11_Flush();
    Gl11.texture = texture;
    Gl11_BindRealTexture(texture);
}

void Gl11_TexParameteri(unsigned target, unsigned pname, int param)
{
    Gl11_Flush();
    glTexParameteri(target, pname, param);
    Sent.states++;
}

// GL 1.1's component counts name no format in ES: four components are RGBA8.
void Gl11_TexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                     unsigned format, unsigned type, const void* pixels)
{
    Gl11_Flush();
    GLint sized = internalFormat == 4 || internalFormat == GL_RGBA ? GL_RGBA8 : internalFormat == 3 ? GL_RGB8
                                                                                                      : internalFormat;
    glTexImage2D(target, level, sized, width, height, border, format, type, pixels);
    Sent.uploads++;
    if (pixels) Sent.uploadBytes += (long long)width * height * (format == GL_RGB ? 3 : 4);
}

void Gl11_CopyTexSubImage2D(unsigned target, int level, int xoffset, int yoffset, int x, int y, int width,
                            int height)
{
    Gl11_Flush();
    glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    Sent.draws++;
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
        glGetIntegerv(pname, params);
    }
}

void Gl11_PixelStorei(unsigned pname, int param) { glPixelStorei(pname, param); }
void Gl11_ReadBuffer(unsigned mode) { glReadBuffer(mode); }

// BGRA as packed 8888_REV words is B, G, R, A bytes in memory: read as RGBA
// bytes, then swap red and blue.
void Gl11_ReadPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels)
{
    Gl11_Flush();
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

void Gl11_Finish()
{
    Gl11_Flush();
    glFinish();
}

Gl11Counts Gl11_TakeCounts()
{
    Gl11Counts taken = Sent;
    Sent = Gl11Counts();
    return taken;
}
