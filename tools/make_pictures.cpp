// Draws the demo's five pictures and writes them as raw 24-bit RGB, rows top
// to bottom: make_pictures OUTDIR -> title.rgb frame.rgb emblem.rgb disc.rgb font.rgb.
// Deterministic: fixed fonts, a fixed noise hash, no clock.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const char* FontDir = FONT_DIR;   // set by the build, which also tracks the files

// The font atlas grid: glyph i in the cell at (30*(i%8), 31*(i/8)), as wide as its entry.
static const char AtlasChars[] = ",.:!()@abcdefghijklmnopqrstuvwxyz";
static const int AtlasWidths[33] = {
    9, 9, 9, 9, 11, 11, 30,
    17, 19, 18, 19, 18, 13, 18, 17, 9, 12, 17, 9, 25,
    17, 19, 19, 19, 13, 17, 13, 17, 19, 26, 18, 19, 17,
};

struct Color {
    float r, g, b;
};

// A coverage mask, 0 to 1 per pixel.
struct Mask {
    int w, h;
    std::vector<float> v;
    Mask(int w_, int h_) : w(w_), h(h_), v(w_ * h_, 0.0f) {}
    float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[y * w + x]; }
    float& operator()(int x, int y) { return v[y * w + x]; }
};

struct Canvas {
    int w, h;
    std::vector<Color> px;
    Canvas(int w_, int h_, Color c) : w(w_), h(h_), px(w_ * h_, c) {}
    // Blends colour(x, y) over the canvas with the mask as coverage.
    template <class F> void paint(const Mask& m, F colour)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                float a = m.at(x, y);
                if (a <= 0.0f) continue;
                Color c = colour(x, y), &d = px[y * w + x];
                d = {d.r + (c.r - d.r) * a, d.g + (c.g - d.g) * a, d.b + (c.b - d.b) * a};
            }
    }
    void paint(const Mask& m, Color c) { paint(m, [&](int, int) { return c; }); }
};

// ---- fonts ----

static FT_Library Ft;

static FT_Face LoadFace(const char* file)
{
    std::string path = std::string(FontDir) + file;
    FT_Face face;
    if (FT_New_Face(Ft, path.c_str(), 0, &face)) {
        std::fprintf(stderr, "make_pictures: cannot open font file %s (install fonts-dejavu-core)\n",
                     path.c_str());
        std::exit(1);
    }
    return face;
}

// Renders one character with its pen at (penX, baseline) into the mask,
// turned by angle (radians) and slanted by shear, scaled sx across.
// Returns the pen advance in pixels.
static float DrawChar(Mask& m, FT_Face face, int size, char ch, float penX, float baseline,
                      float angle = 0.0f, float shear = 0.0f, float sx = 1.0f)
{
    FT_Set_Pixel_Sizes(face, 0, size);
    float c = std::cos(angle), s = std::sin(angle);
    // Rows of (rotation) * (shear) * (scale x), in 16.16.
    FT_Matrix mat;
    mat.xx = (FT_Fixed)(65536.0f * c * sx);
    mat.xy = (FT_Fixed)(65536.0f * (c * shear - s));
    mat.yx = (FT_Fixed)(65536.0f * s * sx);
    mat.yy = (FT_Fixed)(65536.0f * (s * shear + c));
    float fx = penX - std::floor(penX), fy = baseline - std::floor(baseline);
    FT_Vector delta = {(FT_Pos)(fx * 64.0f), (FT_Pos)(-fy * 64.0f)};
    FT_Set_Transform(face, &mat, &delta);
    if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) return 0.0f;
    FT_GlyphSlot g = face->glyph;
    int ox = (int)std::floor(penX) + g->bitmap_left, oy = (int)std::floor(baseline) - g->bitmap_top;
    for (unsigned r = 0; r < g->bitmap.rows; r++)
        for (unsigned col = 0; col < g->bitmap.width; col++) {
            int x = ox + (int)col, y = oy + (int)r;
            if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
            float a = g->bitmap.buffer[r * g->bitmap.pitch + col] / 255.0f;
            m(x, y) = std::max(m(x, y), a);
        }
    FT_Set_Transform(face, nullptr, nullptr);
    return g->advance.x / 64.0f;
}

// Ink box of one character at a size, without transform: left, right, top, bottom
// relative to pen and baseline (top negative above the baseline).
struct Ink {
    int left, right, top, bottom;
};
static Ink CharInk(FT_Face face, int size, char ch, float sx = 1.0f)
{
    Mask m(128, 128);
    DrawChar(m, face, size, ch, 32.0f, 96.0f, 0.0f, 0.0f, sx);
    Ink k = {1000, -1000, 1000, -1000};
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++)
            if (m(x, y) > 0.0f) {
                k.left = std::min(k.left, x - 32);
                k.right = std::max(k.right, x - 32);
                k.top = std::min(k.top, y - 96);
                k.bottom = std::max(k.bottom, y - 96);
            }
    return k;
}

// ---- mask operations ----

// Grows the mask by radius pixels (a soft-edged disc as the structuring element).
static Mask Dilate(const Mask& m, float radius)
{
    Mask out(m.w, m.h);
    int r = (int)std::ceil(radius);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; dy++)
                for (int dx = -r; dx <= r; dx++) {
                    float w = std::min(1.0f, std::max(0.0f, radius + 0.5f - std::sqrt((float)(dx * dx + dy * dy))));
                    best = std::max(best, m.at(x + dx, y + dy) * w);
                }
            out(x, y) = best;
        }
    return out;
}

static Mask Blur(const Mask& m, int r)
{
    Mask t(m.w, m.h), out(m.w, m.h);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            float s = 0.0f;
            for (int d = -r; d <= r; d++) s += m.at(x + d, y);
            t(x, y) = s / (2 * r + 1);
        }
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            float s = 0.0f;
            for (int d = -r; d <= r; d++) s += t.at(x, y + d);
            out(x, y) = s / (2 * r + 1);
        }
    return out;
}

static Mask Shift(const Mask& m, int dx, int dy)
{
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) out(x, y) = m.at(x - dx, y - dy);
    return out;
}

// Fills a shape given by a signed distance (negative inside), anti-aliased
// over one pixel, sampled at pixel centres.
template <class F> static Mask Shape(int w, int h, F dist)
{
    Mask m(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            m(x, y) = std::min(1.0f, std::max(0.0f, 0.5f - dist(x + 0.5f, y + 0.5f)));
    return m;
}

static float RoundRectDist(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float qx = std::fabs(x - cx) - ((x1 - x0) * 0.5f - r), qy = std::fabs(y - cy) - ((y1 - y0) * 0.5f - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// ---- noise ----

static float Hash(int x, int y, int seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

static float ValueNoise(float x, float y, int seed)
{
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    float fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal noise in 0..1.
static float Fractal(float x, float y, int seed, int octaves)
{
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; o++) {
        sum += ValueNoise(x, y, seed + o) * amp;
        norm += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    return sum / norm;
}

static Color Grey(float v)
{
    return {v, v, v};
}

// ---- output ----

static const Color Key = {255, 0, 0};

static void Write(const std::string& dir, const char* name, const Canvas& c)
{
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> bytes;
    for (const Color& p : c.px)
        for (float v : {p.r, p.g, p.b}) bytes.push_back((unsigned char)std::lround(std::min(255.0f, std::max(0.0f, v))));
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Pixels outside the silhouette become the exact key colour; inside, no pixel
// may equal it by accident.
static void KeyOutside(Canvas& c, const Mask& silhouette)
{
    for (int i = 0; i < c.w * c.h; i++) {
        Color& p = c.px[i];
        if (silhouette.v[i] < 0.5f)
            p = Key;
        else if (std::lround(p.r) >= 255 && std::lround(p.g) == 0 && std::lround(p.b) == 0)
            p.g = 1.0f;
    }
}

// ---- the pictures ----

static Canvas MakeFont(FT_Face face)
{
    Canvas c(256, 256, Grey(0));
    const int size = 27, baseline = 24;
    for (int i = 0; i < 33; i++) {
        int x0 = 30 * (i % 8), y0 = 31 * (i / 8), w = AtlasWidths[i];
        char ch = AtlasChars[i];
        // Narrow the glyph if its ink would not fit the cell with a pixel to spare.
        float sx = 1.0f;
        Ink k = CharInk(face, size, ch);
        while (k.right - k.left + 1 > w - 2 && sx > 0.5f) {
            sx -= 0.02f;
            k = CharInk(face, size, ch, sx);
        }
        int inkW = k.right - k.left + 1;
        int pen = x0 + (w - inkW) / 2 - k.left;
        Mask cell(256, 256);
        DrawChar(cell, face, size, ch, (float)pen, (float)(y0 + baseline), 0.0f, 0.0f, sx);
        // Keep every glyph inside its own cell.
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + 31) cell(x, y) = 0.0f;
        c.paint(cell, Grey(255));
    }
    return c;
}

static Canvas MakeFrame()
{
    // Start in the border colour so that the hard outer edge never mixes with the key.
    Canvas c(256, 128, Grey(200));
    Mask outer = Shape(256, 128, [](float x, float y) { return RoundRectDist(x, y, 1, 1, 255, 127, 18); });
    Mask inner = Shape(256, 128, [](float x, float y) { return RoundRectDist(x, y, 4, 4, 252, 124, 15); });
    c.paint(inner, Grey(0));
    KeyOutside(c, outer);
    return c;
}

static Canvas MakeDisc()
{
    Canvas c(64, 64, Grey(225));
    auto dist = [](float x, float y, float r) { return std::hypot(x - 32.0f, y - 32.0f) - r; };
    Mask disc = Shape(64, 64, [&](float x, float y) { return dist(x, y, 30.5f); });
    Mask body = Shape(64, 64, [&](float x, float y) { return dist(x, y, 27.0f); });
    // A soft highlight towards the upper left gives the body some volume.
    c.paint(body, [](int x, int y) {
        float d = std::hypot(x - 24.0f, y - 24.0f) / 40.0f;
        return Grey(165.0f - 55.0f * std::min(1.0f, d));
    });
    KeyOutside(c, disc);
    return c;
}

static Canvas MakeTitle(FT_Face face)
{
    Canvas c(256, 128, Grey(255));
    const char* word = "quillory";
    // Graffiti: every letter turned, lifted and sized a little differently.
    static const float Angle[8] = {-0.10f, 0.06f, -0.04f, 0.08f, -0.06f, 0.10f, -0.08f, 0.05f};
    static const float Lift[8] = {2, -3, 1, -2, 3, -1, 2, -3};
    static const int Size[8] = {62, 57, 55, 57, 55, 60, 57, 62};
    Mask letters(256, 128);
    float widths = 0.0f;
    for (int i = 0; i < 8; i++) {
        Mask scratch(256, 128);
        widths += DrawChar(scratch, face, Size[i], word[i], 0, 100, Angle[i], -0.25f) - 3.0f;
    }
    float pen = (256.0f - widths) * 0.5f;
    for (int i = 0; i < 8; i++)
        pen += DrawChar(letters, face, Size[i], word[i], pen, 86.0f + Lift[i], Angle[i], -0.25f) - 3.0f;

    Mask outline = Dilate(letters, 3.0f);
    Mask shadow = Shift(Blur(outline, 2), 4, 4);
    // The mosaic patch: a ragged blob of 4-pixel tiles behind the word.
    Mask patch(256, 128);
    for (int ty = 0; ty < 32; ty++)
        for (int tx = 0; tx < 64; tx++) {
            float cx = tx * 4 + 2.0f, cy = ty * 4 + 2.0f;
            float ex = (cx - 128.0f) / 118.0f, ey = (cy - 64.0f) / 50.0f;
            float edge = 1.0f - (ex * ex + ey * ey) + (Hash(tx, ty, 7) - 0.5f) * 0.35f;
            if (edge <= 0.0f) continue;
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++) patch(tx * 4 + x, ty * 4 + y) = 1.0f;
        }
    c.paint(patch, [](int x, int y) {
        float v = 100.0f + 85.0f * Hash(x / 4, y / 4, 3);
        // A one-pixel darker grout between tiles.
        if (x % 4 == 3 || y % 4 == 3) v *= 0.8f;
        return Grey(v);
    });
    Mask shadowOnPatch = shadow;
    for (size_t i = 0; i < shadowOnPatch.v.size(); i++) shadowOnPatch.v[i] *= 0.6f;
    c.paint(shadowOnPatch, Grey(20));
    c.paint(outline, Grey(25));
    // Fill: white at the top fading to mid grey, with a light band across.
    c.paint(letters, [](int, int y) {
        float t = (y - 45.0f) / 50.0f;
        float v = 255.0f - 120.0f * std::min(1.0f, std::max(0.0f, t));
        if (y >= 66 && y <= 68) v = 250.0f;
        return Grey(v);
    });
    Mask silhouette(256, 128);
    for (size_t i = 0; i < silhouette.v.size(); i++)
        silhouette.v[i] = std::max(std::max(patch.v[i], outline.v[i]), shadow.v[i] * 0.6f);
    KeyOutside(c, silhouette);
    return c;
}

// An isometric-looking cube with three shaded faces, centre (cx, cy), edge s.
static void DrawCube(Canvas& c, float cx, float cy, float s, float turn, float shade)
{
    float a = turn, ca = std::cos(a), sa = std::sin(a);
    // Project the corners of a cube turned by a about y and tilted 30 degrees.
    auto project = [&](float x, float y, float z, float& px, float& py) {
        float rx = x * ca + z * sa, rz = -x * sa + z * ca;
        float ty = y * 0.866f - rz * 0.5f;
        px = cx + rx * s;
        py = cy - ty * s;
    };
    // Each face: its corners and its outward normal.
    struct Face {
        int corners[4];
        float n[3];
    };
    static const float P[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                                  {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    static const Face faces[6] = {
        {{3, 2, 6, 7}, {0, 1, 0}},  {{0, 1, 5, 4}, {0, -1, 0}}, {{0, 1, 2, 3}, {0, 0, -1}},
        {{4, 5, 6, 7}, {0, 0, 1}},  {{1, 5, 6, 2}, {1, 0, 0}},  {{0, 4, 7, 3}, {-1, 0, 0}},
    };
    for (const Face& f : faces) {
        // Turned normal; the viewer looks down along -(0, 0.5, 0.866).
        float nx = f.n[0] * ca + f.n[2] * sa, nz = -f.n[0] * sa + f.n[2] * ca, ny = f.n[1];
        float facing = ny * 0.5f + nz * 0.866f;
        if (facing <= 0.01f) continue;
        float light = 0.35f + 0.65f * std::max(0.0f, ny * 0.8f + nx * -0.3f + nz * 0.5f);
        float qx[4], qy[4];
        for (int k = 0; k < 4; k++) project(P[f.corners[k]][0], P[f.corners[k]][1], P[f.corners[k]][2], qx[k], qy[k]);
        // Distance to a convex quad: the largest signed distance to its edges.
        float cxm = (qx[0] + qx[1] + qx[2] + qx[3]) * 0.25f, cym = (qy[0] + qy[1] + qy[2] + qy[3]) * 0.25f;
        Mask m = Shape(c.w, c.h, [&](float x, float y) {
            float inside = -1e9f;
            for (int k = 0; k < 4; k++) {
                float ex = qx[(k + 1) % 4] - qx[k], ey = qy[(k + 1) % 4] - qy[k];
                float len = std::sqrt(ex * ex + ey * ey);
                float d = (ex * (y - qy[k]) - ey * (x - qx[k])) / len;
                float dc = (ex * (cym - qy[k]) - ey * (cxm - qx[k])) / len;
                inside = std::max(inside, dc > 0 ? -d : d);
            }
            return inside;
        });
        c.paint(m, [&](int x, int y) { return Grey(shade * light * (0.85f + 0.3f * Fractal(x / 6.0f, y / 6.0f, 11, 2))); });
    }
}

static void DrawRing(Canvas& c, float cx, float cy, float rx, float ry, float thick, float shade)
{
    Mask m = Shape(c.w, c.h, [&](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        float r = std::sqrt(dx * dx + dy * dy);
        return (std::fabs(r - 1.0f) * std::min(rx, ry)) - thick * 0.5f;
    });
    c.paint(m, [&](int x, int y) {
        // Lit from above: the upper half of the ring is brighter.
        float t = (y - cy) / ry;
        return Grey(shade * (0.95f - 0.35f * t) * (0.9f + 0.2f * Fractal(x / 5.0f, y / 5.0f, 13, 2)));
    });
}

static Canvas MakeEmblem(FT_Face face)
{
    Canvas c(256, 256, Grey(0));
    DrawRing(c, 128, 118, 112, 44, 7, 120);
    DrawRing(c, 70, 60, 40, 18, 5, 95);
    DrawRing(c, 196, 206, 36, 14, 5, 95);
    static const float Cubes[][4] = {
        {36, 186, 26, 0.4f}, {214, 62, 30, 0.9f}, {120, 28, 18, 0.2f}, {222, 150, 16, 0.6f},
        {30, 110, 14, 1.1f}, {150, 232, 20, 0.7f}, {82, 232, 12, 0.3f},
    };
    for (const auto& q : Cubes) DrawCube(c, q[0], q[1], q[2], q[3], 140.0f);

    // Three stone letters for the group, slightly overlapping, the middle one raised.
    const char letters[] = "CVN";
    Mask mask(256, 256);
    static const float X[3] = {10, 86, 160}, Y[3] = {176, 166, 176};
    for (int i = 0; i < 3; i++) DrawChar(mask, face, 100, letters[i], X[i], Y[i], 0.0f, 0.0f, 0.9f);
    Mask outline = Dilate(mask, 2.5f);
    c.paint(Shift(Blur(outline, 3), 5, 6), Grey(0));
    c.paint(outline, Grey(18));
    // Bevel: light from the upper left, from the slope of a blurred mask.
    Mask soft = Blur(mask, 2);
    c.paint(mask, [&](int x, int y) {
        float gx = soft.at(x + 1, y) - soft.at(x - 1, y), gy = soft.at(x, y + 1) - soft.at(x, y - 1);
        float light = std::max(-1.0f, std::min(1.0f, (gx + gy) * 1.6f));
        float stone = Fractal(x / 9.0f, y / 9.0f, 21, 4);
        float grain = Hash(x, y, 23);
        float v = 95.0f + 110.0f * stone + 20.0f * grain + 70.0f * light;
        // Cracks: thin dark veins where a second noise crosses one half.
        float vein = std::fabs(Fractal(x / 14.0f, y / 14.0f, 29, 3) - 0.5f);
        if (vein < 0.012f) v *= 0.55f;
        return Grey(std::min(235.0f, v));
    });
    return c;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures OUTDIR\n");
        return 2;
    }
    if (FT_Init_FreeType(&Ft)) {
        std::fprintf(stderr, "make_pictures: FreeType would not start\n");
        return 1;
    }
    FT_Face sans = LoadFace("DejaVuSans-Bold.ttf");
    FT_Face serif = LoadFace("DejaVuSerif-Bold.ttf");
    std::string dir = argv[1];
    Write(dir, "title.rgb", MakeTitle(sans));
    Write(dir, "frame.rgb", MakeFrame());
    Write(dir, "emblem.rgb", MakeEmblem(serif));
    Write(dir, "disc.rgb", MakeDisc());
    Write(dir, "font.rgb", MakeFont(sans));
    FT_Done_Face(sans);
    FT_Done_Face(serif);
    FT_Done_FreeType(Ft);
    return 0;
}
