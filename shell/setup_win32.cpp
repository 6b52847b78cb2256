// The setup dialog in Win32: the modal dialog of the resource script, run by
// the system's dialog manager. Only the two buttons and the close box end it.
#include "shell/setup.h"
#include "shell/setup_ids.h"

#include <windows.h>

namespace {

const char* Caption;
SetupChoice* Choice;

// A drop-down list filled with texts, one entry selected.
void Setup_FillList(HWND dialog, int id, const char* text, int stride, int count, int selected)
{
    for (int i = 0; i < count; i++)
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)(text + i * stride));
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, selected, 0);
}

void Setup_Init(HWND dialog)
{
    SetWindowTextA(dialog, Caption);
    CheckDlgButton(dialog, SETUP_FULLSCREEN, BST_UNCHECKED);
    CheckDlgButton(dialog, SETUP_MUSIC, BST_CHECKED);
    Setup_FillList(dialog, SETUP_VIDEO_MODE, VideoModes[0].text, sizeof(VideoMode), VideoModeCount, 4);
    Setup_FillList(dialog, SETUP_SAMPLE_RATE, SampleRates[0].text, sizeof(SampleRate), SampleRateCount, 2);
}

// Go!: the current selections become the caller's record.
void Setup_ReadChoice(HWND dialog)
{
    const VideoMode& mode = VideoModes[SendDlgItemMessageA(dialog, SETUP_VIDEO_MODE, CB_GETCURSEL, 0, 0)];
    Choice->width = mode.width;
    Choice->height = mode.height;
    Choice->fullscreen = IsDlgButtonChecked(dialog, SETUP_FULLSCREEN) == BST_CHECKED ? 1 : 0;
    Choice->music = IsDlgButtonChecked(dialog, SETUP_MUSIC) == BST_CHECKED ? 1 : 0;
    Choice->sampleRate = SampleRates[SendDlgItemMessageA(dialog, SETUP_SAMPLE_RATE, CB_GETCURSEL, 0, 0)].rate;
}

// Escape's IDCANCEL and the lists' notifications are commands too: they
// match neither button and leave the dialog as it is.
INT_PTR CALLBACK Setup_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        Setup_Init(dialog);
        return TRUE;
    case WM_COMMAND:
        if (wParam == SETUP_GO) {
            Setup_ReadChoice(dialog);
            EndDialog(dialog, 1);
        } else if (wParam == SETUP_CANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Windows' "Show animations in Windows" switch.
bool Setup_ReducedMotion()
{
    BOOL animations = TRUE;
    if (!SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) return false;
    return !animations;
}

int Setup_Show(const char* caption, SetupChoice* choice)
{
    Caption = caption;
    Choice = choice;
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(SETUP_DIALOG), nullptr,
                                     Setup_DialogProc, 0);
    return result == 0 || result == 1 ? (int)result : -1;
}
