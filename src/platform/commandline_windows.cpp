#include "platform/commandline.h"

#include "platform/files.h"
#include "platform/gbkcodec.h"

#include <windows.h>

#include <shellapi.h>
#include <string>

namespace raffle::platform {

namespace {

// The wide argument at `index`, or nullptr when the wide command line has fewer (it splits
// the same command line by the same rules as the C runtime's argv).
const wchar_t *wideArgument(int index)
{
    static int count = 0;
    static wchar_t **words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    return words && index >= 0 && index < count ? words[index] : nullptr;
}

// GBK for a pipe or a file; '?' for a character GBK has no code for, as the ANSI code page
// of a Chinese PC writes it.
std::string gbkForFile(const QString &text)
{
    std::string bytes;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length;
        if (character == u"\n") {
            bytes += "\r\n";
        } else if (const auto encoded = encodeGbk(character)) {
            bytes += *encoded;
        } else {
            bytes += '?';
        }
    }
    return bytes;
}

// The stream's handle. A window program started from a console has no standard handles
// unless they were redirected: it writes to the console of the program that started it.
HANDLE streamHandle(TextStream stream)
{
    HANDLE handle = ::GetStdHandle(stream == TextStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle && handle != INVALID_HANDLE_VALUE)
        return handle;
    static HANDLE console = [] {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE; // no console to attach to; already attached is fine
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

} // namespace

QString argumentText(int index, const char *narrow)
{
    if (const wchar_t *wide = wideArgument(index))
        return QString::fromWCharArray(wide);
    return QString::fromLocal8Bit(narrow);
}

std::filesystem::path argumentPath(int index, const char *narrow)
{
    return pathFromQt(argumentText(index, narrow));
}

void writeText(TextStream stream, const QString &text)
{
    const HANDLE handle = streamHandle(stream);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(handle, &mode)) {
        ::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), static_cast<DWORD>(text.size()),
                        &written, nullptr);
        return;
    }
    const std::string bytes = gbkForFile(text);
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

} // namespace raffle::platform
