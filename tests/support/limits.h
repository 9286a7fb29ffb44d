#pragma once

// Resource limits of the test process itself, set for a guard's lifetime and always given
// back.

#include <sys/resource.h>

namespace raffle::testing {

// Lowers the soft limit of `resource` to `soft` until the guard ends.
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t soft) : m_resource(resource)
    {
        m_set = ::getrlimit(resource, &m_old) == 0;
        if (!m_set)
            return;
        rlimit lowered = m_old;
        lowered.rlim_cur = soft;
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

} // namespace raffle::testing
