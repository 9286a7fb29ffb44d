#pragma once

// Reads the header segments of a JPEG file, enough to check how it was encoded: the
// JFIF version, the frame type and components, the quantisation and Huffman tables and
// any restart interval.

#include <QByteArray>
#include <QList>

#include <array>
#include <map>

namespace raffle::testing {

struct JpegMarkers {
    bool valid = false; // SOI first, a frame header and a scan were found
    int jfifMajor = -1, jfifMinor = -1;
    QList<int> frameMarkers; // 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
    int precision = 0, width = 0, height = 0;
    QList<int> componentIds;
    QList<int> sampling;        // per component: horizontal * 16 + vertical
    QList<int> componentTables; // per component: its quantisation table
    // Quantisation table id -> 64 values in the order stored (zigzag).
    std::map<int, std::array<int, 64>> quantTables;
    QList<int> quantPrecisions; // one per table as stored (0 = 8 bits)
    // Huffman table class * 16 + id -> the 16 code-length counts.
    std::map<int, std::array<int, 16>> huffmanCounts;
    bool restartInterval = false;

    static JpegMarkers read(const QByteArray &file)
    {
        JpegMarkers m;
        const auto byte = [&](qsizetype at) { return at < file.size() ? int(quint8(file[at])) : -1; };
        if (byte(0) != 0xFF || byte(1) != 0xD8)
            return m;
        qsizetype at = 2;
        while (at + 4 <= file.size()) {
            if (byte(at) != 0xFF)
                return m;
            const int marker = byte(at + 1);
            const int length = byte(at + 2) * 256 + byte(at + 3);
            const qsizetype body = at + 4;
            if (marker == 0xE0 && file.mid(body, 5) == QByteArray("JFIF\0", 5)) {
                m.jfifMajor = byte(body + 5);
                m.jfifMinor = byte(body + 6);
            } else if (marker == 0xDB) {
                for (qsizetype t = body; t < at + 2 + length;) {
                    const int precision = byte(t) >> 4;
                    m.quantPrecisions.append(precision);
                    std::array<int, 64> values{};
                    for (int i = 0; i < 64; ++i)
                        values[i] = precision ? byte(t + 1 + 2 * i) * 256 + byte(t + 2 + 2 * i) : byte(t + 1 + i);
                    m.quantTables[byte(t) & 0x0F] = values;
                    t += 1 + (precision ? 128 : 64);
                }
            } else if (marker == 0xC4) {
                for (qsizetype t = body; t < at + 2 + length;) {
                    std::array<int, 16> counts{};
                    int symbols = 0;
                    for (int i = 0; i < 16; ++i)
                        symbols += counts[i] = byte(t + 1 + i);
                    m.huffmanCounts[byte(t)] = counts;
                    t += 17 + symbols;
                }
            } else if (marker == 0xDD) {
                m.restartInterval = true;
            } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                m.frameMarkers.append(marker);
                m.precision = byte(body);
                m.height = byte(body + 1) * 256 + byte(body + 2);
                m.width = byte(body + 3) * 256 + byte(body + 4);
                for (int c = 0; c < byte(body + 5); ++c) {
                    m.componentIds.append(byte(body + 6 + 3 * c));
                    m.sampling.append(byte(body + 7 + 3 * c));
                    m.componentTables.append(byte(body + 8 + 3 * c));
                }
            } else if (marker == 0xDA) {
                m.valid = !m.frameMarkers.isEmpty();
                return m; // the entropy-coded data follows; no table comes after it here
            }
            at += 2 + length;
        }
        return m;
    }
};

// The example tables of the JPEG standard in natural (row by row) order, which libjpeg
// scales for a quality setting.
inline constexpr std::array<int, 64> standardLuminance{
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
inline constexpr std::array<int, 64> standardChrominance{
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of the k-th value stored in zigzag order.
inline constexpr std::array<int, 64> zigzagToNatural{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A standard table scaled for `quality` 1..100 and limited to baseline's 8 bits, in the
// order a DQT segment stores it.
inline std::array<int, 64> scaledTable(const std::array<int, 64> &natural, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> stored{};
    for (int k = 0; k < 64; ++k) {
        const int value = (natural[zigzagToNatural[k]] * scale + 50) / 100;
        stored[k] = value < 1 ? 1 : value > 255 ? 255 : value;
    }
    return stored;
}

// The code-length counts of the standard luminance AC table, which a file whose Huffman
// tables are not optimised for its picture carries.
inline constexpr std::array<int, 16> standardAcLuminanceCounts{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};

} // namespace raffle::testing
