/*
 * Paints the stock bars and the hourly chart from a copy of the last glance it was given. show
 * stores the copy and asks for a repaint; paintEvent then works everything out afresh from the
 * widget's size, the prizes on the left and the chart in a fixed width on the right. No ledger is
 * read while painting, so the picture changes only with the next show.
 */
#include "console/glanceview.h"

#include "controls/colours.h"
#include "core/gbk.h"
#include "windows/controlfactory.h"

#include <QPainter>

#include <algorithm>

namespace raffle {

namespace {

constexpr int rowHeight = 26;
constexpr int nameWidth = 110;
constexpr int chartWidth = 330;

QColor slotColour(int slot)
{
    // Slots count from 1 and the colours from 0; a slot outside 1 to 4 gets grey instead of
    // reading past the table.
    return slot >= 1 && slot <= 4 ? colours::slot[slot - 1] : QColor(160, 160, 160);
}

} // namespace

GlanceView::GlanceView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("活动概况"));
    setFont(build::defaultFont());
    // Qt no longer clears the background first, so paintEvent has to fill the whole widget before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// This overload hides QWidget::show() for callers that hold a GlanceView.
void GlanceView::show(const EventGlance &glance)
{
    m_glance = glance;
    update();
}

void GlanceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colours::panel);
    painter.setPen(colours::black);

    // The prizes, a row each, every bar as long as what was applied of its prize, so that
    // a prize of 30 and one of 800 both show how far they have gone.
    const QRect prizes(8, 6, width() - chartWidth - 24, height() - 12);
    const QFontMetrics metrics(font());
    const int barLeft = prizes.left() + nameWidth;
    // Measured on a sample with wide numbers, so that the figures of every row start at the same
    // x.
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("投放 00000 已中奖 00000 已撤销 0000 剩余 00000"));
    const int barRoom = std::max(40, prizes.right() - barLeft - textWidth - 8);
    int top = prizes.top();
    for (const StockRow &row : m_glance.stock) {
        // A row that would not fit whole is left out. In 132 pixels of height five rows of 26 fit.
        // The + 1 is there because QRect::bottom() is the last pixel inside.
        if (top + rowHeight > prizes.bottom() + 1)
            break;
        const QColor colour = slotColour(row.slot);
        painter.setPen(colours::black);
        painter.drawText(QRect(prizes.left(), top, nameWidth - 6, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(gbk::decode(row.prizeName), Qt::ElideRight, nameWidth - 6));
        // A voided prize goes back to the stock, so the parts can add up to more than was applied:
        // 40 awarded, 5 voided and 60 left of 100 applied make a whole of 105. The 1 keeps an
        // empty row from dividing by zero.
        const std::int64_t whole =
            std::max<std::int64_t>({1, row.applied, row.awarded + row.voided + std::max<std::int64_t>(row.left, 0)});
        // Rounds down, so the parts together do not outgrow the room: with 200 pixels and a whole
        // of 105, the counts 40, 5 and 60 take 76, 9 and 114. A negative count takes none.
        const auto span = [&](std::int64_t count) {
            return static_cast<int>(static_cast<double>(std::max<std::int64_t>(count, 0)) * barRoom /
                                    static_cast<double>(whole));
        };
        int x = barLeft;
        const int barTop = top + 5;
        const int barHeight = rowHeight - 10;
        const int awarded = span(row.awarded);
        painter.fillRect(x, barTop, awarded, barHeight, colour);
        x += awarded;
        const int voided = span(row.voided);
        painter.fillRect(x, barTop, voided, barHeight, colour.lighter(130));
        // The hatch brush paints only its lines, so the pale fill has to be there first.
        painter.fillRect(x, barTop, voided, barHeight, QBrush(colours::black, Qt::BDiagPattern));
        x += voided;
        const int left = span(row.left);
        painter.fillRect(x, barTop, left, barHeight, colour.lighter(160));
        painter.setPen(colour.darker(150));
        // The outline follows the parts as drawn, not the whole room; the max keeps its width from
        // going negative when all are empty.
        painter.drawRect(barLeft, barTop, std::max(awarded + voided + left, 1) - 1, barHeight - 1);
        painter.setPen(colours::black);
        painter.drawText(QRect(barLeft + barRoom + 8, top, textWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("投放 %1 已中奖 %2 已撤销 %3 剩余 %4")
                             .arg(row.applied)
                             .arg(row.awarded)
                             .arg(row.voided)
                             .arg(row.left));
        top += rowHeight;
    }

    // The day's awards per hour.
    const QRect chart(width() - chartWidth - 8, 6, chartWidth, height() - 12);
    painter.setPen(colours::black);
    painter.drawText(QRect(chart.left(), chart.top(), chart.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("今日每小时中奖"));
    // At least 1, so that a day without awards does not divide by zero below.
    const std::int64_t busiest =
        std::max<std::int64_t>(1, *std::max_element(m_glance.perHour.begin(), m_glance.perHour.end()));
    const QRect bars(chart.left() + 4, chart.top() + 20, chart.width() - 8, chart.height() - 20 - 16);
    // Whole pixels per hour: a chart of 330 leaves 322 for the bars, a step of 13 and an axis of
    // 312.
    const int step = bars.width() / 24;
    painter.drawLine(bars.left(), bars.bottom(), bars.left() + step * 24, bars.bottom());
    for (int hour = 0; hour < 24; ++hour) {
        const std::int64_t count = m_glance.perHour[static_cast<std::size_t>(hour)];
        // The top 12 pixels stay free for the count. With 84 pixels to use and 8 in the busiest
        // hour, an hour of 2 is 21 high; 1 against 100 rounds down to no bar.
        const int barHeight =
            static_cast<int>(static_cast<double>(count) * (bars.height() - 12) / static_cast<double>(busiest));
        const int x = bars.left() + hour * step;
        if (barHeight > 0)
            painter.fillRect(x + 1, bars.bottom() - barHeight, step - 2, barHeight, colours::slot[2].darker(115));
        // Hours that tie for the busiest each get their count.
        if (count == busiest && count > 0)
            painter.drawText(QRect(x - 10, bars.bottom() - barHeight - 13, step + 20, 12), Qt::AlignCenter,
                             QString::number(count));
        if (hour % 3 == 0)
            painter.drawText(QRect(x - 6, bars.bottom() + 2, step + 12, 14), Qt::AlignCenter, QString::number(hour));
    }
}

} // namespace raffle
