#pragma once

// A shared library the ledger loads when it first needs it rather than at every start: the
// PostgreSQL client (libpq.h) and the workbook writer (libxlsxwriter.h). Each brings
// libraries of its own (TLS, Kerberos, LDAP, a cryptography library) whose loading and set-up
// every start would pay, for a feature most runs never touch.

#include <cstddef>
#include <string>
#include <vector>

namespace raffle {

// The addresses of `names` in `file`, in their order, loaded and never unloaded (what the
// library made may live until the program ends); empty, and `problem` says why ("<what> not
// available (<the loader's reason>)"), when the file cannot be loaded or lacks a name.
std::vector<void *> loadLateLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                    std::string &problem);

// The functions of one such library, loaded by the first call of functions() from any thread.
// Functions is a struct of function pointers; fill() sets them from the addresses.
template <typename Functions> class LateLibrary {
public:
    using Fill = void (*)(Functions &, const std::vector<void *> &);

    LateLibrary(const char *file, const char *what, const std::vector<const char *> &names, Fill fill)
    {
        const std::vector<void *> addresses = loadLateLibrary(file, what, names, m_problem);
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

} // namespace raffle

// For an X-macro list of a library's functions: a member per function, named and typed as
// the library's own header declares it; its name as text; its address taken in order from
// `addresses` into `functions` (with a std::size_t `index` from 0).
#define RAFFLE_LATE_MEMBER(name) decltype(&::name) name = nullptr;
#define RAFFLE_LATE_NAME(name) #name,
#define RAFFLE_LATE_ASSIGN(name) functions.name = reinterpret_cast<decltype(&::name)>(addresses[index++]);
