// The layer's entry points: OpenGL 1.1 calls kept as fixed-function state and
// drawn through OpenGL ES 3. GL/gl.h maps the gl names onto these.
#pragma once
#include <cstdio>

// Made once a context is current, released before it goes; 0 when the
// shaders could not be built.
int Gl11_Init();
void Gl11_Kill();
// The context was taken away: from now on nothing is sent to it, and
// drawing is dropped. Everything else goes on as before.
void Gl11_ContextLost();
// The context is back, current and empty: the layer makes again what it had
// in it (programs, buffers, every texture from the pixels it was given, the
// state it mirrors). 0 when that failed; the layer then stays lost.
int Gl11_ContextRestored();

void Gl11_Begin(unsigned mode);
void Gl11_End();
void Gl11_Vertex2f(float x, float y);
void Gl11_Vertex2i(int x, int y);
void Gl11_Vertex3f(float x, float y, float z);
void Gl11_Vertex3fv(const float* v);
void Gl11_Vertex3i(int x, int y, int z);
void Gl11_Color3f(float r, float g, float b);
void Gl11_Color3ub(unsigned char r, unsigned char g, unsigned char b);
void Gl11_Color4f(float r, float g, float b, float a);
void Gl11_Color4fv(const float* v);
void Gl11_Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void Gl11_Color4ubv(const unsigned char* v);
void Gl11_Normal3f(float x, float y, float z);
void Gl11_Normal3fv(const float* v);
void Gl11_TexCoord2f(float s, float t);
void Gl11_Rectf(float x1, float y1, float x2, float y2);
void Gl11_Recti(int x1, int y1, int x2, int y2);

void Gl11_MatrixMode(unsigned mode);
void Gl11_LoadIdentity();
void Gl11_PushMatrix();
void Gl11_PopMatrix();
void Gl11_Translatef(float x, float y, float z);
void Gl11_Rotatef(float angle, float x, float y, float z);
void Gl11_Scalef(float x, float y, float z);
void Gl11_Frustum(double left, double right, double bottom, double top, double zNear, double zFar);
void Gl11_LookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                 double upX, double upY, double upZ);
void Gl11_Viewport(int x, int y, int width, int height);
void Gl11_DepthRange(double zNear, double zFar);

void Gl11_Enable(unsigned cap);
void Gl11_Disable(unsigned cap);
void Gl11_PushAttrib(unsigned mask);
void Gl11_PopAttrib();
void Gl11_PolygonMode(unsigned face, unsigned mode);
void Gl11_FrontFace(unsigned mode);
void Gl11_ColorMaterial(unsigned face, unsigned mode);
void Gl11_BlendFunc(unsigned sfactor, unsigned dfactor);
void Gl11_DepthFunc(unsigned func);
void Gl11_DepthMask(unsigned char flag);
void Gl11_ClearColor(float r, float g, float b, float a);
void Gl11_Clear(unsigned mask);

unsigned Gl11_GenLists(int range);
void Gl11_DeleteLists(unsigned list, int range);
unsigned char Gl11_IsList(unsigned list);
void Gl11_NewList(unsigned list, unsigned mode);
void Gl11_EndList();
void Gl11_CallList(unsigned list);

void Gl11_GenTextures(int n, unsigned* textures);
void Gl11_DeleteTextures(int n, const unsigned* textures);
void Gl11_BindTexture(unsigned target, unsigned texture);
void Gl11_TexParameteri(unsigned target, unsigned pname, int param);
void Gl11_TexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                     unsigned format, unsigned type, const void* pixels);
void Gl11_CopyTexSubImage2D(unsigned target, int level, int xoffset, int yoffset, int x, int y, int width,
                            int height);
void Gl11_TexEnvi(unsigned target, unsigned pname, int param);

void Gl11_GetIntegerv(unsigned pname, int* params);
unsigned Gl11_GetError();
void Gl11_PixelStorei(unsigned pname, int param);
void Gl11_ReadBuffer(unsigned mode);
void Gl11_ReadPixels(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
void Gl11_Finish();
// glFlush: draws what waits and returns, without waiting for the driver to
// finish drawing it. A page ends its frames with it.
void Gl11_Flush();

// What the layer has sent to OpenGL ES since the last call, for the
// benchmarks: draw calls (glDrawArrays, glClear, glCopyTexSubImage2D), data
// uploads (buffer and texture data) and their bytes, state changes (switches,
// raster state, programs, texture bindings) and vertices sent.
struct Gl11Counts {
    long long draws, uploads, uploadBytes, states, vertices;
    void Add(const Gl11Counts& c)
    {
        draws += c.draws, uploads += c.uploads, uploadBytes += c.uploadBytes;
        states += c.states, vertices += c.vertices;
    }
    // The benches' line for a scene: these counts a frame over `frames` frames.
    void Print(int scene, double frames) const
    {
        std::printf("counts %d draws %.1f uploads %.1f bytes %.0f states %.1f vertices %.0f\n", scene,
                    draws / frames, uploads / frames, uploadBytes / frames, states / frames, vertices / frames);
    }
};
Gl11Counts Gl11_TakeCounts();
