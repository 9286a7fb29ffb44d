#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace raffle {

// Modal message boxes with one OK button. Tests answer them with FakeMessageBoxes.
class MessageBoxes {
public:
    enum class Icon { None, Information, Critical };

    virtual ~MessageBoxes();

    // Returns when the box is closed. `parent` may be nullptr: a box with no owner.
    virtual void show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon) = 0;
};

// An application-modal QMessageBox: every window of the program is disabled while it is
// shown. An empty title becomes "信息：".
class QtMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon) override;
};

// Records each box and runs `whileShown` in its place, so a test can act while the
// program waits for the box to close.
class FakeMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        std::string title, text;
        Icon icon;
        bool hadParent;
    };

    std::vector<Shown> shown;
    std::function<void()> whileShown;

    void show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon) override;
};

} // namespace raffle
