// Scene 9's drawing helpers and texts, shared with its tests.
#pragma once

extern const char MorphWords[8][8];   // 7 letters each; neighbours differ in one
extern const char MorphCaption[];

// Draws word index (8 or more: 7) centred on the origin, scale units tall.
void Morph_DrawWord(int index, float scale);
void Morph_BuildSphereList(unsigned int list);
// Three copies of the sphere list wandering around the origin; t is song ms / 2.
void Morph_DrawSpheres(unsigned int list, float scale, float t);
