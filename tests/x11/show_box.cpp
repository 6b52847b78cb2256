// Shows SDL's error message box with a caption and text of our choosing:
// the reference that the demo's "GL32 Error" box is compared with, pixel
// for pixel, to prove its text. Usage: show_box CAPTION TEXT
#include <SDL.h>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: show_box CAPTION TEXT\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    int shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, argv[1], argv[2], nullptr);
    SDL_Quit();
    return shown == 0 ? 0 : 1;
}
