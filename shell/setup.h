// The setup dialog: video mode, fullscreen, music on or off, sampling rate.
#pragma once
#include "music/music.h"

struct VideoMode {
    int width;
    int height;
    char text[24];
};

struct SampleRate {
    int rate;
    char text[24];
};

enum { VideoModeCount = 9, SampleRateCount = 3 };
extern const VideoMode VideoModes[VideoModeCount];
extern const SampleRate SampleRates[SampleRateCount];

// Runs the dialog modally with the given caption. Returns 1 after "Go!"
// (the record is filled), 0 after Cancel or closing it (the record is left
// untouched), -1 when the dialog cannot be shown at all (no display could
// be opened); the record is then untouched too.
int Setup_Show(const char* caption, SetupChoice* choice);

// The desktop's own setting: true when the viewer has turned animations
// off. Asked after the dialog has been shown.
bool Setup_ReducedMotion();
