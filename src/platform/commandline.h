#pragma once

#include <QString>

#include <filesystem>

// The command line's words and the text the windowless answers write, as the platform has
// them.
namespace raffle::platform {

// The argument at argv[index] as the user typed it. Windows hands main() the arguments in
// the ANSI code page, with '?' for every letter it cannot spell (a Korean folder on a
// Chinese PC): there they come from the wide command line instead.
QString argumentText(int index, const char *narrow);
std::filesystem::path argumentPath(int index, const char *narrow);

enum class TextStream { Output, Error };

// Writes text for the person at a terminal: in the locale's encoding on Linux. On Windows a
// console takes the text as it is (whatever its code page), and a pipe or a file takes it
// in GBK with CR LF line ends, the form a Chinese PC's programs read there.
void writeText(TextStream stream, const QString &text);

} // namespace raffle::platform
