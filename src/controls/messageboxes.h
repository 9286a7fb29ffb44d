#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace raffle {

// Modal message boxes: a message with one OK button, or a question answered yes or no.
// Tests answer them with FakeMessageBoxes.
class MessageBoxes {
public:
    enum class Icon { None, Information, Critical };

    virtual ~MessageBoxes();

    // Returns when the box is closed. `parent` may be nullptr: a box with no owner.
    virtual void show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon) = 0;
    // True for yes. No is the default answer, and Escape answers no.
    virtual bool ask(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText) = 0;
};

// An application-modal QMessageBox: every window of the program is disabled while it is
// shown. An empty title becomes "信息：".
class QtMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon) override;
    bool ask(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText) override;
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
    // Each question is recorded in `shown` (with no icon) and answered with this.
    bool answer = false;

    void show(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText, Icon icon) override;
    bool ask(QWidget *parent, const std::string &gbkTitle, const std::string &gbkText) override;
};

} // namespace raffle
