// The five pictures as OpenGL textures, each with an alpha channel made by a
// rule of its own. Built once at start-up, freed at shutdown.
#pragma once
#include <cstdint>

class Texture {
public:
    uint32_t* pixels;      // width x height words, bytes R, G, B, A; null when none
    unsigned int name;     // GL texture name
    int width;
    int height;

    Texture();
    ~Texture();
    int Create(int width, int height);   // 1, or 0 when the buffer cannot be had
    uint32_t* Pixels();
    void Upload(int envMode, int magFilter, int minFilter, int wrapS, int wrapT);
    void Bind();
    void Destroy();                      // releases once; later calls do nothing
};

extern Texture TexTitle, TexFrame, TexEmblem, TexDisc, TexFont;

// How a picture's RGB pixel becomes RGBA.
enum TextureRule { RuleTitle, RuleFrame, RuleEmblem, RuleDisc, RuleFont };
void Textures_ConvertPixel(TextureRule rule, const unsigned char* rgb, unsigned char* rgba);

int Textures_Build();    // 1 when all five are made; 0 as soon as one fails
void Textures_Free();
