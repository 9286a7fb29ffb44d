#pragma once

#include "participation/filetext.h"
#include "shell/programstate.h"

#include <filesystem>
#include <string>
#include <system_error>

// The member file and the daily participation file, both in the program directory and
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
std::string readMemberText(ProgramState &state, OpenFiles &files);
// The file becomes exactly `text`, or stays as it was; memberList follows `text` either
// way. Ends with closeAllFiles.
void saveMemberText(ProgramState &state, OpenFiles &files, const std::string &text);
// Exact bytes against each element of memberList; no trimming, no case folding.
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
