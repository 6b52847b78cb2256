// The regular icosahedron and the geodesic sphere made by splitting each of
// its faces into nine triangles. Filled once at start-up, read-only after.
#pragma once
#include "toolkit/vector.h"

enum { IcoVertexCount = 12, IcoFaceCount = 20, GeoTriangleCount = 180 };

extern const Vector3 IcoVertices[IcoVertexCount];
extern const int IcoFaces[IcoFaceCount][3];          // counter-clockwise from outside
extern Vector3 IcoFaceNormals[IcoFaceCount];         // face centroids, length = inradius
extern Vector3 GeoVertices[GeoTriangleCount * 3];    // three per triangle
extern Vector3 GeoInwardNormals[GeoTriangleCount];   // unit, pointing inward

void Ico_ComputeFaceNormals();
void Geo_Build();
void Geo_PushOut(Vector3& p);   // onto the circumscribed sphere
