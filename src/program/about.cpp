/*
 * Passes a fixed title and notice to the caller's message boxes, so no dialog is built here.
 */
#include "program/about.h"

#include "controls/messageboxes.h"
#include "core/gbk.h"

namespace raffle {

void showAbout(QWidget &window, MessageBoxes &messages)
{
    messages.show(&window, "关于 幸运大转盘"_gbk,
                  "幸运大转盘抽奖系统\r\n\r\n岚溪软件 出品\r\nwww.lanxi.example\r\n\r\n本程序仅供活动现场使用."_gbk,
                  MessageBoxes::Icon::Information);
}

} // namespace raffle
