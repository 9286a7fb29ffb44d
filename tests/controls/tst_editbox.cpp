/*
 * Drives a raffle::EditBox through keystrokes, clipboard, input method and drag and drop, and
 * checks the text, caret, selection and signals that result. Limits are counted in GBK bytes, so
 * an ASCII character costs one and a Chinese character two. Every run starts with a new window in
 * which the box already has the focus, beside a plain line edit that serves to take the focus
 * away. Where signals are counted, the spy is attached after the set-up, so it records the action
 * under test and not the preparation.
 */
#include "controls/editbox.h"
#include "core/gbk.h"
#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using raffle::EditBox;
using raffle::testing::typeKeys;

namespace {

// Sends finished characters in a single commit, with no preedit stage before it. sendEvent is
// synchronous, so the caller can compare the box's text as soon as this returns.
void commitInputMethod(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

void drop(QWidget *widget, const QString &text)
{
    // Both events below point at this object without owning it, so it must outlive the two
    // synchronous sends.
    QMimeData data;
    data.setText(text);
    // Just inside the right edge, so the point hits the widget. The drop rows start from an empty
    // box, so the position does not decide where the text goes.
    const QPoint at(widget->width() - 2, widget->height() / 2);
    // A drop is normally preceded by a drag enter, in which the widget decides whether it wants
    // the data, so the same order is kept here.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Goes through the application's clipboard, so the text stays there after the call. The insertion
// happens at the caret or over the selection, which the caller sets up beforehand.
void paste(EditBox *box, const QString &text)
{
    QApplication::clipboard()->setText(text);
    box->paste();
}

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Both this and rareCjk lie above U+FFFF, so each is one character but two QChars (a surrogate
// pair). A filter that looked at single QChars would see two halves. extensionA is the contrasting
// case: one QChar that is still refused.
const QString emoji = QString::fromUcs4(U"\U0001F600");
const QString rareCjk = QString::fromUcs4(U"\U00020000");
const QString extensionA = QString(QChar(0x4DB6));

} // namespace

// Qt Test calls each private slot as a test, except init and cleanup, which it runs around every
// test and every data row. A slot ending in _data fills the table for the slot of the same name
// without that ending, and column names and types must match the QFETCH lines there.
class TestEditBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingIsHeldToTheByteLimit_data();
    void typingIsHeldToTheByteLimit();
    void pasteKeepsWhatFits_data();
    void pasteKeepsWhatFits();
    void unencodableCharactersAreRefused_data();
    void unencodableCharactersAreRefused();
    void refusedKeystrokeKeepsTheSelection_data();
    void refusedKeystrokeKeepsTheSelection();
    void programTextIsKeptAsWritten();
    void appendTextTypesAtTheEnd_data();
    void appendTextTypesAtTheEnd();
    void gbkTextIsExactBytes();
    void integerModeTakesOnlyDigitsAndMinus_data();
    void integerModeTakesOnlyDigitsAndMinus();
    void integerModeRewritesOnLeaving_data();
    void integerModeRewritesOnLeaving();
    void integerModeRewritesProgramTextOnlyOnLeaving();
    void focusGainedOncePerArrival();

private:
    // Owns the box and the other line edit: adding them to the window's layout makes them its
    // children. The two raw pointers below are therefore valid only between init and cleanup.
    std::unique_ptr<QWidget> m_window;
    EditBox *m_box = nullptr;
    QLineEdit *m_other = nullptr;
};

void TestEditBox::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_box = new EditBox;
    m_other = new QLineEdit;
    layout->addWidget(m_box);
    layout->addWidget(m_other);
    m_window->show();
    m_window->activateWindow();
    // Focus is only really given inside an active window, so activation is awaited before
    // setFocus. Without it the focus tests would have no arrivals or departures to observe.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_box->setFocus();
    QVERIFY(m_box->hasFocus());
}

void TestEditBox::cleanup()
{
    m_window.reset();
}

void TestEditBox::typingIsHeldToTheByteLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("ascii_stops_at_the_limit") << 12 << "abcdefghijklmn" << "abcdefghijkl";
    // clang-format on
    QTest::newRow("six_chinese_fill_twelve_bytes_seventh_refused") << 12 << u("一二三四五六七") << u("一二三四五六");
    // "a" and five Chinese characters make 1 + 5 * 2 = 11 bytes. The sixth would make 13 and is
    // refused, yet "b" still fits as the twelfth, so one refusal must not block later keys.
    QTest::newRow("one_byte_left_refuses_chinese_takes_ascii") << 12 << u("a一二三四五六b") << u("a一二三四五b");
    QTest::newRow("zero_means_no_limit") << 0 << QString(40, u'x') << QString(40, u'x');
}

void TestEditBox::typingIsHeldToTheByteLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    m_box->setMaxBytes(limit);

    typeKeys(m_box, typed);

    QCOMPARE(m_box->text(), expected);
    // The caret must sit after the last accepted character, which shows that refused keys did not
    // move it.
    QCOMPARE(m_box->cursorPosition(), expected.size());
}

void TestEditBox::pasteKeepsWhatFits_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // "ab" takes 2 of 5 bytes and the first Chinese character brings it to 4. The next would make
    // 6, so the odd byte stays unused rather than holding half a character.
    QTest::newRow("cut_at_a_character_boundary") << 5 << "ab" << 2 << 0 << u("一二三") << u("ab一") << 3;
    QTest::newRow("inserted_between_kept_text") << 6 << "ab" << 1 << 0 << u("一二三") << u("a一二b") << 3;
    // The 4 selected bytes are given back before the paste is measured, so two new characters fit
    // in a box that was already full.
    QTest::newRow("replacing_a_selection_frees_its_bytes") << 4 << u("一二") << 0 << 2 << u("三四五") << u("三四") << 2;
    QTest::newRow("unencodable_dropped_rest_kept") << 0 << "" << 0 << 0 << "a" + emoji + u("一") << u("a一") << 2;
    // The emoji is removed before lengths are counted: the first Chinese character then takes 2 of
    // 3 bytes and the second would need 4.
    QTest::newRow("dropped_before_cutting") << 3 << "" << 0 << 0 << emoji + u("一二") << u("一") << 1;
}

void TestEditBox::pasteKeepsWhatFits()
{
    QFETCH(int, limit);
    QFETCH(QString, before);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    m_box->setMaxBytes(limit);
    m_box->setText(before);
    if (selectionLength > 0)
        m_box->setSelection(selectionStart, selectionLength);
    else
        m_box->setCursorPosition(selectionStart);
    // Attached after setText, so the change made by the set-up is not among those compared below.
    QSignalSpy changes(m_box, &QLineEdit::textChanged);

    paste(m_box, pasted);

    QCOMPARE(m_box->text(), expected);
    QCOMPARE(m_box->cursorPosition(), caret);
    // Receivers of textChanged never see the text as it was before it was cut.
    for (const QList<QVariant> &change : changes)
        QCOMPARE(change.at(0).toString(), expected);
}

void TestEditBox::unencodableCharactersAreRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("expected");

    // The same three characters are sent by each of the four routes, because each reaches the box
    // through different events.
    for (const QString way : {"typed", "pasted", "input_method", "dropped"}) {
        const QByteArray prefix = way.toLatin1();
        QTest::newRow(prefix + "_emoji_refused") << way << emoji << "";
        QTest::newRow(prefix + "_rare_cjk_refused") << way << rareCjk << "";
        QTest::newRow(prefix + "_extension_a_refused") << way << extensionA << "";
    }
    QTest::newRow("input_method_keeps_the_rest") << "input_method" << u("测") + emoji + u("试") << u("测试");
    // clang-format off
    QTest::newRow("dropped_keeps_the_rest") << "dropped" << "1" + rareCjk + "2" << "12";
    // clang-format on
}

void TestEditBox::unencodableCharactersAreRefused()
{
    QFETCH(QString, way);
    QFETCH(QString, entered);
    QFETCH(QString, expected);
    QSignalSpy changes(m_box, &QLineEdit::textChanged);

    if (way == "typed")
        typeKeys(m_box, entered);
    else if (way == "pasted")
        paste(m_box, entered);
    else if (way == "input_method")
        commitInputMethod(m_box, entered);
    else
        drop(m_box, entered);

    QCOMPARE(m_box->text(), expected);
    // A fully refused entry must be silent. A partly kept one must arrive as a single change, not
    // as an insertion followed by a correction.
    QCOMPARE(changes.size(), expected.isEmpty() ? 0 : 1);
}

void TestEditBox::refusedKeystrokeKeepsTheSelection_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("unencodable") << emoji;
    QTest::newRow("no_room_for_chinese") << u("三");
}

void TestEditBox::refusedKeystrokeKeepsTheSelection()
{
    QFETCH(QString, typed);
    // The first character and "b" fill the 3 bytes exactly. Replacing the selected "b" with a
    // Chinese character would free one byte and need two, giving 4, so the key is refused and "b"
    // must stay selected.
    m_box->setMaxBytes(3);
    typeKeys(m_box, u("一b"));
    m_box->setSelection(1, 1);
    QSignalSpy changes(m_box, &QLineEdit::textChanged);

    typeKeys(m_box, typed);

    QCOMPARE(m_box->text(), u("一b"));
    QCOMPARE(m_box->selectedText(), "b");
    QCOMPARE(changes.size(), 0);
    // The undo history survives: the typing before is still one step to undo.
    QTest::keyClick(m_box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_box->text(), QString());
}

void TestEditBox::programTextIsKeptAsWritten()
{
    // The limit and the integer mode govern what the user enters, not what the program writes.
    m_box->setMaxBytes(4);
    m_box->setIntegerMode(true);
    const std::string name = "\xb2\xe2\xca\xd4\xb2\xe2\xca\xd4x"; // 测试测试x, 9 bytes

    m_box->setGbkText(name);

    QCOMPARE(m_box->gbkText(), name);
    // A digit is allowed in integer mode, so it is the limit that stops this key: the text already
    // holds 9 bytes against 4.
    typeKeys(m_box, "1");
    QCOMPARE(m_box->gbkText(), name);
}

void TestEditBox::appendTextTypesAtTheEnd_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fits_whole") << 0 << "ab" << u("一二") << u("ab一二");
    QTest::newRow("cut_at_a_character_boundary") << 5 << "ab" << u("一二") << u("ab一");
    // clang-format off
    QTest::newRow("full_box_takes_nothing") << 4 << "abcd" << "e" << "abcd";
    // The text is already 4 bytes against a limit of 2. Appending adds nothing, and it must not
    // shorten what is there either.
    QTest::newRow("overlong_program_text_stays") << 2 << "abcd" << "e" << "abcd";
    // clang-format on
}

void TestEditBox::appendTextTypesAtTheEnd()
{
    QFETCH(int, limit);
    QFETCH(QString, before);
    QFETCH(QString, appended);
    QFETCH(QString, expected);
    m_box->setMaxBytes(limit);
    m_box->setText(before);
    // Puts the caret at the front, so the text can only land at the end if appendText goes there
    // itself.
    m_box->setCursorPosition(0);

    m_box->appendText(raffle::gbk::encodeOrEmpty(appended));

    QCOMPARE(m_box->text(), expected);
    QCOMPARE(m_box->cursorPosition(), expected.size());
}

void TestEditBox::gbkTextIsExactBytes()
{
    // The expected literal below is split around "a" because a hex escape takes in every hex digit
    // that follows, and "a" is one.
    typeKeys(m_box, u("测a试"));
    // clang-format off
    QCOMPARE(m_box->gbkText(), std::string("\xb2\xe2" "a" "\xca\xd4"));
    // clang-format on
}

void TestEditBox::integerModeTakesOnlyDigitsAndMinus_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("typed_letters_do_nothing") << "typed" << "1a2-b3" << "12-3";
    // clang-format on
    QTest::newRow("typed_chinese_does_nothing") << "typed" << u("４一5") << "5";
    // clang-format off
    QTest::newRow("pasted_keeps_digits_and_minus") << "pasted" << "x-45 y" << "-45";
    // clang-format on
}

void TestEditBox::integerModeTakesOnlyDigitsAndMinus()
{
    QFETCH(QString, way);
    QFETCH(QString, entered);
    QFETCH(QString, expected);
    m_box->setIntegerMode(true);

    if (way == "typed")
        typeKeys(m_box, entered);
    else
        paste(m_box, entered);

    QCOMPARE(m_box->text(), expected);
    // Editing keys still work.
    QTest::keyClick(m_box, Qt::Key_Backspace);
    // For "12-3" this leaves "12-": the filter on characters must not swallow keys that carry no
    // text to insert.
    QCOMPARE(m_box->text(), expected.chopped(1));
}

void TestEditBox::integerModeRewritesOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("letter_never_arrives") << "a" << "";
    QTest::newRow("zero_leaves_the_box_empty") << "0" << "";
    QTest::newRow("minus_alone_reads_zero") << "-" << "";
    QTest::newRow("minus_zero_reads_zero") << "-0" << "";
    QTest::newRow("negative_kept") << "-3" << "-3";
    QTest::newRow("leading_zeros_dropped") << "007" << "7";
    // The minus is accepted while typing, wherever it stands. Only on leaving is the text read as
    // a number, and reading ends where the number does.
    QTest::newRow("reading_stops_at_a_second_minus") << "12-3" << "12";
    QTest::newRow("above_range_clamps_to_max") << "99999999999" << "2147483647";
    // One above the largest 32-bit signed value, so the result must stop at the maximum instead of
    // wrapping round to a negative number.
    QTest::newRow("just_above_range_clamps") << "2147483648" << "2147483647";
    QTest::newRow("below_range_clamps_to_min") << "-99999999999" << "-2147483648";
    QTest::newRow("range_ends_kept") << "-2147483648" << "-2147483648";
    // clang-format on
}

void TestEditBox::integerModeRewritesOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    m_box->setIntegerMode(true);
    typeKeys(m_box, typed);

    // Moving the focus is what triggers the rewrite. It takes effect within this call, so the text
    // can be compared at once.
    m_other->setFocus();

    QVERIFY(!m_box->hasFocus());
    QCOMPARE(m_box->text(), expected);
}

void TestEditBox::integerModeRewritesProgramTextOnlyOnLeaving()
{
    // init left the focus on the box, so it is moved away first. The text is then written while
    // the box is unfocused and must stay raw until a full visit, when "0012abc" reads as 12.
    m_other->setFocus();
    m_box->setIntegerMode(true);
    m_box->setGbkText("0012abc");
    QCOMPARE(m_box->gbkText(), std::string("0012abc"));

    m_box->setFocus();
    m_other->setFocus();

    QCOMPARE(m_box->gbkText(), std::string("12"));
}

void TestEditBox::focusGainedOncePerArrival()
{
    m_other->setFocus();
    QSignalSpy gained(m_box, &EditBox::focusGained);

    m_box->setFocus();
    // The box already has the focus here, so this second call must not count as another arrival.
    m_box->setFocus();
    QCOMPARE(gained.size(), 1);

    m_other->setFocus();
    QCOMPARE(gained.size(), 1);
    m_box->setFocus();
    QCOMPARE(gained.size(), 2);

    // Closing a context menu hands the focus back; the box never really lost it.
    QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(m_box, &back);
    QCOMPARE(gained.size(), 2);
}

// Supplies main(), so these tests form a program of their own. The moc output is included after it
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestEditBox)
#include "tst_editbox.moc"
