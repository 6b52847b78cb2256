// Looks at the setup dialog from outside, as a user's tools would.
//
//   setup_view template EXE   the dialog template in EXE's resources
//   setup_view window TITLE   the live dialog of another program
//
// Both print the dialog, then each control in template order:
//   dialog STYLE EXSTYLE X,Y WIDTHxHEIGHT "CAPTION" ...
//   ID CLASS STYLE EXSTYLE X,Y WIDTHxHEIGHT "TEXT" ...
// in dialog units. The live view measures them with the template's font
// (MS Sans Serif 8 pt) the way the dialog manager does, adds the focus, the
// check boxes' states and the lists' entries and selection, and ends with
// "centre ID SCREEN_X SCREEN_Y" per control, for clicks. A closed drop-down
// list is one line high, whatever its template says: its height shows as -.
// Exit code 1 when there is no such dialog.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* text)
{
    char out[512];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? out : "";
}

void PrintItem(const std::string& head, const std::string& kind, DWORD style, DWORD exStyle, int x, int y,
               int w, const std::string& h, const std::string& text, const std::string& extra)
{
    std::printf("%s %s 0x%08lx 0x%08lx %d,%d %dx%s \"%s\"%s\n", head.c_str(), kind.c_str(), style, exStyle, x,
                y, w, h.c_str(), text.c_str(), extra.c_str());
}

// --- The template, read from the program file.

const BYTE* Cursor;
template <class T> T Take()
{
    T value;
    std::memcpy(&value, Cursor, sizeof value);
    Cursor += sizeof value;
    return value;
}

// A name or an ordinal; the system's control classes have ordinals.
std::string TakeName()
{
    WORD first = *(const WORD*)Cursor;
    if (first == 0xFFFF) {
        Cursor += 2;
        WORD ordinal = Take<WORD>();
        const char* classes[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
        return ordinal >= 0x80 && ordinal <= 0x85 ? classes[ordinal - 0x80] : "#" + std::to_string(ordinal);
    }
    const wchar_t* text = (const wchar_t*)Cursor;
    Cursor += (wcslen(text) + 1) * 2;
    return Utf8(text);
}

int PrintTemplate(const char* path)
{
    HMODULE file = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = file ? FindResourceA(file, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5)) : nullptr;
    if (!found) {
        std::printf("no dialog template 101\n");
        return 1;
    }
    Cursor = (const BYTE*)LockResource(LoadResource(file, found));
    WORD version = Take<WORD>(), signature = Take<WORD>();
    if (version != 1 || signature != 0xFFFF) {
        std::printf("not an extended dialog template\n");
        return 1;
    }
    Take<DWORD>();
    DWORD exStyle = Take<DWORD>(), style = Take<DWORD>();
    WORD count = Take<WORD>();
    short x = Take<short>(), y = Take<short>(), w = Take<short>(), h = Take<short>();
    std::string menu = TakeName(), kind = TakeName(), caption = TakeName();
    std::string font;
    if (style & DS_SETFONT) {
        WORD points = Take<WORD>(), weight = Take<WORD>();
        BYTE italic = Take<BYTE>();
        Take<BYTE>();
        font = " font " + std::to_string(points) + " " + std::to_string(weight) + " " +
               std::to_string(italic) + " \"" + TakeName() + "\"";
    }
    PrintItem("dialog", "menu=\"" + menu + "\" class=\"" + kind + "\"", style, exStyle, x, y, w,
              std::to_string(h), caption, font);
    for (int i = 0; i < count; i++) {
        Cursor = (const BYTE*)(((ULONG_PTR)Cursor + 3) & ~(ULONG_PTR)3);
        Take<DWORD>();
        DWORD itemExStyle = Take<DWORD>(), itemStyle = Take<DWORD>();
        short ix = Take<short>(), iy = Take<short>(), iw = Take<short>(), ih = Take<short>();
        DWORD id = Take<DWORD>();
        std::string itemKind = TakeName(), text = TakeName();
        Cursor += Take<WORD>();
        PrintItem(std::to_string(id), itemKind, itemStyle, itemExStyle, ix, iy, iw, std::to_string(ih), text, "");
    }
    return 0;
}

// --- The live dialog of another process.

int UnitX, UnitY;  // pixels per 4 and per 8 dialog units

void MeasureUnits()
{
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size;
    GetTextExtentPoint32A(dc, letters, 52, &size);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    UnitX = (size.cx / 26 + 1) / 2;
    UnitY = metrics.tmHeight;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

int ToUnitsX(int pixels) { return (pixels * 4 + UnitX / 2) / UnitX; }
int ToUnitsY(int pixels) { return (pixels * 8 + UnitY / 2) / UnitY; }

std::string Text(HWND window)
{
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return Utf8(text);
}

// The entries of a drop-down list and its selection.
std::string ListItems(HWND combo)
{
    std::string items;
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        wchar_t text[64] = L"";
        SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)text);
        items += (i ? "|" : "") + Utf8(text);
    }
    return " list=" + items + " sel=" + std::to_string(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

void PrintControl(HWND dialog, HWND control)
{
    wchar_t name[64] = L"";
    GetClassNameW(control, name, 64);
    std::string kind = Utf8(name);
    bool list = lstrcmpiW(name, L"ComboBox") == 0;
    RECT rect;
    GetWindowRect(control, &rect);
    POINT corner = {rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    DWORD style = GetWindowLongW(control, GWL_STYLE);
    std::string extra;
    if (lstrcmpiW(name, L"Button") == 0 && (style & 0xF) == BS_AUTOCHECKBOX)
        extra = " check=" + std::to_string(SendMessageW(control, BM_GETCHECK, 0, 0));
    if (list) extra = ListItems(control);
    PrintItem(std::to_string(GetDlgCtrlID(control)), kind, style, GetWindowLongW(control, GWL_EXSTYLE),
              ToUnitsX(corner.x), ToUnitsY(corner.y), ToUnitsX(rect.right - rect.left),
              list ? "-" : std::to_string(ToUnitsY(rect.bottom - rect.top)), Text(control), extra);
}

int PrintWindow(const char* title)
{
    HWND dialog = FindWindowA(nullptr, title);
    if (!dialog) {
        std::printf("no window\n");
        return 1;
    }
    MeasureUnits();
    RECT client;
    GetClientRect(dialog, &client);
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread);
    std::string focus = " focus=" + std::to_string(thread.hwndFocus ? GetDlgCtrlID(thread.hwndFocus) : 0);
    PrintItem("dialog", "live", GetWindowLongW(dialog, GWL_STYLE), GetWindowLongW(dialog, GWL_EXSTYLE), 0, 0,
              ToUnitsX(client.right), std::to_string(ToUnitsY(client.bottom)), Text(dialog), focus);
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) PrintControl(dialog, c);
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT rect;
        GetWindowRect(c, &rect);
        std::printf("centre %d %ld %ld\n", GetDlgCtrlID(c), (rect.left + rect.right) / 2,
                    (rect.top + rect.bottom) / 2);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "template") return PrintTemplate(argv[2]);
    if (mode == "window") return PrintWindow(argv[2]);
    std::printf("usage: setup_view template EXE | window TITLE\n");
    return 2;
}
