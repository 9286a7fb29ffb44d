#include "presentation/sounds.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "model/programstate.h"
#include "presentation/mp3player.h"
#include "windows/mainwindow.h"

#include <QCheckBox>

namespace raffle {

std::filesystem::path backgroundMusicPath(const ProgramState &state)
{
    static const std::filesystem::path name = pathFromGbk("sound/恭喜发财.mp3"_gbk);
    return state.programDirectory / name;
}

std::filesystem::path winJinglePath(const ProgramState &state)
{
    static const std::filesystem::path name = pathFromGbk("sound/中奖.mp3"_gbk);
    return state.programDirectory / name;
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
