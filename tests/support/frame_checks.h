// Checks on what a scene left behind or drew in one frame: its display
// lists, and the raw feedback buffer of a frame turned into primitives.
#pragma once
#include <vector>
#include "tests/support/feedback.h"

// Names from 1 to 256 that are display lists now.
std::vector<unsigned int> LiveLists();

// Parses a raw GL_3D_COLOR_TEXTURE buffer (window coordinates kept).
std::vector<FeedbackPrimitive> Frame_Primitives(const std::vector<float>& raw);

// The primitives of one token kind (lines: both line tokens).
std::vector<FeedbackPrimitive> Frame_Only(const std::vector<FeedbackPrimitive>& prims, int token);

// Glyphs drawn in each of the lyric caption's three lines (top first), read
// from the polygons after the caption's frame quad, on the plane z = -20 of
// the 64 x 48 test window.
std::vector<int> Caption_GlyphsPerLine(const std::vector<FeedbackPrimitive>& prims);
// Visible glyphs in the first count characters of a lyric slot.
int Caption_Glyphs(int slot, int count);
