// The modelview and projection stacks, in 32-bit floats as GL keeps them.
#include <cmath>
#include "gl11/gl11_local.h"

namespace {

// Keeps the two matrix stacks and applies each GL matrix call to the top of the one that
// Gl11.matrixMode selects. Gl11_Rotatef, Gl11_Frustum and Gl11_LookAt build a matrix and pass it
// to Gl11_MultMatrix; translation and scaling edit the top in place. Changes to the modelview mark
// the cached normal matrix stale, and Gl11_NormalMatrix works it out again when next asked.
// Gl11_ResetMatrices must run first, because the static stacks start as zeros, not identities.
const int StackDepth = 32;
const Gl11Matrix Identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

struct Stack {
    Gl11Matrix m[StackDepth];
    int top = 0;
};
Stack ModelView, Projection;
float Normal[9];
bool NormalStale = true;

Stack& Current() { return Gl11.matrixMode == L_PROJECTION ? Projection : ModelView; }
Gl11Matrix& Top() { return Current().m[Current().top]; }
// Normals depend on the modelview alone, so projection changes keep the cached inverse. Whatever
// alters the top of the modelview stack must call this, or lighting would use an old matrix.
void Changed() { if (Gl11.matrixMode != L_PROJECTION) NormalStale = true; }

}  // namespace

const Gl11Matrix& Gl11_ModelView() { return ModelView.m[ModelView.top]; }
const Gl11Matrix& Gl11_Projection() { return Projection.m[Projection.top]; }

// Counts matrices rather than giving the index of the top, so a stack with nothing pushed has
// depth 1.
int Gl11_MatrixDepth(unsigned mode) { return (mode == L_PROJECTION ? Projection.top : ModelView.top) + 1; }

void Gl11_ResetMatrices()
{
    ModelView.top = Projection.top = 0;
    ModelView.m[0] = Projection.m[0] = Identity;
    Gl11.matrixMode = L_MODELVIEW;
    NormalStale = true;
}

// The inverse of the upper 3x3 by its adjugate; a singular matrix leaves
// normals as they are.
const float* Gl11_NormalMatrix()
{
    if (!NormalStale) return Normal;
    const float* m = Gl11_ModelView().m;
    float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], k = m[10];
    float co[9] = {e * k - f * h, c * h - b * k, b * f - c * e,
                   f * g - d * k, a * k - c * g, c * d - a * f,
                   d * h - e * g, b * g - a * h, a * e - b * d};
    float det = a * co[0] + b * co[3] + c * co[6];
    // For a scale of (2, 1, 1) the cofactors on the diagonal are 1, 2, 2 and det is 2, giving 0.5,
    // 1, 1. When det is 0, indices 0, 4 and 8 get 1, which is the identity.
    for (int i = 0; i < 9; i++) Normal[i] = det != 0 ? co[i] / det : (i % 4 == 0 ? 1.0f : 0.0f);
    NormalStale = false;
    return Normal;   // row-major inverse: row r is Normal[3r .. 3r+2]
}

void Gl11_MultMatrix(const Gl11Matrix& n)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_MULT_MATRIX), &n);
    Gl11Matrix& t = Top();
    Gl11Matrix r;
    // Computes top * n, so the newest transform is the first to act on a vertex. The product goes
    // into r because each column still needs the old values of t.
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++)
            r.m[col * 4 + row] = t.m[row] * n.m[col * 4] + t.m[4 + row] * n.m[col * 4 + 1] +
                                 t.m[8 + row] * n.m[col * 4 + 2] + t.m[12 + row] * n.m[col * 4 + 3];
    t = r;
    Changed();
}

void Gl11_MatrixMode(unsigned mode)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandU(OP_MATRIX_MODE, mode));
    if (mode != L_MODELVIEW && mode != L_PROJECTION) return Gl11_SetError(L_INVALID_ENUM);
    Gl11.matrixMode = mode;
}

void Gl11_LoadIdentity()
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_LOAD_IDENTITY));
    Top() = Identity;
    Changed();
}

void Gl11_PushMatrix()
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_PUSH_MATRIX));
    Stack& s = Current();
    if (s.top + 1 >= StackDepth) return Gl11_SetError(L_STACK_OVERFLOW);
    // The new top equals the old one, so the normal matrix stays valid and Changed is not needed.
    // Popping does need it.
    s.m[s.top + 1] = s.m[s.top];
    s.top++;
}

void Gl11_PopMatrix()
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_POP_MATRIX));
    Stack& s = Current();
    if (s.top == 0) return Gl11_SetError(L_STACK_UNDERFLOW);
    s.top--;
    Changed();
}

void Gl11_Translatef(float x, float y, float z)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_TRANSLATE, x, y, z));
    float* m = Top().m;
    // The same as multiplying by a translation matrix, but only the last column changes. After a
    // scale by 2, translating x by 3 adds 6 to m[12].
    for (int row = 0; row < 4; row++) m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    Changed();
}

void Gl11_Scalef(float x, float y, float z)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_SCALE, x, y, z));
    float* m = Top().m;
    for (int row = 0; row < 4; row++) m[row] *= x, m[4 + row] *= y, m[8 + row] *= z;
    Changed();
}

void Gl11_Rotatef(float angle, float x, float y, float z)
{
    if (Gl11_Compiling()) return Gl11_Record(Gl11_CommandF(OP_ROTATE, angle, x, y, z));
    float mag = std::sqrt(x * x + y * y + z * z);
    if (mag <= 1.0e-4f) return;   // no axis: no rotation
    x /= mag, y /= mag, z /= mag;
    float s = (float)std::sin(angle * (M_PI / 180.0)), c = (float)std::cos(angle * (M_PI / 180.0));
    float one = 1 - c;
    Gl11Matrix r = Identity;
    // Axis-angle rotation about the unit axis, counter-clockwise when the axis points at the
    // viewer: 90 degrees about z gives m[1] = 1 and m[4] = -1, turning +x into +y.
    r.m[0] = one * x * x + c, r.m[4] = one * x * y - z * s, r.m[8] = one * z * x + y * s;
    r.m[1] = one * x * y + z * s, r.m[5] = one * y * y + c, r.m[9] = one * y * z - x * s;
    r.m[2] = one * z * x - y * s, r.m[6] = one * y * z + x * s, r.m[10] = one * z * z + c;
    Gl11_MultMatrix(r);
}

void Gl11_Frustum(double left, double right, double bottom, double top, double zNear, double zFar)
{
    float l = (float)left, r = (float)right, b = (float)bottom, t = (float)top, n = (float)zNear, f = (float)zFar;
    // Tested after the conversion to float, so doubles that become equal as floats are refused
    // before they can cause a division by zero. There is no recording step here: errors are raised
    // at once even inside a list, and Gl11_MultMatrix records the finished matrix.
    if (n <= 0 || f <= 0 || l == r || b == t || n == f) return Gl11_SetError(L_INVALID_VALUE);
    Gl11Matrix p = {};
    p.m[0] = 2 * n / (r - l);
    p.m[5] = 2 * n / (t - b);
    p.m[8] = (r + l) / (r - l);
    p.m[9] = (t + b) / (t - b);
    p.m[10] = -(f + n) / (f - n);
    // Makes clip w equal to -z, for the perspective divide. With near 1 and far 3, m[10] is -2 and
    // m[14] is -3, so z = -1 maps to -1 and z = -3 maps to 3 / 3 = 1.
    p.m[11] = -1;
    p.m[14] = -(2 * f * n) / (f - n);
    Gl11_MultMatrix(p);
}

static void Normalize(float v[3])
{
    float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0) return;
    v[0] /= r, v[1] /= r, v[2] /= r;
}

void Gl11_LookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                 double upX, double upY, double upZ)
{
    float forward[3] = {(float)(centerX - eyeX), (float)(centerY - eyeY), (float)(centerZ - eyeZ)};
    float up[3] = {(float)upX, (float)upY, (float)upZ};
    Normalize(forward);
    float side[3] = {forward[1] * up[2] - forward[2] * up[1], forward[2] * up[0] - forward[0] * up[2],
                     forward[0] * up[1] - forward[1] * up[0]};
    Normalize(side);
    // Rebuilds up at right angles to side and forward, since the caller's up need only lean the
    // right way. It must not be parallel to the line of sight, or side becomes zero.
    up[0] = side[1] * forward[2] - side[2] * forward[1];
    up[1] = side[2] * forward[0] - side[0] * forward[2];
    up[2] = side[0] * forward[1] - side[1] * forward[0];
    Gl11Matrix m = Identity;
    for (int i = 0; i < 3; i++) {
        m.m[i * 4 + 0] = side[i];
        m.m[i * 4 + 1] = up[i];
        m.m[i * 4 + 2] = -forward[i];
    }
    // Rotation first, then the move by -eye, so that vertices are moved before they are turned. In
    // a list this becomes two commands. An eye at (0, 0, 5) looking at the origin with y up gives
    // no rotation and puts the origin at z = -5.
    Gl11_MultMatrix(m);
    Gl11_Translatef((float)-eyeX, (float)-eyeY, (float)-eyeZ);
}
