#include "core/datafolder.h"

#include "core/filepath.h"

#include <QDir>
#include <QtGlobal>

#ifdef _WIN32
#include <QUuid>

#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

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
#ifdef _WIN32
    // Windows decides by the folder's access list, the share and the medium together; the one
    // answer to trust is a file made there and deleted again on its close.
    const std::filesystem::path probe =
        folder / (L".raffle-" + QUuid::createUuid().toString(QUuid::Id128).toStdWString());
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
#else
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
#endif
}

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
#ifdef _WIN32
    // The per-user, per-machine application data (%LOCALAPPDATA%): a kiosk's files are its own
    // PC's, not a roaming profile's.
    const std::filesystem::path local = pathFromQt(qEnvironmentVariable("LOCALAPPDATA"));
    if (local.is_absolute())
        return local;
    return pathFromQt(QDir::homePath()) / "AppData" / "Local";
#endif
    const std::filesystem::path configured = pathFromQt(qEnvironmentVariable("XDG_DATA_HOME"));
    if (configured.is_absolute())
        return configured;
    return pathFromQt(QDir::homePath()) / ".local" / "share";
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
#ifdef _WIN32
    // An installed copy lies under the program folders; Windows itself under its own folder.
    for (const char *variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const std::filesystem::path root = pathFromQt(qEnvironmentVariable(variable));
        if (root.empty())
            continue;
        const std::filesystem::path relative = seen.lexically_relative(canonicalOrSelf(root));
        if (!relative.empty() && *relative.begin() != "..")
            return true;
    }
#endif
    return false;
}

std::error_code makeDataFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return error;
}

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
