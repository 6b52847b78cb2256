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
