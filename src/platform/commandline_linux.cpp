#include "platform/commandline.h"

#include <QByteArray>

#include <cstdio>

namespace raffle::platform {

QString argumentText(int, const char *narrow)
{
    return QString::fromLocal8Bit(narrow);
}

std::filesystem::path argumentPath(int, const char *narrow)
{
    // The bytes as they are: a file name need not be valid in the locale's encoding.
    return std::filesystem::path(narrow);
}

void writeText(TextStream stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fputs(bytes.constData(), stream == TextStream::Output ? stdout : stderr);
}

} // namespace raffle::platform
