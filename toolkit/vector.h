// Three-component vectors: free functions on a plain record, every stored
// component rounded to a 32-bit float.
#pragma once

struct Vector3 {
    float x, y, z;
};

Vector3* Vec3_Set(Vector3* v, float x, float y, float z);
Vector3* Vec3_Normalize(Vector3* v);                       // in place, by 1/length; zero stays zero
void Vec3_Add(const Vector3* a, const Vector3* b, Vector3* out);   // out may be a or b
void Vec3_Sub(const Vector3* a, const Vector3* b, Vector3* out);   // out := a - b
Vector3* Vec3_Scale(Vector3* v, float s);                   // in place
void Vec3_Cross(const Vector3* a, const Vector3* b, Vector3* out); // out may be a or b
void Vec3_Copy(Vector3* dst, const Vector3* src);
double Vec3_Length(const Vector3* v);
