// Pieces of the tunnel flight, open to the tests.
#pragma once

struct TunnelCameraKey {
    float v[9];   // eye, centre, up: the three argument groups of gluLookAt
};

extern const TunnelCameraKey TunnelCameraKeys[16];

void Tunnel_SetCamera(float seconds);
void Tunnel_LerpLookAt(TunnelCameraKey from, TunnelCameraKey to, float f);
void Tunnel_BuildWall(unsigned int list);
void Tunnel_BuildCore(unsigned int list);
void Tetra_BuildList(unsigned int list);
