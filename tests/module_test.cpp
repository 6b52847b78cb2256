// The generated song, read back byte by byte: the header, order table, pattern
// lengths, speeds and sync effects the scenes are timed by.
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <vector>
#include "tests/support/sync_rows.h"

namespace {

// The fields stand in the order of the mask bits that Parse tests, bit 0 for the note up to bit 4
// for the parameter. A field the pattern leaves out stays 0, so a note of 0 means no note.
struct Cell { int note, instrument, volume, effect, parameter; };

struct Module {
    std::vector<uint8_t> bytes;
    int songLength, restart, channels, patternCount, instruments, flags, tempo, bpm, version;
    // Index is the order, value the number of the pattern it plays; one pattern may serve several
    // orders.
    std::vector<int> orders;
    std::vector<std::vector<Cell>> patterns;  // rows * channels cells
    std::vector<int> samplesPerInstrument;

    // at() throws past the end, so a truncated file fails the test instead of reading outside the
    // buffer.
    int U8(size_t at) const { return bytes.at(at); }
    // Low byte first: 04 01 reads as 0x0104.
    int U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(size_t at) const { return (uint32_t)U16(at) | (uint32_t)U16(at + 2) << 16; }

    // Walks the file once from front to back, each block's stored size giving the start of the
    // next. It returns void because ASSERT needs that; a failed ASSERT only leaves Parse, so tests
    // must check HasFatalFailure after Load. The vectors are appended to, so call it once per
    // Module.
    void Parse()
    {
        ASSERT_GT(bytes.size(), 336u);
        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 17), "Extended Module: ");
        version = U16(58);
        size_t headerSize = U32(60);
        songLength = U16(64);
        restart = U16(66);
        channels = U16(68);
        patternCount = U16(70);
        instruments = U16(72);
        flags = U16(74);
        tempo = U16(76);
        bpm = U16(78);
        for (int i = 0; i < songLength; i++) orders.push_back(U8(80 + i));
        // The header size is counted from its own field at 60, not from the start of the file: 276
        // would put the first pattern at 336.
        size_t at = 60 + headerSize;
        for (int p = 0; p < patternCount; p++) {
            size_t length = U32(at);
            int rows = U16(at + 5);
            size_t packed = U16(at + 7);
            // The pattern header's length covers the header alone; the packed size covers only the
            // cells after it.
            size_t data = at + length, end = data + packed;
            std::vector<Cell> cells;
            while (data < end) {
                Cell c{};
                int mask = U8(data);
                // With bit 7 set the byte is a mask of the fields that follow: 0x83 is followed by
                // a note and an instrument only.
                if (mask & 0x80) {
                    data++;
                } else {
                    // Without bit 7 the byte is itself the note, so data stays put and all five
                    // fields are read from it on.
                    mask = 0x1F;
                }
                int* field[] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.parameter};
                for (int f = 0; f < 5; f++)
                    if (mask & (1 << f)) *field[f] = U8(data++);
                cells.push_back(c);
            }
            ASSERT_EQ(cells.size(), (size_t)rows * channels) << "pattern " << p;
            patterns.push_back(cells);
            at = end;
        }
        for (int i = 0; i < instruments; i++) {
            size_t size = U32(at);
            int samples = U16(at + 27);
            samplesPerInstrument.push_back(samples);
            // All of an instrument's 40-byte sample headers come before its sample data, and each
            // begins with its data length in bytes.
            size_t sampleHeader = at + size, data = sampleHeader + 40 * samples;
            for (int s = 0; s < samples; s++) data += U32(sampleHeader + 40 * s);
            at = data;
        }
        EXPECT_EQ(at, bytes.size()) << "bytes after the last sample";
    }
    int Rows(int p) const { return (int)patterns[p].size() / channels; }
    const Cell& At(int p, int row, int channel) const { return patterns[p][row * channels + channel]; }
};

Module Load()
{
    Module m;
    FILE* f = std::fopen(QUILLORY_XM_PATH, "rb");
    EXPECT_NE(f, nullptr) << QUILLORY_XM_PATH;
    if (!f) return m;
    // An int, so that a 0xFF byte is not taken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) m.bytes.push_back((uint8_t)c);
    std::fclose(f);
    m.Parse();
    return m;
}

const int Orders[] = {18, 5, 0, 5, 48, 1, 2, 3, 4, 3, 4, 6, 8, 9, 8, 9, 7, 7, 10, 10, 11,
                      12, 14, 14, 15, 16, 17, 16, 17, 15, 15, 21, 22, 22, 26, 20, 19, 20, 19,
                      23, 24, 25, 28, 29, 30, 29, 31, 29, 30, 29, 31, 49, 49};


const int FxSpeed = 0x0F, FxJump = 0x0B, FxBreak = 0x0D, FxZ = 35;

TEST(Module, HeaderAndOrderTable)
{
    Module m = Load();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m.version, 0x0104);
    EXPECT_EQ(m.songLength, 53);
    EXPECT_EQ(m.restart, 0);
    EXPECT_EQ(m.channels, 14);
    EXPECT_EQ(m.patternCount, 50);
    EXPECT_EQ(m.instruments, 15);
    EXPECT_EQ(m.flags, 1);
    EXPECT_EQ(m.tempo, 6);
    EXPECT_EQ(m.bpm, 165);
    EXPECT_EQ(m.orders, std::vector<int>(std::begin(Orders), std::end(Orders)));
    EXPECT_EQ(m.samplesPerInstrument, std::vector<int>(15, 1));
    for (int p = 0; p < m.patternCount; p++) {
        // These are the patterns of orders 41 to 50, which run at speed 3: 128 rows of 3 ticks
        // last as long as 64 rows of 6, 384 ticks.
        bool longOne = p == 25 || (p >= 28 && p <= 31);
        EXPECT_EQ(m.Rows(p), longOne ? 128 : 64) << "pattern " << p;
    }
}

// Speed 6 from order 0, speed 3 from order 41 on, and nothing that moves the
// song elsewhere: the scenes' timing follows from these alone.
TEST(Module, SpeedsAndNoJumps)
{
    Module m = Load();
    ASSERT_FALSE(HasFatalFailure());
    for (int o = 0; o < m.songLength; o++) {
        int p = m.orders[o];
        for (int row = 0; row < m.Rows(p); row++)
            for (int c = 0; c < m.channels; c++) {
                const Cell& cell = m.At(p, row, c);
                EXPECT_NE(cell.effect, FxJump) << "order " << o << " row " << row;
                EXPECT_NE(cell.effect, FxBreak) << "order " << o << " row " << row;
                if (cell.effect != FxSpeed) continue;
                // No parameter byte equals -1, so a speed effect in any other order fails.
                int expected = o == 0 ? 6 : (o >= 41 && o <= 50 ? 3 : -1);
                EXPECT_EQ(row, 0) << "speed effect in order " << o;
                EXPECT_EQ(cell.parameter, expected) << "speed effect in order " << o;
            }
        // The loop above only judges the speed effects it meets; this part demands that one is
        // there. Orders 51 and 52 need none and keep speed 3.
        int wanted = o == 0 ? 6 : (o >= 41 && o <= 50 ? 3 : 0);
        if (!wanted) continue;
        bool found = false;
        for (int c = 0; c < m.channels; c++)
            found |= m.At(p, 0, c).effect == FxSpeed && m.At(p, 0, c).parameter == wanted;
        EXPECT_TRUE(found) << "order " << o << " lacks speed " << wanted;
    }
}

TEST(Module, EveryZxxAndNoOtherOnANoteFreeChannel)
{
    Module m = Load();
    ASSERT_FALSE(HasFatalFailure());
    // A multiset, so the same Zxx twice on one row counts as two and fails the comparison.
    std::multiset<std::tuple<int, int, int>> found;
    std::set<int> zxxChannels;
    for (int o = 0; o < m.songLength; o++) {
        int p = m.orders[o];
        for (int row = 0; row < m.Rows(p); row++)
            for (int c = 0; c < m.channels; c++)
                if (m.At(p, row, c).effect == FxZ) {
                    found.insert({o, row, m.At(p, row, c).parameter});
                    zxxChannels.insert(c);
                }
    }
    EXPECT_EQ(found, ExpectedZxx());
    // A Zxx on a channel that plays notes would change that channel's sound.
    for (int c : zxxChannels)
        for (int p = 0; p < m.patternCount; p++)
            for (int row = 0; row < m.Rows(p); row++)
                EXPECT_EQ(m.At(p, row, c).note, 0) << "note on sync channel " << c << ", pattern " << p;
}

}  // namespace
