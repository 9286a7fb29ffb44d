#pragma once

// Typing into a widget the way the keyboard delivers text.

#include <QString>
#include <QTest>
#include <QWidget>

namespace raffle::testing {

// Each character as its own key press (a surrogate pair as one), CJK included:
// QTest::keyClicks cannot carry it.
inline void typeKeys(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, width), Qt::NoModifier);
        i += width;
    }
}

} // namespace raffle::testing
