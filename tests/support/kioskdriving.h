#pragma once

// Driving a whole program in virtual time as an operator and a participant would: a start
// in a folder of its own, double-clicks on the hidden spots, a card typed on the keypad and
// a spin run to its end.

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/statepicturebutton.h"
#include "support/testprogram.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>

namespace raffle::testing {

inline constexpr QPoint onSettingsSpot{993 + 12, 29 + 12};
inline constexpr QPoint onReleaseSpot{768 + 44, 568 + 44};
inline constexpr QPoint onStartButton{597, 483};
inline constexpr QPoint onBackground{700, 650};

// A program started as if its executable lay in `folder`, its window active and its
// random generator seeded.
inline std::unique_ptr<TestProgram> startIn(const QTemporaryDir &folder, std::uint64_t seed)
{
    auto test = std::make_unique<TestProgram>();
    if (!test->program.start(folder.filePath(QStringLiteral("raffle"))))
        return nullptr;
    test->window().activateWindow();
    if (!QTest::qWaitForWindowActive(&test->window()) || !test->waitForPanels())
        return nullptr;
    test->random.seed(seed);
    return test;
}

inline void doubleClickAt(MainWindow &window, QPoint at)
{
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

inline void clickThroughWindow(MainWindow &window, QWidget *target)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&window, target->rect().center()));
}

// The card's digits on the keypad, then the confirm button.
inline void typeCard(MainWindow &window, const QString &card)
{
    clickThroughWindow(window, window.cardBox);
    for (QChar digit : card)
        clickThroughWindow(window, window.digitKeys[digit.digitValue()]);
    clickThroughWindow(window, window.cardConfirmButton);
}

// The mouse rests on the start button and clicks; the spin and its landing run to the end.
// `whileSpinning` runs once the wheel turns.
template <typename WhileSpinning = void (*)()>
bool spinOnce(
    TestProgram &test, WhileSpinning whileSpinning = [] {})
{
    using namespace std::chrono_literals;
    MainWindow &window = test.window();
    // The start button takes the focus only in the active window; with two programs in the
    // process the other one may be active.
    if (!window.isActiveWindow()) {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
    }
    QTest::mouseMove(window.windowHandle(), onBackground);
    QTest::mouseMove(window.windowHandle(), onStartButton);
    test.clock.advance(300ms);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onStartButton);
    if (!window.wheelBox->anythingRotates())
        return false;
    whileSpinning();
    for (int second = 0; second < 120 && window.wheelBox->anythingRotates(); ++second)
        test.clock.advance(1000ms);
    test.clock.advance(3000ms);
    return !window.wheelBox->anythingRotates();
}

} // namespace raffle::testing
