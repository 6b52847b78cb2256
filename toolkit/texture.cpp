/*
 * Turns the built-in RGB pictures into RGBA textures. Textures_Build takes them one by one through
 * Texture_Make, which allocates the buffer, converts it pixel by pixel and uploads it. A non-null
 * pixels pointer marks a texture as live: it is set before the GL name is generated and cleared
 * when both are released. Building and freeing need a current GL context.
 */
#include "toolkit/texture.h"
#include "assets/assets.h"
#include <GL/gl.h>
#include <cstdlib>

Texture TexTitle, TexFrame, TexEmblem, TexDisc, TexFont;

Texture::Texture() : pixels(nullptr) {}

Texture::~Texture()
{
    Destroy();
}

int Texture::Create(int w, int h)
{
    width = w;
    height = h;
    // A size that is negative or does not fit the address space fails like
    // any other allocation failure.
    if (w < 0 || h < 0 || (uint64_t)w * (uint64_t)h > (SIZE_MAX / 4))
        return 0;
    size_t bytes = (size_t)w * (size_t)h * 4;
    // malloc(0) may return null, which would pass for a failure, so an empty picture still gets
    // four bytes.
    pixels = (uint32_t*)std::malloc(bytes ? bytes : 4);
    if (!pixels)
        return 0;
    glGenTextures(1, &name);
    return 1;
}

uint32_t* Texture::Pixels()
{
    return pixels;
}

void Texture::Upload(int envMode, int magFilter, int minFilter, int wrapS, int wrapT)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    // Only level 0 is uploaded, so a mipmapping minFilter would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void Texture::Bind()
{
    glBindTexture(GL_TEXTURE_2D, name);
}

void Texture::Destroy()
{
    if (!pixels)
        return;
    glDeleteTextures(1, &name);
    std::free(pixels);
    pixels = nullptr;
}

void Textures_ConvertPixel(TextureRule rule, const unsigned char* rgb, unsigned char* rgba)
{
    int r = rgb[0], g = rgb[1], b = rgb[2];
    bool key = r == 255 && g == 0 && b == 0;
    int a = 255;
    switch (rule) {
    case RuleTitle:
        if (key)
            r = g = b = 255;
        break;
    case RuleFrame:
    case RuleDisc:
        // The key's colour is cleared along with its alpha, or linear filtering would blend its
        // red into neighbouring pixels. Other pixels get alpha 127 to 254 for the frame and 127 to
        // 142 for the disc.
        if (key)
            r = g = b = a = 0;
        else
            a = 127 + r / (rule == RuleFrame ? 2 : 16);
        break;
    case RuleFont:
        a = r;
        break;
    case RuleEmblem: {
        r = (int)(r * 0.9);
        g = (int)(g * 0.9);
        int l = (int)(0.11 * b + 0.59 * g + 0.3 * r);
        if (l > 255)
            l = 255;
        // Squaring makes all but the darkest pixels opaque: 15 gives 225, while 16 gives 256, cut
        // to 255.
        a = l * l;
        if (a > 255)
            a = 255;
        break;
    }
    }
    rgba[0] = (unsigned char)r;
    rgba[1] = (unsigned char)g;
    rgba[2] = (unsigned char)b;
    rgba[3] = (unsigned char)a;
}

static int Texture_Make(Texture& tex, const unsigned char* picture, int w, int h, TextureRule rule)
{
    if (!tex.Create(w, h))
        return 0;
    unsigned char* out = (unsigned char*)tex.Pixels();
    for (int i = 0; i < w * h; i++)
        Textures_ConvertPixel(rule, picture + 3 * i, out + 4 * i);
    tex.Upload(GL_MODULATE, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
    return 1;
}

// Stops at the first failure and leaves the earlier textures in place; Textures_Free copes with
// such a partial set.
int Textures_Build()
{
    return Texture_Make(TexTitle, PicTitle, 256, 128, RuleTitle)
        && Texture_Make(TexFrame, PicFrame, 256, 128, RuleFrame)
        && Texture_Make(TexEmblem, PicEmblem, 256, 256, RuleEmblem)
        && Texture_Make(TexDisc, PicDisc, 64, 64, RuleDisc)
        && Texture_Make(TexFont, PicFont, 256, 256, RuleFont);
}

// Leaves the pixel pointers null, so the destructors of these globals make no GL calls at program
// exit.
void Textures_Free()
{
    TexTitle.Destroy();
    TexFrame.Destroy();
    TexEmblem.Destroy();
    TexDisc.Destroy();
    TexFont.Destroy();
}
