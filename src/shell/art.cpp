/*
 * Reads art embedded in the program: pixmap() and image() decode what bytes() returns, so an
 * unknown name gives a null picture, not an error.
 */
#include "shell/art.h"

#include <QFile>

// Resources of a static library must be registered by hand.
static void registerArt()
{
    static const bool registered = [] {
        // The macro declares a global function, so it must stay outside any namespace.
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    (void)registered;
}

namespace raffle::art {

QByteArray bytes(const char *name)
{
    registerArt();
    QFile file(QStringLiteral(":/art/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QPixmap pixmap(const char *name)
{
    QPixmap result;
    result.loadFromData(bytes(name));
    return result;
}

QImage image(const char *name)
{
    return QImage::fromData(bytes(name));
}

} // namespace raffle::art
