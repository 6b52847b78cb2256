// The framed caption box of scenes 7 and 8: three lyric lines in the lower
// left, the bottom one typed at one character per 30 ms of timer slot 3,
// scrolling up one slot when a line has had 1110 ms.
#pragma once

enum { LyricSlotCount = 21, LyricSlotLength = 36 };

// Zero-terminated lines of at most 35 characters; slots 0, 1, 7, 9, 12, 15,
// 18, 19 and 20 are empty and slot 13 repeats slot 10.
extern const char LyricSlots[LyricSlotCount][LyricSlotLength];

struct Caption {
    int index;   // slot in the bottom line, 2 to 20
    int typed;   // characters of the bottom line to draw
};

// Draws the box and slots index-2, index-1 and index (the last cut to typed).
// Leaves texturing and blending on.
void Caption_Draw(const Caption& caption);
// Typed count from timer 3; past 36 scrolls one slot (held at the last one)
// and restarts the timer.
void Caption_Pace(Caption& caption);
