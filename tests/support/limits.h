#pragma once

// Resource limits of the test process itself, set for a guard's lifetime and always given
// back: a small open-file limit, and a file-size limit that makes writes come back short
// as on a full disk.

#include <optional>

// Checks that a FileSizeLimit guard is active: a test case whose full disk only the limit can
// make is skipped on Windows, which has no such limit, and fails anywhere else.
#ifdef _WIN32
#define RAFFLE_REQUIRE_FILE_SIZE_LIMIT(guard)                                                                          \
    do {                                                                                                               \
        if (!(guard).active())                                                                                         \
            QSKIP("Windows has no file-size limit of a process to make a write come back short");                      \
    } while (false)
#else
#define RAFFLE_REQUIRE_FILE_SIZE_LIMIT(guard) QVERIFY((guard).active())
#endif

#ifdef _WIN32
namespace raffle::testing {

// Windows has no limit of one process's file size or open files: writes come back short only
// on a disk that is really full. The guard takes the same arguments and is never active.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long) {}
    bool active() const { return false; }
};

} // namespace raffle::testing
#else
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

namespace raffle::testing {

// Lowers the soft limit of `resource` to `soft` (or to the hard limit, when that is lower)
// until the guard ends.
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t soft) : m_resource(resource)
    {
        m_set = ::getrlimit(resource, &m_old) == 0;
        if (!m_set)
            return;
        rlimit lowered = m_old;
        lowered.rlim_cur = std::min(soft, m_old.rlim_max);
        m_set = ::setrlimit(resource, &lowered) == 0;
    }
    ~ResourceLimit()
    {
        if (m_set)
            ::setrlimit(m_resource, &m_old);
    }
    ResourceLimit(const ResourceLimit &) = delete;
    ResourceLimit &operator=(const ResourceLimit &) = delete;

    bool active() const { return m_set; }

private:
    int m_resource;
    rlimit m_old{};
    bool m_set = false;
};

// No file can grow past `bytes` until the guard ends: a write across the limit writes what
// fits and the next one fails with EFBIG, as writes do on a disk that fills up. SIGXFSZ,
// which would end the process, is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
        : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)), m_limit(std::in_place, RLIMIT_FSIZE, bytes)
    {
    }
    ~FileSizeLimit()
    {
        m_limit.reset();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_limit && m_limit->active(); }

private:
    void (*m_oldHandler)(int);
    std::optional<ResourceLimit> m_limit;
};

} // namespace raffle::testing
#endif
