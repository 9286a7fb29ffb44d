// Stands in for raffle.exe under the kiosk watchdog: appends "<pid> <arguments>" (UTF-8) to the
// file STAND_IN_LOG names, then ends as the plan STAND_IN_PLAN says for this start (the first
// word for the first start, and so on; the last word goes on): segv (an access violation),
// abort, kill (ended by TerminateProcess, as Task Manager ends a program), slow-segv (the
// same after 2.2 s), hang, or exitN.
// It sets no error mode of its own: that a crash ends at once is the watchdog's doing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring environment(const wchar_t *name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string utf8(const std::wstring &text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The arguments as the command line holds them, after the program's name.
std::wstring arguments()
{
    const std::wstring line = ::GetCommandLineW();
    std::size_t at = line.empty() || line[0] != L'"' ? line.find_first_of(L" \t") : line.find(L'"', 1);
    if (at == std::wstring::npos)
        return {};
    at = line.find_first_not_of(L" \t", line[0] == L'"' ? at + 1 : at);
    return at == std::wstring::npos ? std::wstring() : line.substr(at);
}

// Appends this start's line and returns how many starts the log holds now.
int logStart(const std::wstring &log)
{
    FILE *file = _wfopen(log.c_str(), L"ab+");
    if (file == nullptr)
        std::exit(90);
    std::fprintf(file, "%lu %s\n", ::GetCurrentProcessId(), utf8(arguments()).c_str());
    std::fflush(file);
    std::fseek(file, 0, SEEK_SET);
    int lines = 0;
    for (int c; (c = std::fgetc(file)) != EOF;)
        lines += c == '\n';
    std::fclose(file);
    return lines;
}

void accessViolation()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

int wmain()
{
    const int start = logStart(environment(L"STAND_IN_LOG"));
    std::wistringstream words(environment(L"STAND_IN_PLAN"));
    std::vector<std::wstring> plan;
    for (std::wstring word; words >> word;)
        plan.push_back(word);
    if (plan.empty())
        return 91;
    const std::wstring step = plan[std::min<std::size_t>(start, plan.size()) - 1];
    if (step == L"segv")
        accessViolation();
    else if (step == L"abort")
        std::abort();
    else if (step == L"kill")
        ::TerminateProcess(::GetCurrentProcess(), 1);
    else if (step == L"slow-segv") {
        ::Sleep(2200);
        accessViolation();
    } else if (step == L"hang")
        ::Sleep(60000);
    else if (step.rfind(L"exit", 0) == 0)
        return std::stoi(step.substr(4));
    return 92;
}
