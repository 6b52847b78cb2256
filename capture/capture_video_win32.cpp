// Video capture is not built for Windows: stills, --log and --wav work.
#include "capture/capture.h"

int Video_Open(const char*, int, int, int, int, std::string* error)
{
    *error = "video capture needs the Linux build of quillory-capture (it feeds the ffmpeg program); "
             "this one records stills (--at) and the sound track (--wav)";
    return 0;
}

int Video_Frame(const uint8_t*)
{
    return 0;
}

int Video_Sound(const int16_t*, int)
{
    return 0;
}

int Video_Finish(std::string* error)
{
    *error = "video capture is not available";
    return 0;
}

void Video_Abort()
{
}
