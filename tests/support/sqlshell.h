#pragma once

// The program that reads or locks a ledger file from outside the test's process: the sqlite3
// shell where the system has one, else (Windows) the stand-in the build makes
// (support/sqlshell.cpp), which scripts/windows/test.sh puts beside the tests.

#include <QCoreApplication>
#include <QString>

namespace raffle::testing {

inline QString sqliteShellProgram()
{
#ifdef _WIN32
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sqlshell.exe");
#else
    return QStringLiteral("sqlite3");
#endif
}

} // namespace raffle::testing
