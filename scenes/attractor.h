// Scene 7, the Lorenz attractor: the curve integrated afresh every frame.
#pragma once
#include "toolkit/vector.h"

enum { AttractorPoints = 1000 };

// The curve after each of the 1000 Euler steps from (0.1, 0, 0), and its
// mirror image through the origin; per-frame scratch.
extern Vector3 AttractorCurve[AttractorPoints];
extern Vector3 AttractorMirror[AttractorPoints];

// Integrates with sigma and rho drifting by a millionth per ms of song time.
void Attractor_Integrate(int songMs);
