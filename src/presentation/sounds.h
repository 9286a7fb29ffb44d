#pragma once

#include <filesystem>
#include <vector>

namespace raffle {

class MainWindow;
class Mp3Player;
struct ProgramState;

// The background tune and the win jingle, "sound/恭喜发财.mp3" and "sound/中奖.mp3": in the
// data folder when the operator put them there, else the ones that came with the program
// (beside it, or in the installed sound folder), whatever the working directory is, so the
// jingle plays wherever the operator picked the pictures. Looked for at each call: a tune
// put in place while the program runs plays at the next start of the music.
std::filesystem::path backgroundMusicPath(const ProgramState &state);
std::filesystem::path winJinglePath(const ProgramState &state);

// Stops what plays, then plays the files: count omitted is one pass, 0 plays nothing,
// a negative count plays without end.
void playMp3(Mp3Player &player, int count, const std::vector<std::filesystem::path> &fileNames);
void playMp3(Mp3Player &player, const std::vector<std::filesystem::path> &fileNames);
void stopAllSound(Mp3Player &player);

// The music check box decides: ticked plays the tune without end, unticked stops all.
void applyMusicSetting(MainWindow &window, ProgramState &state, Mp3Player &player);

// One pass of the jingle; it stops the music.
void playWinJingle(ProgramState &state, Mp3Player &player);

} // namespace raffle
