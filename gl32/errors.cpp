// The texts of GL32_Init's error codes, the same on every platform.
#include "gl32/gl32.h"

// Turns an error code into its message by position: GL32_ErrorText indexes this table with the
// code, so entries must stay in code order; the three adjacent literals at index 2 join into one
// text.
static const char* const ErrorTexts[] = {
    "Function call was successful.",
    "No reshape function passed to GL32_Init().",
    "Your desktop is not set to a high/true color video mode.\n"
    "For some strange reason we can't set the color depth of a video mode.\n"
    "Please set another video mode, reboot and try running the program again.",
    "Couldn't register the window class.",
    "Couldn't create the window.",
    "Couldn't get device context.",
    "No suitable pixel format found.",
    "Couldn't set pixel format.",
    "Couldn't create rendering context.",
    "Couldn't set current rendering context.",
};

const char* GL32_ErrorText(int code)
{
    // 9 is the table's last index and must change with its length; -1 or 10 gets the fallback.
    if (code >= 0 && code <= 9) return ErrorTexts[code];
    return "Unknown error code.";
}
