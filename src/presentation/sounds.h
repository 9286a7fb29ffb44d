#pragma once

#include <filesystem>
#include <vector>

namespace raffle {

class MainWindow;
class Mp3Player;
struct ProgramState;

// The background tune and the win jingle, both under the program's folder whatever the
// working directory is, so the jingle plays wherever the operator picked the pictures.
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
