#include "model/memberfiles.h"

#include "core/filepath.h"
#include "core/gbk.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace raffle {

namespace {

const std::string lineEnd = "\r\n";

// The whole file, read through a handle that is closed again when the read ends; the empty
// text when it cannot be read. Opened for reading only: a file the program may read but
// not write is read all the same.
std::string readWholeFile(OpenFiles &files, const std::filesystem::path &path)
{
    const int handle = openFile(files, path, FileMode::Read);
    std::string bytes = readBytes(files, handle);
    closeFile(files, handle);
    return bytes;
}

// A missing file is created empty where the folder allows; an existing one is not touched.
void createIfMissing(OpenFiles &files, const std::filesystem::path &path)
{
    std::error_code error;
    if (std::filesystem::exists(path, error) || error)
        return;
    closeFile(files, openFile(files, path, FileMode::Append));
}

} // namespace

std::filesystem::path memberFilePath(const ProgramState &state)
{
    static const std::filesystem::path name = pathFromGbk("会员资料.txt"_gbk);
    return state.dataDirectory / name;
}

std::filesystem::path dailyFilePath(const ProgramState &state)
{
    static const std::filesystem::path name = pathFromGbk("当天会员.txt"_gbk);
    return state.dataDirectory / name;
}

namespace {

// Every byte is read, NUL and 0x1A included: a member after such a byte is still a member,
// and a save must not drop it.
std::string readMemberBytes(ProgramState &state, OpenFiles &files)
{
    const std::filesystem::path path = memberFilePath(state);
    createIfMissing(files, path);
    return readWholeFile(files, path);
}

// memberList becomes the list of `text`: kept when it is that list already, taken from the
// prepared list when that one is, else indexed now.
void takeMemberText(ProgramState &state, std::string text)
{
    if (state.memberList.holds(text))
        return;
    if (state.preparedMemberList.holds(text)) {
        state.memberList = std::exchange(state.preparedMemberList, MemberList());
        return;
    }
    state.memberList.assign(std::move(text));
}

} // namespace

void loadMemberList(ProgramState &state, OpenFiles &files)
{
    std::string bytes = readMemberBytes(state, files);
    if (std::optional<std::string> text = gbk::fromMarkedUnicode(bytes))
        takeMemberText(state, std::move(*text));
    else
        takeMemberText(state, std::move(bytes));
}

void prepareMemberList(ProgramState &state, std::string text)
{
    if (!state.memberList.holds(text))
        state.preparedMemberList.assign(std::move(text));
}

MemberFileText readMemberText(ProgramState &state, OpenFiles &files)
{
    // A file with a byte-order mark is read as the Unicode it says it is, not taken for GBK
    // bytes.
    MemberFileText member;
    member.bytes = readMemberBytes(state, files);
    member.text = gbk::fromMarkedUnicode(member.bytes).value_or(member.bytes);
    return member;
}

std::string memberBackupName(const QDateTime &now)
{
    return "会员资料.txt."_gbk + now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString() + ".bak";
}

MemberSave saveMemberText(ProgramState &state, OpenFiles &files, const std::string &text, const QDateTime &now)
{
    takeMemberText(state, text);
    closeAllFiles(files);

    // Bytes the member box could not show (after a NUL, not valid GBK, a Unicode file) were
    // never seen by the operator, so an apply must not drop them: they are kept in a backup
    // before the file is replaced.
    MemberSave result;
    const std::filesystem::path path = memberFilePath(state);
    const int handle = openFile(files, path, FileMode::Read);
    const std::error_code readError = handle ? std::error_code() : files.lastError();
    const std::string current = readBytes(files, handle);
    closeFile(files, handle);
    if (readError && readError != std::errc::no_such_file_or_directory) {
        // Neither kept nor replaced: bytes that cannot be read cannot be kept.
        result.error = readError;
        return result;
    }
    const std::optional<ProgramState::MemberFileSeen> &seen = state.memberFileSeen;
    if (seen && !current.empty() && (!seen->shownWhole || seen->bytes != current)) {
        std::string backupName = memberBackupName(now);
        if (const std::error_code error = createFile(state.dataDirectory / pathFromGbk(backupName), current)) {
            result.error = error;
            return result;
        }
        result.backupName = std::move(backupName);
        state.memberFileSeen = ProgramState::MemberFileSeen{current, true};
    }

    // A failed or interrupted write must not destroy the member list: replaceFile writes a
    // new file that takes the old one's place only once written whole.
    result.error = replaceFile(path, text);
    if (!result.error)
        state.memberFileSeen = ProgramState::MemberFileSeen{text, true};
    return result;
}

bool isMember(const ProgramState &state, const std::string &card)
{
    return state.memberList.contains(card);
}

void readTodayRecord(ProgramState &state, OpenFiles &files)
{
    // Every byte is kept: a record after a NUL or 0x1A byte still keeps its card from
    // playing again.
    const std::filesystem::path path = dailyFilePath(state);
    createIfMissing(files, path);
    state.todayRecord = readWholeFile(files, path);
}

bool hasTakenPartToday(const ProgramState &state, const std::string &card)
{
    // A card matches a whole record, the bytes before a record end (or after the last one),
    // so that 12 is not refused because 123 has taken part. Records end at CR LF, and also
    // at a bare LF or a bare CR, as another program may write them. Line ends are looked for
    // byte by byte: neither byte can be the second half of a GBK character, and a stray
    // lead byte written by another program must not swallow a record's end.
    if (card.empty())
        return false;
    const std::string_view record(state.todayRecord);
    std::size_t start = 0;
    while (start < record.size()) {
        std::size_t end = record.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = record.size();
        if (record.substr(start, end - start) == card)
            return true;
        start = end + (record.substr(end, 2) == lineEnd ? 2 : 1);
    }
    return false;
}

std::error_code recordParticipation(ProgramState &state, OpenFiles &files, const std::string &card)
{
    // The new record is appended and nothing written earlier is touched, so records another
    // program added since the read stay, and so do bytes behind a NUL or 0x1A. When the
    // file does not end with a line end (edited elsewhere) the record starts on its own
    // line; after a bare CR too, so that a reader of CR LF alone still finds it.
    std::string addition;
    const std::string_view before(state.todayRecord);
    if (!before.empty() && !before.ends_with('\n'))
        addition = lineEnd;
    addition += card;
    addition += lineEnd;
    const int handle = openFile(files, dailyFilePath(state), FileMode::Append);
    const std::error_code error = handle ? writeText(files, handle, addition) : files.lastError();
    closeFile(files, handle);
    if (!error)
        state.todayRecord += addition;
    return error;
}

void clearTodayRecord(ProgramState &state)
{
    deleteFile(dailyFilePath(state));
}

} // namespace raffle
