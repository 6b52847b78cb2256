// The setup dialog as a form in the page (web/shell.html, setup_web.js): the
// same lists, boxes and defaults, filled from the same tables.
#include "shell/setup.h"

// The page's side (shell/setup_web.js).
extern "C" {
void Web_ClearChoices();
void Web_AddChoice(const char* list, const char* text, int value);
// Fills out[0..3] with the mode's index, full screen, music and the rate's
// index; 1 after Go!, 0 after Cancel. Waits for the viewer.
int Web_RunSetup(const char* caption, int mode, int rate, int* out);
}

int Setup_Show(const char* caption, SetupChoice* choice)
{
    Web_ClearChoices();
    for (const VideoMode& mode : VideoModes) Web_AddChoice("video-mode", mode.text, mode.width);
    for (const SampleRate& rate : SampleRates) Web_AddChoice("sample-rate", rate.text, rate.rate);
    int picked[4];
    if (!Web_RunSetup(caption, 4, 2, picked)) return 0;
    choice->width = VideoModes[picked[0]].width;
    choice->height = VideoModes[picked[0]].height;
    choice->fullscreen = picked[1];
    choice->music = picked[2];
    choice->sampleRate = SampleRates[picked[3]].rate;
    return 1;
}
