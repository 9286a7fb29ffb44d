#pragma once

#include "ledger/ledger.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace raffle {

class AwardList;
class GlanceView;
class SmallPictureButton;

// The operator's console "中奖名单": a window of its own over the public screen, shown only
// when the operator opens it from the settings panel. It holds the keyboard while it is up
// (the program's keyboard keeper hands it over and back), and closes with its × or Escape.
// From the top: the title with the kiosk filter (a shared ledger only) and the ×, the event
// at a glance, the current event's awards newest first, and the button that voids the
// chosen one. The window computes nothing: the handlers in voiding.h fill and act on it.
class ConsoleWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 960;
    static constexpr int windowHeight = 680;

    ConsoleWindow(Ledger &ledger, std::filesystem::path dataDirectory);
    ~ConsoleWindow() override;

    // The reason the operator gives for a void (GBK), nullopt when cancelled: the reason
    // dialog over the console, unless a test puts its own answer here.
    std::function<std::optional<std::string>(QWidget *parent)> askReason;
    // The card column shows in members mode only: the mode applied when it was opened.
    bool membersMode = false;

    // The awards the list holds, and the row chosen in it (-1: none).
    AwardList &awards() { return *m_awards; }
    int chosenRow() const;
    void choose(int row);

    QLabel *title = nullptr;                   // 标题
    QComboBox *kioskFilter = nullptr;          // 机台筛选: 全部机台, then each kiosk of the event
    SmallPictureButton *closeButton = nullptr; // 关闭按钮
    GlanceView *glance = nullptr;              // 活动概况
    QTableView *table = nullptr;               // 中奖列表
    QPushButton *voidButton = nullptr;         // 撤销中奖按钮
    QLabel *countLabel = nullptr;              // 记录数

signals:
    // The list is to be read again for the kiosk chosen in the filter.
    void kioskChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AwardList *m_awards = nullptr;
};

// The dialog that asks why an award is voided: "未到场领取", "误操作" or "其他" with a text
// of the operator's. GBK, nullopt when cancelled.
std::optional<std::string> askVoidReason(QWidget *parent);

} // namespace raffle
