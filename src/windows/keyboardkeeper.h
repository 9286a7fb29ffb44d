#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace raffle {

// Hands the keyboard to every window the program shows and back when it goes.
//
// A kiosk runs without a window manager, and then nothing else moves the keyboard: a
// window that appears never gets it (an Escape meant for the announcement closes the
// main window behind it), and when a message box closes X gives the keyboard to the root
// window, so the start button can no longer gain the focus and the power bar stays dead.
// The keeper watches the application's top-level windows: a window that is shown takes
// the keyboard; when it is hidden, the keyboard goes to the latest window still shown
// above the home window, or to the home window itself.
class KeyboardKeeper final : public QObject {
    Q_OBJECT
public:
    // Watches every window of the application from now on; `home` is the main window.
    explicit KeyboardKeeper(QWidget &home);
    ~KeyboardKeeper() override;

    // Gives the keyboard to the window, whatever Qt believes about which window is
    // active: Qt counts the main window active while one of its own message boxes holds
    // the keyboard, and would then skip the request after that box closed.
    static void giveKeyboardTo(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shown(QWidget &window);
    void hidden(QWidget &window);

    QPointer<QWidget> m_home;
    std::vector<QPointer<QWidget>> m_above; // shown over the home window, oldest first
};

} // namespace raffle
