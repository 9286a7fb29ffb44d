#pragma once

// The one way the program loads a part late, rather than at every start: a shared library
// whose functions are taken by name into a struct of function pointers, by the first
// LateLibrary made of it. The folder that owns the part declares it: the library's file, the
// functions it takes from it (an X-macro list, below) and the moment it is made. The
// executable never links the library, so a start that does not need it does not pay for its
// loading and set-up, nor for the libraries it brings (TLS, Kerberos, LDAP, a cryptography
// library, the sound server's client, GStreamer). The late parts:
// - libpq, at a shared ledger's first connection (ledger/libpq.h);
// - the workbook writer, at the first workbook export (ledger/libxlsxwriter.h);
// - the raffle_media module, Qt Multimedia's sound output and camera, after the first frame
//   (program/mediamodule.h; its sources are the late parts of presentation/ and photos/,
//   raffle_late_part in the top CMakeLists.txt).

#include "platform/libraries.h"

#include <cstddef>
#include <string>
#include <vector>

namespace raffle::platform {

// The functions of one such library, loaded by the first call of functions() from any thread.
// Functions is a struct of function pointers; fill() sets them from the addresses.
template <typename Functions> class LateLibrary {
public:
    using Fill = void (*)(Functions &, const std::vector<void *> &);

    LateLibrary(const char *file, const char *what, const std::vector<const char *> &names, Fill fill)
    {
        const std::vector<void *> addresses = loadLibrary(file, what, names, m_problem);
        if (addresses.empty())
            return;
        fill(m_functions, addresses);
        m_complete = true;
    }

    // Null when the library is not available.
    const Functions *functions() const { return m_complete ? &m_functions : nullptr; }
    const std::string &problem() const { return m_problem; }

private:
    Functions m_functions;
    bool m_complete = false;
    std::string m_problem;
};

} // namespace raffle::platform

// For an X-macro list of a library's functions: a member per function, named and typed as
// the library's own header declares it; its name as text; its address taken in order from
// `addresses` into `functions` (with a std::size_t `index` from 0).
#define RAFFLE_LATE_MEMBER(name) decltype(&::name) name = nullptr;
#define RAFFLE_LATE_NAME(name) #name,
#define RAFFLE_LATE_ASSIGN(name) functions.name = reinterpret_cast<decltype(&::name)>(addresses[index++]);
