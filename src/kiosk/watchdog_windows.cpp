// raffle-kiosk.exe: runs the raffle on a Windows kiosk and starts it again after a crash.
//   raffle-kiosk.exe [RAFFLE OPTIONS...]
// The rules are the Linux wrapper's (restartpolicy.h): exit status 0 (Escape, the x) ends the
// kiosk; any other end is a crash, and a second later the raffle starts again, unless it was
// started again RAFFLE_KIOSK_RESTARTS times (default 5) within RAFFLE_KIOSK_PERIOD seconds
// (default 60): then the kiosk gives up and ends with the raffle's status.
//   RAFFLE_KIOSK_PROGRAM  the program to run (default: raffle.exe beside this program)
// A Windows program of the GUI subsystem, so that the autostart entry opens no console.
#include "kiosk/restartpolicy.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace raffle::kiosk;

namespace {

constexpr std::chrono::seconds restartPause{1};

// To standard error when the kiosk has one (started from a console or with its output
// redirected), and to the debugger's log, which the system's tools show for a GUI program.
void say(const std::wstring &message)
{
    const std::wstring line = L"raffle-kiosk: " + message + L"\n";
    ::OutputDebugStringW(line.c_str());
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), utf8.data(), size, nullptr, nullptr);
    DWORD written = 0;
    ::WriteFile(error, utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

std::wstring environment(const wchar_t *name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string narrow(const std::wstring &text)
{
    std::string bytes;
    for (wchar_t c : text)
        bytes += c < 0x80 ? char(c) : '?'; // a digit is ASCII; anything else is refused anyway
    return bytes;
}

std::wstring besideThisProgram(const wchar_t *name)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// A crash's status is an exception code (0xC0000005 for an access violation), shown as such.
std::wstring described(DWORD status)
{
    wchar_t text[32];
    std::swprintf(text, 32, status >= 0xC0000000 ? L"status 0x%08lX" : L"exit status %lu", status);
    return text;
}

// A job that ends the raffle when the kiosk ends, however it is ended (Task Manager, a log
// off): a stop asked of the kiosk is passed on to the raffle, as on Linux.
HANDLE jobEndingWithTheKiosk()
{
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

int wmain()
{
    const std::optional<Limits> limits = limitsFrom(narrow(environment(L"RAFFLE_KIOSK_RESTARTS")).c_str(),
                                                    narrow(environment(L"RAFFLE_KIOSK_PERIOD")).c_str());
    if (!limits) {
        say(L"RAFFLE_KIOSK_RESTARTS and RAFFLE_KIOSK_PERIOD take whole numbers");
        return 2;
    }
    std::wstring program = environment(L"RAFFLE_KIOSK_PROGRAM");
    if (program.empty())
        program = besideThisProgram(L"raffle.exe");
    const std::wstring_view arguments = commandLineTail(::GetCommandLineW());
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + std::wstring(arguments);

    // Children inherit the error mode: a crashed raffle ends at once instead of waiting behind
    // the system's crash dialog, which nobody at a kiosk closes, so the restart comes.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const HANDLE job = jobEndingWithTheKiosk();

    RestartPolicy policy(*limits);
    for (;;) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION raffle{};
        std::wstring mutableLine = commandLine; // CreateProcessW may write into it
        DWORD status = 0;
        if (::CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &raffle)) {
            if (job != nullptr)
                ::AssignProcessToJobObject(job, raffle.hProcess);
            ::CloseHandle(raffle.hThread);
            ::WaitForSingleObject(raffle.hProcess, INFINITE);
            ::GetExitCodeProcess(raffle.hProcess, &status);
            ::CloseHandle(raffle.hProcess);
        } else {
            // A program that cannot start counts as a crash, as the shell's "not found" does
            // on Linux: the kiosk tries again and gives up by the same rule.
            status = 127;
            say(L"cannot start " + program + L" (error " + std::to_wstring(::GetLastError()) + L")");
        }
        switch (policy.afterEnd(status, Clock::now())) {
        case Next::End:
            return 0;
        case Next::GiveUp:
            say(L"the raffle ended with " + described(status) + L", started again " +
                std::to_wstring(limits->restarts) + L" times within " + std::to_wstring(limits->period.count()) +
                L" s already: giving up");
            return int(status);
        case Next::Restart:
            say(L"the raffle ended with " + described(status) + L": starting it again");
            std::this_thread::sleep_for(restartPause);
            break;
        }
    }
}
