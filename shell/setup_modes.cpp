// The choices the setup dialog offers, in the order its lists show them.
#include "shell/setup.h"

const VideoMode VideoModes[VideoModeCount] = {
    {160, 120, "160x120"},   {320, 240, "320x240"},   {400, 300, "400x300"},
    {512, 384, "512x384"},   {640, 480, "640x480"},   {800, 600, "800x600"},
    {1024, 768, "1024x768"}, {1152, 864, "1152x864"}, {1280, 1024, "1280x1024"},
};

const SampleRate SampleRates[SampleRateCount] = {
    {8000, " 8kHz"},
    {22050, "22kHz"},
    {44100, "44kHz"},
};
