/*
 * Lays out the operator's window at fixed pixel positions and asks for the reason of a void. The
 * constructor makes the controls once and hangs the award model on the table; later calls read or
 * move the chosen row, which lives in the table's selection model and nowhere else. The reason
 * dialog is a free function reached through askReason, and needs nothing from the window but a
 * parent to sit over.
 */
#include "console/consolewindow.h"

#include "console/awardlist.h"
#include "console/glanceview.h"
#include "controls/colours.h"
#include "controls/smallpicturebutton.h"
#include "core/gbk.h"
#include "display/windowtitle.h"
#include "windows/art.h"
#include "windows/controlfactory.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace raffle {

using namespace build;

ConsoleWindow::ConsoleWindow(Ledger &ledger, std::filesystem::path dataDirectory)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("中奖名单"));
    setWindowTitle(QString());
    setWindowIcon(QIcon(art::pixmap(art::icon)));
    setFont(defaultFont());
    setFixedSize(windowWidth, windowHeight);
    askReason = askVoidReason;

    title = make<QLabel>(this, "标题", 12, 6, 200, 28);
    title->setText(ui("中奖名单"));
    title->setFont(build::font(Face::SongTi, 24));
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, colours::red);
    title->setPalette(red);

    kioskFilter = make<QComboBox>(this, "机台筛选", windowWidth - 260, 8, 200, 24);
    kioskFilter->setFont(build::font(Face::SongTi, 14));
    kioskFilter->setFocusPolicy(Qt::StrongFocus);
    kioskFilter->hide();
    // activated comes only from the operator's own choice, not from setCurrentIndex or clear, so
    // refilling the filter does not ask for another reading of the list.
    connect(kioskFilter, &QComboBox::activated, this, [this] { emit kioskChosen(); });

    closeButton = make<SmallPictureButton>(this, "关闭按钮", windowWidth - 30, 4, 25, 25);
    closeButton->setPictures(art::pixmap(art::closeNormal), art::pixmap(art::closeHover));
    // Without WA_DeleteOnClose, close only hides the window: its controls and the list stay and
    // can be shown again.
    connect(closeButton, &QAbstractButton::clicked, this, &QWidget::close);

    glance = new GlanceView(this);
    glance->setGeometry(8, 40, windowWidth - 16, 4 * 26 + 40);

    // The list keeps a reference to the ledger, which must outlive this window. setModel below
    // does not take ownership, so the parent given here is what deletes the list.
    m_awards = new AwardList(ledger, std::move(dataDirectory), this);
    table = make<QTableView>(this, "中奖列表", 8, glance->geometry().bottom() + 8, windowWidth - 16, 0);
    // The glance ends at y 183 (40 + 144 - 1), so the table starts at 191 and is 680 - 183 - 8 -
    // 48 = 441 high. It ends at 632, which leaves the bottom 48 pixels to the button and the
    // count.
    table->setGeometry(8, glance->geometry().bottom() + 8, windowWidth - 16,
                       windowHeight - glance->geometry().bottom() - 8 - 48);
    table->setModel(m_awards);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setIconSize(AwardList::thumbnailSize);
    table->setFocusPolicy(Qt::StrongFocus);
    // Rows of one height, the thumbnail's: the view then never measures a row it does not
    // draw, however long the list.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(AwardList::thumbnailSize.height() + 4);
    table->verticalHeader()->hide();
    QHeaderView *columns = table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    // Widths of the first five columns in the order of AwardList::Column; the state column, the
    // last, stretches over what remains, more of it when the card column is hidden.
    const int widths[] = {150, 100, 170, 130, 190};
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
        columns->resizeSection(column, widths[column]);

    voidButton = make<QPushButton>(this, "撤销中奖按钮", windowWidth - 128, windowHeight - 40, 120, 32);
    voidButton->setText(ui("撤销中奖"));
    voidButton->setFont(build::font(Face::SongTi, 16));
    voidButton->setFocusPolicy(Qt::StrongFocus);

    countLabel = make<QLabel>(this, "记录数", 12, windowHeight - 40, 500, 32);
    countLabel->setFont(build::font(Face::SongTi, 14));
}

ConsoleWindow::~ConsoleWindow() = default;

int ConsoleWindow::chosenRow() const
{
    // Single selection of whole rows leaves at most one entry here.
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ConsoleWindow::choose(int row)
{
    // rowCount covers the rows read so far, so a row further down clears the selection just as -1
    // does.
    if (row < 0 || row >= m_awards->rowCount()) {
        table->clearSelection();
        return;
    }
    table->selectRow(row);
    table->scrollTo(m_awards->index(row, 0));
}

void ConsoleWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Keys that the focused control leaves unhandled come up to here, which is how Escape works
    // while the table has the focus.
    QWidget::keyPressEvent(event);
}

void ConsoleWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colours::panel);
    painter.setPen(colours::black);
    // A one-pixel pen draws a rectangle's right and bottom edges one pixel beyond its size;
    // without the -1 both would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ConsoleWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By the time of a show event the native window exists, which is not certain in the
    // constructor.
    clearNativeWindowTitle(*this);
}

std::optional<std::string> askVoidReason(QWidget *parent)
{
    QDialog dialog(parent, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setObjectName(QStringLiteral("撤销原因"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFont(build::font(Face::SongTi, 16));
    dialog.setAutoFillBackground(true);
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, colours::panel);
    dialog.setPalette(colours);
    auto *layout = new QVBoxLayout(&dialog);
    auto *question = new QLabel(ui("撤销原因:"), &dialog);
    layout->addWidget(question);
    // Declared after the dialog, the group is destroyed first and leaves its parent's children, so
    // the dialog does not delete it again.
    QButtonGroup choices(&dialog);
    // The free-text choice must stay last: the loop overwrites `other` on each pass and so ends
    // with the last button.
    const char *const reasons[] = {"未到场领取", "误操作", "其他"};
    QRadioButton *other = nullptr;
    for (const char *reason : reasons) {
        auto *choice = new QRadioButton(ui(reason), &dialog);
        choice->setObjectName(ui(reason));
        choices.addButton(choice);
        layout->addWidget(choice);
        other = choice;
    }
    // The group is exclusive, so with one button checked from the start there is always a checked
    // one, and checkedButton() below is never null.
    choices.buttons().first()->setChecked(true);
    auto *otherText = new QLineEdit(&dialog);
    otherText->setObjectName(QStringLiteral("其他原因"));
    // The limit counts QString's UTF-16 units, not the bytes of the GBK text returned.
    otherText->setMaxLength(20);
    otherText->setEnabled(false);
    layout->addWidget(otherText);
    QObject::connect(other, &QAbstractButton::toggled, otherText, [otherText](bool on) {
        otherText->setEnabled(on);
        if (on)
            otherText->setFocus();
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ui("确定"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(ui("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.adjustSize();
    // The dialog is a window and moves in screen coordinates; the parent's geometry is in the same
    // ones only when the parent is a window too. The size is final here because adjustSize ran
    // first.
    if (parent) {
        const QRect over = parent->geometry();
        dialog.move(over.x() + (over.width() - dialog.width()) / 2, over.y() + (over.height() - dialog.height()) / 2);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // With the last choice and " abc " typed, the reason becomes "其他: abc"; with only blanks typed
    // it stays "其他". Text typed before switching to another choice is ignored.
    QString reason = choices.checkedButton()->text();
    if (choices.checkedButton() == other && !otherText->text().trimmed().isEmpty())
        reason += QStringLiteral(": ") + otherText->text().trimmed();
    return gbk::encodeEncodable(reason);
}

} // namespace raffle
