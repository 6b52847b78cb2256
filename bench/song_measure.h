// The song as a listener hears it, by numbers: one pass rendered with
// libopenmpt's defaults, its loudness (ITU-R BS.1770: K-weighting, gated
// blocks; EBU loudness range), true peak, stereo image and the level around
// each 0x00/0x01 sync row.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

struct SongRender {
    int rate = 0;
    std::vector<float> left, right;
    std::vector<int> orderOfFrame;                   // order being played, per frame
    std::map<std::pair<int, int>, long> rowStart;    // (order, row) -> first frame
    int clipped = 0;                                 // samples at full scale in the 16-bit render
    double peak16 = 0;                               // peak of the 16-bit render, 0..1
};

// One pass at `rate` Hz, read as float and as the 16-bit samples the demo
// plays (the same module twice); rows are placed within 16 frames.
SongRender Song_Render(const std::vector<char>& file, int rate);

double Song_Db(double x);
// Integrated loudness in LUFS of frames [from, to); -70 when all is gated off.
double Song_Integrated(const SongRender& r, long from = 0, long to = -1);
// Loudness range in LU (10th to 95th percentile of the gated 3 s loudness).
double Song_Range(const SongRender& r);
// Short-term (3 s) loudness every 100 ms: the loudest window within [from, to).
double Song_ShortTermMax(const SongRender& r, long from, long to);
// True peak in dBTP: the sample peak of a 4x oversampled copy.
double Song_TruePeak(const SongRender& r);
// Left/right correlation and side under mid in dB, over [from, to).
double Song_Correlation(const SongRender& r, long from = 0, long to = -1);
double Song_SideUnderMid(const SongRender& r, long from = 0, long to = -1);
// RMS of both channels in dBFS over [from, to).
double Song_Rms(const SongRender& r, long from, long to);
// First and end frame of orders [first, last]; (-1, -1) when not played.
std::pair<long, long> Song_Orders(const SongRender& r, int first, int last);

// A 0x00/0x01 cell on the sync channel, in the order the song plays it.
struct SyncRow {
    int order, row, parameter;
};
std::vector<SyncRow> Song_SyncRows(const std::vector<char>& file);

// A 0x00/0x01 sync row: where it falls and how it stands out.
struct FlashRow {
    int order, row, parameter;
    long frame;
    double rise, rise100;  // dB: the loudest 5 ms of the first 15 ms over the 5 ms and the 100 ms before
    bool afterFlash;       // another such row starts within the 100 ms before
};
// Every 0x00/0x01 row of the module as played in `r`, both channels measured.
std::vector<FlashRow> Song_FlashRows(const std::vector<char>& file, const SongRender& r);

// The scenes' stretches of the song, by order.
struct SongSection { int first, last; const char* name; };
extern const SongSection SongSections[];
extern const int SongSectionCount;
