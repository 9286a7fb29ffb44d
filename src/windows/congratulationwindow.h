#pragma once

#include <QPixmap>
#include <QWidget>

namespace raffle {

class TransparentLabel;

// The small window that announces a prize: 450 x 281, frameless, cut to a rounded
// rectangle, the congratulation picture tiled as its background, one message label.
// Each announcement loads a fresh one. It takes the keyboard while it is up (the
// program's keyboard keeper hands it over), so Escape closes it early and never reaches
// the main window behind it.
class CongratulationWindow : public QWidget {
    Q_OBJECT
public:
    // Creates and shows it non-modal, without an owner, centred on the primary screen
    // by integer division. The window deletes itself when closed.
    static CongratulationWindow *load();

    // Closes and deletes it; safe to call through a QPointer that Escape already cleared.
    void destroy();

    TransparentLabel *messageLabel = nullptr; // 透明标签1

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    CongratulationWindow();
    QPixmap m_background;
};

} // namespace raffle
