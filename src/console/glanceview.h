#pragma once

#include "ledger/ledger.h"

#include <QWidget>

namespace raffle {

// The event at a glance, painted by the program: a bar per prize in its slot's colour, as
// long as what was applied of it, split into what was awarded (solid), voided (hatched) and
// is left (pale); and the day's awards per hour as a small bar chart.
class GlanceView final : public QWidget {
    Q_OBJECT
public:
    explicit GlanceView(QWidget *parent = nullptr);

    void show(const EventGlance &glance);
    const EventGlance &glance() const { return m_glance; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EventGlance m_glance;
};

} // namespace raffle
