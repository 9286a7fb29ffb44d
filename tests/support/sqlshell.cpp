// A stand-in for the sqlite3 command-line shell where none exists (the Windows build): another
// program on the ledger's file, over the same SQLite library as the kiosk. It does what the
// tests ask of the shell, printing as the shell's default list mode does (one line per row,
// the columns separated by '|', NULL as nothing):
//   sqlshell [-batch] FILE SQL    runs SQL, every statement of it, and ends
//   sqlshell [-batch] FILE        runs what stdin says, statement by statement as each one is
//                                 complete, until ".quit" or the end of the input; so a test
//                                 can hold a transaction open ("BEGIN EXCLUSIVE;") as long as
//                                 it likes
// An error goes to stderr as "Error: ..."; the exit status is 1 when any statement failed.
// There is no busy timeout, as in the shell: a locked file fails at once.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The arguments in UTF-8, which SQLite takes for file names: on Windows from the wide
// command line, since argv is in the ANSI code page and cannot hold every folder name.
std::vector<std::string> utf8Arguments(int argc, char **argv)
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

// Runs every statement of `sql`, printing its rows; false when one failed (the rest of the
// text is then not run, as the shell stops at a failing statement of one input).
bool run(sqlite3 *db, const std::string &sql)
{
    const char *next = sql.c_str();
    while (*next) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, next, -1, &statement, &tail) != SQLITE_OK) {
            std::fprintf(stderr, "Error: %s\n", sqlite3_errmsg(db));
            return false;
        }
        next = tail;
        if (!statement)
            continue; // white space or a comment
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int column = 0; column < columns; ++column) {
                if (column)
                    std::fputc('|', stdout);
                if (const unsigned char *value = sqlite3_column_text(statement, column))
                    std::fputs(reinterpret_cast<const char *>(value), stdout);
            }
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
        const bool done = step == SQLITE_DONE;
        if (!done)
            std::fprintf(stderr, "Error: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        if (!done)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // The rows as they are: '\n' line ends and UTF-8, whatever the console's code page.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::vector<std::string> arguments = utf8Arguments(argc, argv);
    if (!arguments.empty() && arguments.front() == "-batch")
        arguments.erase(arguments.begin());
    if (arguments.empty() || arguments.size() > 2) {
        std::fputs("usage: sqlshell [-batch] FILE [SQL]\n", stderr);
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(arguments[0].c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "Error: unable to open database \"%s\": %s\n", arguments[0].c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    bool failed = false;
    if (arguments.size() == 2) {
        failed = !run(db, arguments[1]);
    } else {
        std::string pending;
        char line[4096];
        while (std::fgets(line, sizeof line, stdin)) {
            if (pending.empty() && line[0] == '.') {
                if (std::strncmp(line, ".quit", 5) == 0 || std::strncmp(line, ".exit", 5) == 0)
                    break;
                std::fprintf(stderr, "Error: unknown command: %s", line);
                failed = true;
                continue;
            }
            pending += line;
            if (sqlite3_complete(pending.c_str())) {
                failed = !run(db, pending) || failed;
                pending.clear();
            }
        }
    }
    sqlite3_close(db);
    return failed ? 1 : 0;
}
