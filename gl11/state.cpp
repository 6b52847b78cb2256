// Switches, the attribute stack and the raster state. A change tells the
// batches to look again; one that does not touch how they draw keeps them.
#include <algorithm>
#include "gl11/gl11_local.h"

// Holds the one current fixed-function state and the calls that change it. A call made while a
// list is compiled is only recorded, so its arguments are checked when the list runs. Otherwise
// values that affect drawing mostly pass through Set, which calls Gl11_RasterChanged only on a
// real difference. Gl11_PushAttrib copies the whole state and Gl11_PopAttrib picks out groups by
// mask, while errors collect in a single slot until Gl11_GetError empties it.
Gl11State Gl11;

namespace {

const int AttribDepth = 16;
struct Saved {
    unsigned mask;
    Gl11State state;
};
Saved Attribs[AttribDepth];
int AttribTop;
unsigned Error;

// Setting a value that is already in place returns early, so redundant calls do not disturb the
// batches. Both arguments must have the same type for T to be deduced, hence the casts at some
// callers.
template <typename T>
void Set(T& field, T value)
{
    if (field == value) return;
    Gl11_RasterChanged();
    field = value;
}

// Gives the address of the flag inside Gl11, or null for a capability the layer does not keep,
// which SetSwitch turns into an error.
bool* Switch(unsigned cap)
{
    switch (cap) {
    case L_BLEND: return &Gl11.blend;
    case L_CULL_FACE: return &Gl11.cull;
    case L_DEPTH_TEST: return &Gl11.depthTest;
    case L_LIGHTING: return &Gl11.lighting;
    case L_LIGHT0: return &Gl11.light0;
    case L_COLOR_MATERIAL: return &Gl11.colorMaterial;
    case L_NORMALIZE: return &Gl11.normalize;
    case L_TEXTURE_2D: return &Gl11.texture2d;
    default: return nullptr;
    }
}

void SetSwitch(unsigned cap, bool on)
{
    bool* flag = Switch(cap);
    if (!flag) return Gl11_SetError(L_INVALID_ENUM);
    Set(*flag, on);
    // In GL the material takes the current colour as soon as colour material is enabled, not at
    // the next glColor, so the current colour is sent again. This happens even if the switch was
    // already on.
    if (cap == L_COLOR_MATERIAL && on) Gl11_Color4f(Gl11.color[0], Gl11.color[1], Gl11.color[2], Gl11.color[3]);
}

}  // namespace

void Gl11_SetError(unsigned code)
{
    // The first error is kept until it is read; later ones are dropped, so the caller sees the
    // original cause.
    if (!Error) Error = code;
}

unsigned Gl11_GetError()
{
    unsigned e = Error;
    Error = 0;
    return e;
}

void Gl11_Enable(unsigned cap)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_ENABLE, cap));
    SetSwitch(cap, true);
}

void Gl11_Disable(unsigned cap)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_DISABLE, cap));
    SetSwitch(cap, false);
}

void Gl11_PushAttrib(unsigned mask)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_PUSH_ATTRIB, mask));
    if (AttribTop == AttribDepth) return Gl11_SetError(L_STACK_OVERFLOW);
    // Saves the full state whatever the mask says; the mask is stored beside it and matters only
    // when popped.
    Attribs[AttribTop++] = {mask, Gl11};
}

// Restores only the groups the mask of the matching push names.
void Gl11_PopAttrib()
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_POP_ATTRIB));
    if (AttribTop == 0) return Gl11_SetError(L_STACK_UNDERFLOW);
    // Called once up front because the groups below are assigned directly, without going through
    // Set.
    Gl11_RasterChanged();
    const Saved& saved = Attribs[--AttribTop];
    const Gl11State& s = saved.state;
    Gl11State& g = Gl11;
    unsigned m = saved.mask;
    if (m & L_CURRENT_BIT) {
        std::copy(s.color, s.color + 4, g.color);
        std::copy(s.normal, s.normal + 3, g.normal);
        std::copy(s.texCoord, s.texCoord + 2, g.texCoord);
    }
    if (m & L_ENABLE_BIT) {
        // GL puts some switches in two groups: blend is also restored by the colour buffer bit,
        // cull by the polygon bit and depthTest by the depth buffer bit. A new switch has to be
        // added to each group it belongs to.
        g.blend = s.blend, g.cull = s.cull, g.depthTest = s.depthTest, g.lighting = s.lighting;
        g.light0 = s.light0, g.colorMaterial = s.colorMaterial, g.normalize = s.normalize;
        g.texture2d = s.texture2d;
    }
    if (m & L_LIGHTING_BIT) {
        g.lighting = s.lighting, g.light0 = s.light0, g.colorMaterial = s.colorMaterial;
        g.colorMaterialMode = s.colorMaterialMode;
        std::copy(s.ambient, s.ambient + 4, g.ambient);
        std::copy(s.diffuse, s.diffuse + 4, g.diffuse);
    }
    if (m & L_POLYGON_BIT) g.cull = s.cull, g.frontFace = s.frontFace, g.polygonMode = s.polygonMode;
    if (m & L_TEXTURE_BIT) g.texture2d = s.texture2d, g.texture = s.texture, g.envMode = s.envMode;
    // Restores only which stack is selected. The matrices are not part of Gl11State, so the stacks
    // and the cached normal matrix stay as they are.
    if (m & L_TRANSFORM_BIT) g.matrixMode = s.matrixMode, g.normalize = s.normalize;
    if (m & L_VIEWPORT_BIT) {
        std::copy(s.viewport, s.viewport + 4, g.viewport);
        std::copy(s.depthRange, s.depthRange + 2, g.depthRange);
    }
    if (m & L_COLOR_BUFFER_BIT) {
        g.blend = s.blend, g.blendSrc = s.blendSrc, g.blendDst = s.blendDst;
        std::copy(s.clearColor, s.clearColor + 4, g.clearColor);
    }
    if (m & L_DEPTH_BUFFER_BIT) g.depthTest = s.depthTest, g.depthFunc = s.depthFunc, g.depthMask = s.depthMask;
}

int Gl11_AttribDepth() { return AttribTop; }

void Gl11_PolygonMode(unsigned face, unsigned mode)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_POLYGON_MODE, face, mode));
    if (mode != L_FILL && mode != L_LINE) return Gl11_SetError(L_INVALID_ENUM);
    Gl11.polygonMode = mode;   // only both faces at once are drawn by the demo
}

void Gl11_FrontFace(unsigned mode)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_FRONT_FACE, mode));
    Set(Gl11.frontFace, mode);
}

void Gl11_ColorMaterial(unsigned face, unsigned mode)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_COLOR_MATERIAL, face, mode));
    Gl11.colorMaterialMode = mode;
}

void Gl11_BlendFunc(unsigned sfactor, unsigned dfactor)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_BLEND_FUNC, sfactor, dfactor));
    // Each factor is compared on its own: going from (1, 0) to (1, 1) passes over the first and
    // notifies for the second.
    Set(Gl11.blendSrc, sfactor);
    Set(Gl11.blendDst, dfactor);
}

void Gl11_DepthFunc(unsigned func)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_DEPTH_FUNC, func));
    Set(Gl11.depthFunc, func);
}

void Gl11_DepthMask(unsigned char flag)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_DEPTH_MASK, flag));
    Set(Gl11.depthMask, flag != 0);
}

void Gl11_DepthRange(double zNear, double zFar)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_DEPTH_RANGE, (float)zNear, (float)zFar));
    // Clamped to 0..1 as GL requires, so (-1, 0.5) is stored as (0, 0.5). A near value above the
    // far one is kept, which reverses depth.
    Set(Gl11.depthRange[0], std::clamp(zNear, 0.0, 1.0));
    Set(Gl11.depthRange[1], std::clamp(zFar, 0.0, 1.0));
}

void Gl11_Viewport(int x, int y, int width, int height)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_VIEWPORT, x, y, width, height));
    // Checked before anything is stored, so a refused call leaves the old viewport whole. Negative
    // x and y are allowed.
    if (width < 0 || height < 0) return Gl11_SetError(L_INVALID_VALUE);
    Set(Gl11.viewport[0], x);
    Set(Gl11.viewport[1], y);
    Set(Gl11.viewport[2], width);
    Set(Gl11.viewport[3], height);
}

void Gl11_ClearColor(float r, float g, float b, float a)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_CLEAR_COLOR, r, g, b, a));
    float c[4] = {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f),
                  std::clamp(a, 0.0f, 1.0f)};
    // Copied without Set because the clear colour has no effect on how primitives are drawn, so
    // waiting batches can stay.
    std::copy(c, c + 4, Gl11.clearColor);
}

void Gl11_TexEnvi(unsigned, unsigned, int param)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_TEX_ENV, (unsigned)param));
    if (param != (int)L_MODULATE && param != (int)L_REPLACE) return Gl11_SetError(L_INVALID_ENUM);
    Set(Gl11.envMode, (unsigned)param);
}

// A fresh context: GL's initial state.
void Gl11_ResetState()
{
    // The attribute stack, the error slot and the matrix stacks live outside Gl11State, so each is
    // reset separately below.
    Gl11 = Gl11State();
    Gl11_RasterChanged();
    AttribTop = 0;
    Error = 0;
    Gl11_ResetMatrices();
}
