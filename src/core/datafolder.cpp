/*
 * Decides where the data files go, creates that folder and recognises the ledger's file names.
 * chooseDataFolder tries its candidates in a fixed order and only puts questions to the file
 * system, so the folder it returns may not exist until makeDataFolder has run on it. The
 * std::filesystem queries report through error codes instead of throwing, and program folders are
 * compared in the form canonicalOrSelf gives them, so a link does not hide a match.
 */
#include "core/datafolder.h"

#include "core/filepath.h"
#include "platform/files.h"

#include <QDir>
#include <QtGlobal>

#include <array>

namespace raffle {

namespace {

// Whether this process, with its effective user, may create files in the folder. A
// read-only mount refuses root as well.
bool mayCreateFilesIn(const std::filesystem::path &folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return false;
    return platform::mayCreateFilesIn(folder);
}

// Resolves links in the part of the path that exists, so where /bin is a link to /usr/bin the two
// compare equal. When resolving fails, the path is only tidied as text.
std::filesystem::path canonicalOrSelf(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

} // namespace

std::filesystem::path chooseDataFolder(const std::filesystem::path &programFolder,
                                       const std::filesystem::path &requested,
                                       const std::filesystem::path &userDataHome)
{
    if (!requested.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(requested, error);
        // If the absolute path cannot be worked out, the request is kept as given and not dropped.
        std::filesystem::path folder = (error ? requested : absolute).lexically_normal();
        // "kiosk/" names the folder "kiosk": the files go into it, not beside an empty name.
        if (!folder.has_filename() && folder.has_relative_path())
            folder = folder.parent_path();
        return folder;
    }
    if (mayCreateFilesIn(programFolder) && !isSystemProgramFolder(programFolder))
        return programFolder;
    return userDataHome / "raffle";
}

std::filesystem::path userDataHome()
{
    return platform::userDataHome();
}

bool isSystemProgramFolder(const std::filesystem::path &folder)
{
    static const std::array<const char *, 9> systemFolders{"/bin",
                                                           "/sbin",
                                                           "/usr/bin",
                                                           "/usr/sbin",
                                                           "/usr/local/bin",
                                                           "/usr/local/sbin",
                                                           "/usr/games",
                                                           "/usr/local/games",
                                                           RAFFLE_INSTALL_BINDIR};
    const std::filesystem::path seen = canonicalOrSelf(folder);
    for (const char *systemFolder : systemFolders) {
        if (seen == canonicalOrSelf(systemFolder))
            return true;
    }
    for (const std::filesystem::path &root : platform::systemProgramRoots()) {
        // With a root of /opt, /opt/raffle gives "raffle" and /opt itself gives ".", and both
        // count as inside; /home gives "../home" and does not. An empty result means no relative
        // path exists, as between two drives.
        const std::filesystem::path relative = seen.lexically_relative(canonicalOrSelf(root));
        if (!relative.empty() && *relative.begin() != "..")
            return true;
    }
    return false;
}

std::error_code makeDataFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The second test of error keeps a failure of is_directory itself from being overwritten by
    // not_a_directory.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error;
}

// Looks at the last component only, so a bare name and a full path get the same answer, whatever
// the folder.
bool isLedgerFile(const std::filesystem::path &name)
{
    // Compared as paths: a name the system's narrow encoding cannot spell is still a name.
    const std::filesystem::path file = name.filename();
    const std::string ledger = ledgerFileName;
    if (file == std::filesystem::path(ledger))
        return true;
    for (const char *companion : {"-wal", "-shm", "-journal"})
        if (file == std::filesystem::path(ledger + companion))
            return true;
    return false;
}

} // namespace raffle
