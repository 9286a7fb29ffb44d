/*
 * Asks Windows to trim this process's resident memory.
 */
#include "presentation/workingset.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace raffle {

void SystemWorkingSetTrimmer::trim()
{
#ifdef Q_OS_WIN
    // Both sizes at -1 request trimming, not new limits.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#endif
}

} // namespace raffle
