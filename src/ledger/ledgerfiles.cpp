#include "ledger/ledgerfiles.h"

#include "core/datafolder.h"

#include <system_error>

namespace raffle {

namespace {

namespace fs = std::filesystem;

fs::path folderOf(const fs::path &file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// Where `path` leads once the symbolic links it is itself are followed, a dangling one
// included: the file a write through it would create or replace. The folders on the way
// are left as they are; the comparison looks them up.
fs::path followLinks(fs::path path)
{
    // As many links as the system itself follows before it gives up (ELOOP).
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        const fs::path link = fs::read_symlink(path, error);
        if (error)
            break;
        path = link.is_absolute() ? link : folderOf(path) / link;
    }
    return path;
}

bool sameFile(const fs::path &one, const fs::path &other)
{
    std::error_code error;
    return fs::equivalent(one, other, error) && !error;
}

} // namespace

fs::path ledgerFileIn(const fs::path &dataDirectory)
{
    return dataDirectory / ledgerFileName;
}

std::vector<fs::path> ledgerFileSet(const fs::path &ledgerFile)
{
    std::vector<fs::path> files{ledgerFile};
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        fs::path companion = ledgerFile;
        companion += suffix;
        files.push_back(std::move(companion));
    }
    return files;
}

bool landsOnLedger(const fs::path &target, const fs::path &ledgerFile)
{
    const fs::path written = followLinks(target);
    const fs::path writtenFolder = folderOf(written);
    const bool sameFolder = sameFile(writtenFolder, folderOf(ledgerFile));
    for (const fs::path &file : ledgerFileSet(ledgerFile)) {
        // An existing file under any name, hard links included; else its name in its folder.
        if (sameFile(written, file) || (sameFolder && written.filename() == file.filename()))
            return true;
    }
    return false;
}

} // namespace raffle
