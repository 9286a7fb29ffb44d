#pragma once

#include "model/filetext.h"
#include "model/programstate.h"

#include <QDateTime>

#include <filesystem>
#include <string>
#include <system_error>

// The member file and the daily participation file, both in the data folder and
// both plain GBK bytes exactly as typed. A file that cannot be opened reads as the empty
// text; a record that cannot be written is reported. A file is opened for reading to be
// read and for appending to be appended to, and closed again before the call returns.
namespace raffle {

std::filesystem::path memberFilePath(const ProgramState &state);
std::filesystem::path dailyFilePath(const ProgramState &state);

// Member file: one card per line, lines separated by CR LF. The readers take every byte,
// NUL and 0x1A included; a file that begins with a UTF-8 or UTF-16 byte-order mark is read
// as that Unicode text, in GBK. They create a missing file empty where the folder allows.
void loadMemberList(ProgramState &state, OpenFiles &files);
// The member file as read: its bytes, and the text they hold in GBK.
struct MemberFileText {
    std::string bytes;
    std::string text;
};
MemberFileText readMemberText(ProgramState &state, OpenFiles &files);
// Indexes the member text `text` into preparedMemberList, for a load or a save that finds
// the same text (see ProgramState::preparedMemberList).
void prepareMemberList(ProgramState &state, std::string text);

// The name, in GBK, of the backup a save made at the local time `now` keeps the member
// file's old bytes in: 会员资料.txt.YYYYMMDD-HHMMSS.bak, beside the member file.
std::string memberBackupName(const QDateTime &now);

// What a save did: why the file stayed as it was (nothing when it was replaced), and the
// name of the backup that keeps the file's old bytes, when one was made.
struct MemberSave {
    std::error_code error;
    std::string backupName;
};
// The file becomes exactly `text`, or stays as it was; memberList follows `text` either
// way. Bytes the settings panel's opening did not show whole in the member box (see
// ProgramState::memberFileSeen), or written after the opening, are first kept in the
// backup named for the local time `now`; when they cannot be kept the file stays as it
// was. Ends with closeAllFiles.
MemberSave saveMemberText(ProgramState &state, OpenFiles &files, const std::string &text, const QDateTime &now);
// Exact bytes against each element of memberList; no trimming, no case folding. Looked
// up in the list's index, whatever the list's length.
bool isMember(const ProgramState &state, const std::string &card);

// Daily file: one record per accepted card, each the card followed by CR LF; records
// another program ended with a bare LF or CR count as well. The reader creates a missing
// file empty where the folder allows.
void readTodayRecord(ProgramState &state, OpenFiles &files);
bool hasTakenPartToday(const ProgramState &state, const std::string &card);
// Appends the card's record whole, or nothing: the error says why it was not written.
std::error_code recordParticipation(ProgramState &state, OpenFiles &files, const std::string &card);
void clearTodayRecord(ProgramState &state);

} // namespace raffle
