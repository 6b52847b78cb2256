// Every sync effect of one pass of the song, as the scenes expect them.
#pragma once
#include <set>
#include <tuple>
#include <vector>

// (order, row, parameter), one entry per Zxx effect.
inline std::multiset<std::tuple<int, int, int>> ExpectedZxx()
{
    struct Entry { std::vector<int> orders; std::vector<int> rows; int parameter; };
    const std::vector<Entry> table = {
        {{0}, {63}, 0xFF},
        {{1, 3}, {0}, 0x00}, {{1, 3}, {32}, 0xFF}, {{1, 3}, {63}, 0xFE},
        {{2}, {8}, 0x00}, {{2}, {32}, 0xFE},
        {{4}, {63}, 0xFE},
        {{5}, {0, 8, 14, 40, 56}, 0x00},
        {{6}, {0, 8, 14, 24, 30, 40, 56, 60, 62}, 0x00},
        {{7, 9}, {8, 14, 24, 30, 40, 56, 60, 62}, 0x00},
        {{8, 10}, {8, 14, 24, 28, 30, 40, 42, 44, 46, 55, 56, 60, 61, 62, 63}, 0x00},
        {{11}, {0}, 0xFE}, {{11}, {8, 14, 24, 30}, 0x00},
        {{31}, {8, 20, 21, 26, 33, 34, 35, 36, 40, 46, 62}, 0x01},
        {{32, 33}, {8, 16, 20, 26, 40, 41, 62}, 0x01},
        {{34}, {8, 16, 20, 26, 40, 46, 52, 58, 62}, 0x01},
    };
    std::multiset<std::tuple<int, int, int>> out;
    for (const Entry& e : table)
        for (int o : e.orders)
            for (int r : e.rows) out.insert({o, r, e.parameter});
    return out;
}
