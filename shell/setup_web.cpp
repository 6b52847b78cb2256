// The setup dialog as a form in the page (web/shell.html): the same lists,
// boxes and defaults, filled from the same tables; the page waits on it.
#include "shell/setup.h"
#include <emscripten.h>

namespace {

EM_JS(void, Web_AddChoice, (const char* list, const char* text, int value), {
    const option = document.createElement('option');
    option.textContent = UTF8ToString(text);
    option.value = value;
    document.getElementById(UTF8ToString(list)).append(option);
});

// Fills out[0..3] with the mode's index, full screen, music and the rate's
// index; 1 after Go!, 0 after Cancel.
EM_ASYNC_JS(int, Web_RunSetup, (const char* caption, int mode, int rate, int* out), {
    const choice = await Quillory.runSetup(UTF8ToString(caption), mode, rate);
    if (!choice) return 0;
    HEAP32.set([choice.mode, choice.fullscreen, choice.music, choice.rate], out >> 2);
    return 1;
});

}  // namespace

int Setup_Show(const char* caption, SetupChoice* choice)
{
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
