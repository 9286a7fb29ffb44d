#include "controls/filedialog.h"
#include "controls/messageboxes.h"
#include "controls/qttranslations.h"
#include "core/filepath.h"
#include "core/gbk.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

using raffle::FakeMessageBoxes;
using raffle::MessageBoxes;
using raffle::QtFileDialog;
using raffle::QtMessageBoxes;

namespace {

// Calls `answer` with the modal dialog of type T as soon as one is shown. The timer lives
// as long as the returned object, so a dialog that never opens leaves nothing behind.
template <typename T> std::unique_ptr<QTimer> answerModal(std::function<void(T *)> answer)
{
    auto timer = std::make_unique<QTimer>();
    // Polls, because the dialog does not exist yet when the timer is armed. The blocking call runs
    // an event loop, and that loop fires the timer.
    timer->setInterval(5);
    QTimer *raw = timer.get();
    // The timer is also the context object, so the connection ends with it. The handler is copied
    // into the lambda, but what it captures by reference stays with the caller and must outlive
    // the returned timer.
    QObject::connect(raw, &QTimer::timeout, raw, [raw, answer] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // A modal widget of another type casts to null and is left alone; polling goes on.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the handler runs, since the handler may process events itself and would
        // otherwise be entered a second time.
        raw->stop();
        answer(dialog);
    });
    timer->start();
    return timer;
}

} // namespace

Q_DECLARE_METATYPE(MessageBoxes::Icon)
Q_DECLARE_METATYPE(QMessageBox::Icon)

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each row, also when the row fails, so a changed
    // working directory does not reach the next one.
    void init();
    void cleanup();

    void qtFilters_data();
    void qtFilters();
    void fileDialogOpens_data();
    void fileDialogOpens();
    void saveDialogAsksAboutTheFileItWrites_data();
    void saveDialogAsksAboutTheFileItWrites();

    void messageBoxIsApplicationModal_data();
    void messageBoxIsApplicationModal();
    void fakeMessageBoxesRecordAndLetTestsAct();
    // Last: it installs Qt's Chinese texts for the rest of the run.
    void qtsOwnTextsReadInChinese();

private:
    QString m_startingDirectory;
};

void TestDialogs::init()
{
    m_startingDirectory = QDir::currentPath();
}

void TestDialogs::cleanup()
{
    QDir::setCurrent(m_startingDirectory);
}

// The input is a chain of description and pattern pairs separated by '|'. Each pair becomes one Qt
// filter, with the patterns in brackets and ';' turned into a space.
void TestDialogs::qtFilters_data()
{
    QTest::addColumn<std::string>("pipeFilter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("picture filter") << QtFileDialog::pictureFilter()
                                    << QStringList{QStringLiteral("jpg文件（*.jpg） (*.jpg)"),
                                                   QStringLiteral("所有文件(*.*) (*.*)")};
    QTest::newRow("several patterns in one filter")
        << std::string("Pictures|*.jpg;*.bmp") << QStringList{QStringLiteral("Pictures (*.jpg *.bmp)")};
    // The extra separators at the end must not produce an empty filter.
    QTest::newRow("trailing separators") << std::string("Text|*.txt||") << QStringList{QStringLiteral("Text (*.txt)")};
    QTest::newRow("unpaired description dropped")
        << std::string("Text|*.txt|Orphan") << QStringList{QStringLiteral("Text (*.txt)")};
    // 亅 is 0x81 0x7C in GBK: its second byte is the code of '|'.
    QTest::newRow("GBK trail byte 0x7C is no separator")
        << "亅文件|*.txt"_gbk << QStringList{QStringLiteral("亅文件 (*.txt)")};
    QTest::newRow("empty") << std::string() << QStringList{};
}

void TestDialogs::qtFilters()
{
    QFETCH(std::string, pipeFilter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtFileDialog::qtFilters(pipeFilter), expected);
}

// The accept column is what the test does to the dialog; confirmed is what open() must return.
void TestDialogs::fileDialogOpens_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("accepted") << QStringLiteral("photos") << true << true;
    QTest::newRow("accepted in a Chinese folder") << QStringLiteral("照片") << true << true;
    // The emoji has no GBK code, so the chosen path has to survive in some other way than plain
    // GBK text.
    QTest::newRow("accepted in a folder GBK cannot spell") << QStringLiteral("照片😀") << true << true;
    QTest::newRow("cancelled") << QStringLiteral("photos") << false << false;
}

void TestDialogs::fileDialogOpens()
{
    QFETCH(QString, folder);
    QFETCH(bool, accept);
    QFETCH(bool, confirmed);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QDir root(temp.path());
    QVERIFY(root.mkpath(QStringLiteral("start")));
    QVERIFY(root.mkpath(folder));
    const QString chosen = root.filePath(folder + QStringLiteral("/picture.jpg"));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString start = root.filePath(QStringLiteral("start"));
    QVERIFY(QDir::setCurrent(start));

    QtFileDialog dialog;
    QCOMPARE(dialog.filter(), QtFileDialog::pictureFilter());
    dialog.setFileName("earlier.jpg");

    struct Seen {
        bool answered = false;
        QFileDialog::AcceptMode acceptMode{};
        QFileDialog::FileMode fileMode{};
        bool ownDialog = false;
        QString directory, nameFilter, typedName;
        bool closedByAnswer = false;
    } seen;
    const auto answer = answerModal<QFileDialog>([&](QFileDialog *shown) {
        seen.answered = true;
        seen.acceptMode = shown->acceptMode();
        seen.fileMode = shown->fileMode();
        seen.ownDialog = shown->testOption(QFileDialog::DontUseNativeDialog);
        seen.directory = shown->directory().absolutePath();
        seen.nameFilter = shown->selectedNameFilter();
        seen.typedName = shown->selectedFiles().value(0);
        if (accept) {
            // The whole path typed into the name box, as the operator would: selectFile()
            // leaves the box as it is once the box has the keyboard, which the dialog gives
            // it when it becomes active, and accept() then finds no file and stays open.
            if (auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(chosen);
            else
                shown->selectFile(chosen);
            // QFileDialog::accept is protected; through QDialog it still runs its checks.
            static_cast<QDialog *>(shown)->accept();
        }
        // A dialog that refused the answer must not hang the run.
        seen.closedByAnswer = !shown->isVisible();
        if (!seen.closedByAnswer)
            shown->reject();
    });
    const bool result = dialog.open(nullptr);

    QVERIFY(seen.answered);
    QVERIFY2(!accept || seen.closedByAnswer, "the dialog did not take the chosen file");
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
    QVERIFY(seen.ownDialog);
    QCOMPARE(seen.directory, QDir(start).absolutePath());
    // Each entry shows its description alone, which names its patterns already.
    QCOMPARE(seen.nameFilter, QStringLiteral("jpg文件（*.jpg）"));
    // No initial file name.
    QVERIFY2(seen.typedName.isEmpty(), qPrintable(seen.typedName));

    QCOMPARE(result, confirmed);
    if (confirmed)
        QCOMPARE(raffle::qtPath(dialog.fileName()), QFileInfo(chosen).absoluteFilePath());
    else
        QCOMPARE(raffle::qtPath(dialog.fileName()), QStringLiteral("earlier.jpg"));
    // The working directory stays where it was, so nothing found through it moves.
    QCOMPARE(QDir::currentPath(), QDir(start).absolutePath());

    // The next time the dialog opens where the operator last chose a picture.
    QString reopenedIn;
    const auto close = answerModal<QFileDialog>([&](QFileDialog *shown) {
        reopenedIn = shown->directory().absolutePath();
        shown->reject();
    });
    QVERIFY(!dialog.open(nullptr));
    QCOMPARE(reopenedIn, confirmed ? QFileInfo(chosen).absolutePath() : QDir(start).absolutePath());
    QCOMPARE(QDir::currentPath(), QDir(start).absolutePath());
}

// The export's dialog asks before it replaces a file, and about the file that will be
// written: a name typed without an ending gets the chosen filter's, and the question names
// that file, not the one typed.
void TestDialogs::saveDialogAsksAboutTheFileItWrites_data()
{
    QTest::addColumn<QString>("existing"); // a file in the folder before the dialog opens
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("csv");        // typed under the CSV filter, else the workbook's
    QTest::addColumn<bool>("replace");    // the answer to a question
    QTest::addColumn<QString>("asked");   // the file the question names; empty: none asked
    QTest::addColumn<QString>("written"); // the file chosen; empty: none

    // clang-format off
    QTest::newRow("a name without its ending, beside a file of that name")
        << "raffle.db" << "raffle.db" << false << false << QString() << "raffle.db.xlsx";
    QTest::newRow("the ending added names a file the operator replaces")
        << "raffle.db.xlsx" << "raffle.db" << false << true << "raffle.db.xlsx" << "raffle.db.xlsx";
    QTest::newRow("the ending added names a file the operator keeps")
        << "raffle.db.xlsx" << "raffle.db" << false << false << "raffle.db.xlsx" << QString();
    QTest::newRow("a CSV name without its ending") << "w.csv" << "w" << true << true << "w.csv" << "w.csv";
    QTest::newRow("a name with its ending") << "w.xlsx" << "w.xlsx" << false << true << "w.xlsx" << "w.xlsx";
    // clang-format on
}

void TestDialogs::saveDialogAsksAboutTheFileItWrites()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(bool, csv);
    QFETCH(bool, replace);
    QFETCH(QString, asked);
    QFETCH(QString, written);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QFile file(temp.filePath(existing));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString question;
    const auto answerQuestion = answerModal<QMessageBox>([&](QMessageBox *box) {
        question = box->text();
        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    bool answered = false;
    const auto answerDialog = answerModal<QFileDialog>([&](QFileDialog *shown) {
        answered = true;
        if (csv)
            shown->selectNameFilter(shown->nameFilters().value(1));
        auto *name = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        static_cast<QDialog *>(shown)->accept();
        // A file kept leaves the dialog open; the operator then cancels it.
        if (shown->isVisible())
            shown->reject();
    });
    const std::optional<std::filesystem::path> chosen =
        raffle::QtSaveDialog().ask(nullptr, raffle::pathFromQt(temp.filePath(QStringLiteral("中奖名单.xlsx"))));

    QVERIFY(answered);
    QCOMPARE(question.section(QLatin1Char(' '), 0, 0), asked);
    QCOMPARE(chosen ? raffle::qtPath(*chosen) : QString(), written.isEmpty() ? QString() : temp.filePath(written));
}

void TestDialogs::messageBoxIsApplicationModal_data()
{
    QTest::addColumn<std::string>("title");
    QTest::addColumn<MessageBoxes::Icon>("icon");
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QMessageBox::Icon>("shownIcon");

    QTest::newRow("titled, information, owned")
        << "提示"_gbk << MessageBoxes::Icon::Information << true << QStringLiteral("提示") << QMessageBox::Information;
    QTest::newRow("empty title becomes 信息：, no owner")
        << std::string() << MessageBoxes::Icon::None << false << QStringLiteral("信息：") << QMessageBox::NoIcon;
    QTest::newRow("critical") << "错误"_gbk << MessageBoxes::Icon::Critical << false << QStringLiteral("错误")
                              << QMessageBox::Critical;
}

void TestDialogs::messageBoxIsApplicationModal()
{
    QFETCH(std::string, title);
    QFETCH(MessageBoxes::Icon, icon);
    QFETCH(bool, withParent);
    QFETCH(QString, shownTitle);
    QFETCH(QMessageBox::Icon, shownIcon);

    QWidget owner;
    owner.resize(100, 60);
    QWidget other;
    other.resize(100, 60);
    QPushButton button(QStringLiteral("x"), &other);
    // Fills the whole 100x60 window, so the clicks at (50, 30) are sure to hit the button unless
    // the window is blocked.
    button.setGeometry(0, 0, 100, 60);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    owner.show();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    struct Seen {
        bool answered = false;
        Qt::WindowModality modality{};
        QString title, text;
        QMessageBox::Icon icon{};
        QList<QAbstractButton *> buttons;
        QMessageBox::StandardButton okButton{};
        QWidget *parent = nullptr;
        // Starts at -1, so that a 0 can only come from the handler having counted.
        int clicksWhileShown = -1;
    } seen;
    const auto answer = answerModal<QMessageBox>([&](QMessageBox *box) {
        seen.answered = true;
        seen.modality = box->windowModality();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->buttons();
        // value(0) yields a null pointer for an empty list instead of reading past its end; the
        // size is checked later.
        seen.okButton = box->standardButton(seen.buttons.value(0));
        seen.parent = box->parentWidget();
        // Every other window of the program is blocked while the box is up.
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
        seen.clicksWhileShown = int(clicked.count());
        // Closes the box, which lets show() return.
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageBoxes boxes;
    // The text has a Windows line break; the box is expected to show it as a plain newline.
    boxes.show(withParent ? &owner : nullptr, title, "第一行\r\n第二行"_gbk, icon);

    QVERIFY(seen.answered);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QCOMPARE(seen.title, shownTitle);
    QCOMPARE(seen.text, QStringLiteral("第一行\n第二行"));
    QCOMPARE(seen.icon, shownIcon);
    QCOMPARE(seen.buttons.size(), 1);
    QCOMPARE(seen.okButton, QMessageBox::Ok);
    QCOMPARE(seen.parent, withParent ? &owner : nullptr);
    QCOMPARE(seen.clicksWhileShown, 0);

    // Closed, the program takes clicks again.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
    // Exactly 1: the earlier click was dropped while the box was up, not kept back and delivered
    // afterwards.
    QCOMPARE(clicked.count(), 1);
}

void TestDialogs::fakeMessageBoxesRecordAndLetTestsAct()
{
    FakeMessageBoxes boxes;
    QWidget owner;
    std::size_t recordedWhileShown = 0;
    // The hook runs on each show() and overwrites the number. Ending at 2 shows that the second
    // box was already recorded when its hook ran.
    boxes.whileShown = [&] { recordedWhileShown = boxes.shown.size(); };

    // Called through the interface, as code that is handed its message boxes would do it.
    MessageBoxes &asInterface = boxes;
    asInterface.show(&owner, "提示"_gbk, "谢谢"_gbk, MessageBoxes::Icon::Information);
    asInterface.show(nullptr, std::string(), "再见"_gbk, MessageBoxes::Icon::Critical);

    QCOMPARE(recordedWhileShown, std::size_t(2));
    QCOMPARE(boxes.shown.size(), std::size_t(2));
    QCOMPARE(boxes.shown[0].title, "提示"_gbk);
    QCOMPARE(boxes.shown[0].text, "谢谢"_gbk);
    QCOMPARE(boxes.shown[0].icon, MessageBoxes::Icon::Information);
    QVERIFY(boxes.shown[0].hadParent);
    // The fake records the title as given; the empty-title rule belongs to the real boxes.
    QCOMPARE(boxes.shown[1].title, std::string());
    QVERIFY(!boxes.shown[1].hadParent);
}

void TestDialogs::qtsOwnTextsReadInChinese()
{
    QTranslator *translator = raffle::loadQtTranslations(*qApp);
    QVERIFY2(translator, "Qt's Chinese catalogue is missing");
    // A failed check returns early, so a guard takes the translator out on each way from here. It
    // is removed from the application before it is deleted.
    const auto removeTranslator = qScopeGuard([translator] {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    });

    struct Seen {
        bool answered = false;
        QString title;
        QStringList filterEntries, buttons;
    } chooser;
    const auto answerChooser = answerModal<QFileDialog>([&](QFileDialog *shown) {
        chooser.answered = true;
        chooser.title = shown->windowTitle();
        // This is the object name inside Qt's own dialog widget, so the lookup relies on the
        // native dialog not being used. If nothing is found the list stays empty and the
        // comparison below fails.
        if (auto *types = shown->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                chooser.filterEntries << types->itemText(i);
        if (auto *box = shown->findChild<QDialogButtonBox *>())
            for (QAbstractButton *button : box->buttons())
                chooser.buttons << button->text().remove(QLatin1Char('&'));
        shown->reject();
    });
    QtFileDialog dialog;
    QVERIFY(!dialog.open(nullptr));
    QVERIFY(chooser.answered);
    QCOMPARE(chooser.title, QStringLiteral("打开"));
    // Each description exactly once, as it stands.
    QCOMPARE(chooser.filterEntries, (QStringList{QStringLiteral("jpg文件（*.jpg）"), QStringLiteral("所有文件(*.*)")}));
    // Chinese button texts carry their mnemonic in brackets: "打开(O)".
    QCOMPARE(chooser.buttons.size(), 2);
    // The bracketed letter is optional in both patterns, and each must match exactly one button.
    // With the size check this leaves no room for a third button or an untranslated one.
    QVERIFY2(chooser.buttons.filter(QRegularExpression(QStringLiteral("^打开(\\(O\\))?$"))).size() == 1 &&
                 chooser.buttons.filter(QRegularExpression(QStringLiteral("^取消(\\(C\\))?$"))).size() == 1,
             qPrintable(chooser.buttons.join(u',')));

    QString okText;
    // A new timer is needed, as the one for the file dialog stopped itself after its answer.
    const auto answerBox = answerModal<QMessageBox>([&](QMessageBox *box) {
        okText = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageBoxes().show(nullptr, std::string(), "谢谢"_gbk, MessageBoxes::Icon::Information);
    QCOMPARE(okText, QStringLiteral("确定"));
}

// Provides the QApplication, without which no dialog could be opened.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
