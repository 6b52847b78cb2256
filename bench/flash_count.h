// General flashes as WCAG 2.3.1 counts them. A change is a move of the
// relative luminance by 0.1 or more between two turning points, the darker
// of them below 0.8; a flash is a pair of opposing changes. The areas are the
// whole frame, its quarters and, stricter, its 4 x 4 cells: at 640 x 480 a
// cell (160 x 120) is about the quarter of a 10-degree field at 1024 x 768
// that the rule counts as large enough (341 x 256 / 4).
#pragma once
#include <cstdint>
#include <vector>

// Relative luminance, 0 to 1, of an 8-bit sRGB colour.
double Flash_Luminance(int red, int green, int blue);

// Mean relative luminance of an RGB frame (3 bytes a pixel, top row first)
// over the whole frame, then its quarters (top left, top right, bottom
// left, bottom right), then its 4 x 4 cells a row at a time, top left first.
enum { FlashAreas = 21 };
void Flash_AreaMeans(const uint8_t* rgb, int width, int height, double means[FlashAreas]);

// The frames at which each counted change of one area's luminance series
// ends (its turning point). A move back of less than 0.1 is not a turning
// point: it does not split a change in two.
std::vector<int> Flash_Changes(const std::vector<double>& luminance);

// The most changes that end in any `frames` consecutive frames, and the
// frame the first of them ends at.
int Flash_MostInWindow(const std::vector<int>& changes, int frames, int* first);
