#include "presentation/sounds.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "model/programstate.h"
#include "presentation/mp3player.h"
#include "windows/mainwindow.h"

#include <QCheckBox>

#include <array>
#include <system_error>

namespace raffle {

namespace {

// The sound file `name` from the first folder that holds it: the data folder's "sound",
// where the operator puts the venue's own tunes; the program folder's "sound", which a
// portable copy carries; the sound folder an installed program finds relative to its own
// (RAFFLE_INSTALLED_SOUND_FOLDER). When none holds it, the data folder's file, whose
// absence means silence.
std::filesystem::path findSound(const ProgramState &state, const std::filesystem::path &name)
{
    static const std::filesystem::path installedFolder(RAFFLE_INSTALLED_SOUND_FOLDER);
    const std::array<std::filesystem::path, 3> candidates{
        state.dataDirectory / "sound" / name, state.programDirectory / "sound" / name,
        (state.programDirectory / installedFolder / name).lexically_normal()};
    for (const std::filesystem::path &candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return candidates.front();
}

} // namespace

std::filesystem::path backgroundMusicPath(const ProgramState &state)
{
    static const std::filesystem::path name = pathFromGbk("恭喜发财.mp3"_gbk);
    return findSound(state, name);
}

std::filesystem::path winJinglePath(const ProgramState &state)
{
    static const std::filesystem::path name = pathFromGbk("中奖.mp3"_gbk);
    return findSound(state, name);
}

void playMp3(Mp3Player &player, int count, const std::vector<std::filesystem::path> &fileNames)
{
    player.play(count, fileNames);
}

void playMp3(Mp3Player &player, const std::vector<std::filesystem::path> &fileNames)
{
    playMp3(player, 1, fileNames);
}

void stopAllSound(Mp3Player &player)
{
    player.stop();
}

void applyMusicSetting(MainWindow &window, ProgramState &state, Mp3Player &player)
{
    if (window.musicCheckBox->isChecked())
        playMp3(player, -1, {backgroundMusicPath(state)});
    else
        stopAllSound(player);
}

void playWinJingle(ProgramState &state, Mp3Player &player)
{
    playMp3(player, {winJinglePath(state)});
}

} // namespace raffle
