// Texture objects. The layer names them itself and keeps, for each, the
// parameters and the pixels it was last given, so that a lost context's
// textures can be made again under the same names (Gl11_RemakeTextures).
// What glCopyTexSubImage2D put in one is not kept: the scenes that copy the
// frame copy it again every frame.
#include <GLES3/gl3.h>
#include <algorithm>
#include <map>
#include <utility>
#include "gl11/gl11_local.h"

namespace {

struct Texture {
    GLuint real;                                  // the context's name; 0 while lost
    std::vector<std::pair<GLenum, GLint>> params;  // the last value of each parameter set
    bool image;                                   // glTexImage2D was called
    GLint internalFormat;
    GLsizei width, height;
    GLenum format, type;
    std::vector<unsigned char> pixels;            // rows packed tightly; empty: none given
};

std::map<unsigned, Texture> Textures;
unsigned NextName = 1;
GLint UnpackAlignment = 4, UnpackRowLength = 0;
std::vector<std::pair<GLenum, GLint>> PixelStores;   // every pixel store set, to set again

// Bytes in a pixel of what glTexImage2D takes from the demo; 0 for a kind
// of pixel whose bytes the layer does not keep.
int PixelBytes(GLenum format, GLenum type)
{
    if (type != GL_UNSIGNED_BYTE) return 0;
    switch (format) {
    case GL_RGBA: return 4;
    case GL_RGB: return 3;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_LUMINANCE: case GL_ALPHA: case GL_RED: return 1;
    default: return 0;
    }
}

void Keep(std::vector<std::pair<GLenum, GLint>>& kept, GLenum pname, GLint param)
{
    for (auto& p : kept)
        if (p.first == pname) return void(p.second = param);
    kept.push_back({pname, param});
}

Texture* Bound()
{
    auto it = Textures.find(Gl11.texture);
    return it == Textures.end() ? nullptr : &it->second;
}

void Upload(const Texture& t, const void* pixels)
{
    // GL 1.1's component counts name no format in ES: four components are RGBA8.
    GLint f = t.internalFormat;
    GLint sized = f == 4 || f == GL_RGBA ? GL_RGBA8 : f == 3 ? GL_RGB8 : f;
    glTexImage2D(GL_TEXTURE_2D, 0, sized, t.width, t.height, 0, t.format, t.type, pixels);
}

}  // namespace

GLuint Gl11_RealTexture(unsigned name)
{
    auto it = Textures.find(name);
    return it == Textures.end() ? 0 : it->second.real;
}

void Gl11_GenTextures(int n, unsigned* textures)
{
    for (int i = 0; i < n; i++) {
        Texture& t = Textures[textures[i] = NextName++];
        t = Texture();
        if (!Gl11Lost) glGenTextures(1, &t.real);
    }
}

void Gl11_DeleteTextures(int n, const unsigned* textures)
{
    Gl11_DrawBatches();
    for (int i = 0; i < n; i++) {
        auto it = Textures.find(textures[i]);
        if (it == Textures.end()) continue;
        Gl11_TextureDeleted(textures[i]);
        if (!Gl11Lost && it->second.real) glDeleteTextures(1, &it->second.real);
        Textures.erase(it);
    }
}

void Gl11_TexParameteri(unsigned target, unsigned pname, int param)
{
    Texture* t = Bound();
    if (!t) return;
    Keep(t->params, pname, param);
    if (Gl11Lost) return;
    Gl11_BindForUpload();
    glTexParameteri(target, pname, param);
    Gl11_Sent().states++;
}

// Keeps the image, its rows packed tightly, then hands it to the context.
void Gl11_TexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                     unsigned format, unsigned type, const void* pixels)
{
    Texture* t = Bound();
    if (!t || level != 0 || border != 0 || width < 0 || height < 0) return Gl11_SetError(L_INVALID_VALUE);
    t->image = true;
    t->internalFormat = internalFormat, t->width = width, t->height = height, t->format = format, t->type = type;
    t->pixels.clear();
    const int bytes = PixelBytes(format, type);
    const size_t row = (size_t)width * bytes;
    if (pixels && bytes) {
        const size_t rowPixels = UnpackRowLength > 0 ? (size_t)UnpackRowLength : (size_t)width;
        const size_t stride = (rowPixels * bytes + UnpackAlignment - 1) / UnpackAlignment * UnpackAlignment;
        t->pixels.resize(row * height);
        for (int y = 0; y < height; y++)
            std::copy_n((const unsigned char*)pixels + y * stride, row, t->pixels.data() + y * row);
    }
    if (Gl11Lost) return;
    Gl11_BindForUpload();
    (void)target;
    Upload(*t, pixels);
    Gl11Counts& sent = Gl11_Sent();
    sent.uploads++;
    if (pixels) sent.uploadBytes += (long long)(row * height);
}

void Gl11_CopyTexSubImage2D(unsigned target, int level, int xoffset, int yoffset, int x, int y, int width,
                            int height)
{
    if (Gl11Lost || !Bound()) return;
    Gl11_BindForUpload();
    glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    Gl11_Sent().draws++;
}

void Gl11_PixelStorei(unsigned pname, int param)
{
    if (pname == GL_UNPACK_ALIGNMENT) UnpackAlignment = param;
    if (pname == GL_UNPACK_ROW_LENGTH) UnpackRowLength = param;
    Keep(PixelStores, pname, param);
    if (!Gl11Lost) glPixelStorei(pname, param);
}

// A fresh context: every texture again, from the pixels kept, packed tightly.
void Gl11_RemakeTextures()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (auto& [name, t] : Textures) {
        glGenTextures(1, &t.real);
        glBindTexture(GL_TEXTURE_2D, t.real);
        for (const auto& p : t.params) glTexParameteri(GL_TEXTURE_2D, p.first, p.second);
        if (t.image) Upload(t, t.pixels.empty() ? nullptr : t.pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (const auto& p : PixelStores) glPixelStorei(p.first, p.second);
}

// Forgets every texture; with a context, deletes them in it too.
void Gl11_FreeTextures(bool inContext)
{
    for (auto& [name, t] : Textures)
        if (inContext && t.real) glDeleteTextures(1, &t.real);
    Textures.clear();
    UnpackAlignment = 4, UnpackRowLength = 0;
    PixelStores.clear();
}

// The context is gone: its names mean nothing any more.
void Gl11_DropTextureNames()
{
    for (auto& [name, t] : Textures) t.real = 0;
}
