#include "toolkit/vector.h"
#include <cmath>

Vector3* Vec3_Set(Vector3* v, float x, float y, float z)
{
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

Vector3* Vec3_Normalize(Vector3* v)
{
    // One reciprocal, then three products (not three divisions). The zero
    // vector (a collapsed triangle's normal) stays zero instead of turning NaN.
    double len = std::sqrt((double)v->x * v->x + (double)v->y * v->y + (double)v->z * v->z);
    if (len == 0.0)
        return v;
    double k = 1.0 / len;
    v->x = (float)(v->x * k);
    v->y = (float)(v->y * k);
    v->z = (float)(v->z * k);
    return v;
}

void Vec3_Add(const Vector3* a, const Vector3* b, Vector3* out)
{
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
}

void Vec3_Sub(const Vector3* a, const Vector3* b, Vector3* out)
{
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
}

Vector3* Vec3_Scale(Vector3* v, float s)
{
    v->x = s * v->x;
    v->y = s * v->y;
    v->z = s * v->z;
    return v;
}

void Vec3_Cross(const Vector3* a, const Vector3* b, Vector3* out)
{
    // Read everything first: out may alias a or b.
    double ax = a->x, ay = a->y, az = a->z, bx = b->x, by = b->y, bz = b->z;
    out->x = (float)(ay * bz - az * by);
    out->y = (float)(az * bx - ax * bz);
    out->z = (float)(ax * by - ay * bx);
}

void Vec3_Copy(Vector3* dst, const Vector3* src)
{
    *dst = *src;
}

double Vec3_Length(const Vector3* v)
{
    return std::sqrt((double)v->x * v->x + (double)v->y * v->y + (double)v->z * v->z);
}
