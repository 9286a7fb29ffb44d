#include "windows/art.h"

#include <QFile>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

// Resources of a static library must be registered by hand.
static void registerArt()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    (void)registered;
}

namespace raffle::art {

namespace {

// Pictures decoded ahead of time by the start-up preloader, each handed to its first
// reader, and the names it has yet to finish; a reader of one of those waits for it
// instead of decoding it twice.
struct Cache {
    std::mutex mutex;
    std::condition_variable done;
    std::map<std::string, QImage> images;
    std::map<std::string, bool> pending;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QImage decode(const char *name)
{
    return QImage::fromData(bytes(name));
}

} // namespace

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
    return QPixmap::fromImage(image(name));
}

QImage image(const char *name)
{
    Cache &store = cache();
    {
        std::unique_lock lock(store.mutex);
        store.done.wait(lock, [&] { return !store.pending.contains(name); });
        // Taken out, not copied: the cache would otherwise hold the background and the
        // wheel for the whole run beside the windows' own copies.
        if (auto node = store.images.extract(name))
            return std::move(node.mapped());
    }
    return decode(name);
}

void announcePreload(std::span<const char *const> names)
{
    Cache &store = cache();
    std::lock_guard lock(store.mutex);
    for (const char *name : names)
        store.pending[name] = true;
}

void preload(const char *name)
{
    QImage picture = decode(name);
    Cache &store = cache();
    {
        std::lock_guard lock(store.mutex);
        store.images[name] = std::move(picture);
        store.pending.erase(name);
    }
    store.done.notify_all();
}

} // namespace raffle::art
