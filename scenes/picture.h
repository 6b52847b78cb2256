// A picture drawn upright on one quad: texture row 0 (the picture's top)
// along the upper edge. Binds nothing; the caller sets texture and colour.
#pragma once

void Picture_Quad(float cx, float cy, float halfWidth, float halfHeight);
