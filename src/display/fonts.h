#pragma once

#include <QStringList>

// The fonts as the system has them: fontconfig and the Noto CJK faces on Linux, the design's
// own faces (or the ones the program brings) on Windows.
namespace raffle::display {

// The design's two faces: 微软雅黑 (sans) and 宋体 (serif).
enum class CjkFace { YaHei, SongTi };

// Metric-compatible families of `face`, the first installed one to be used: they keep the
// tabled pixel heights, which the banner's width estimate of 14.5 pixels per byte depends on.
QStringList compatibleFamilies(CjkFace face);

// Makes the faces the program brings beside itself known to Qt, before any family is looked
// up: Windows's fonts/ folder, for the PCs that lack the design's faces. Nothing on Linux.
void addBundledFonts();

// Reads the system's font configuration ahead of the first text layout, on any thread:
// fontconfig's, a good part of that layout's time on Linux; nothing to read on Windows.
void readFontConfiguration();

// Reads the design's faces ahead of the first text layout, on any thread, once the font
// configuration is read: fontconfig's list of faces and its order of fallbacks, the face
// files and a few glyphs, so that the first paint finds them in memory (Linux; nothing on
// Windows, whose faces the system keeps loaded).
void warmCjkFaces();

} // namespace raffle::display
