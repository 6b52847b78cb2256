// Drawing pieces of the credits scene, open to the tests.
#pragma once

extern const char CreditsText[];

void Credits_DrawFan(unsigned char grey, int shift, unsigned char alpha);
void Credits_DrawTiles(unsigned char red, unsigned char green, unsigned char blue, int shift, float fade);
void Credits_DrawDiscRing(float radius, float angle, float cx, float cy);
void Credits_DrawCubeLattice(unsigned char red, unsigned char green, unsigned char blue,
                             unsigned char alpha);
