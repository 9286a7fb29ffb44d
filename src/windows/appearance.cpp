#include "windows/appearance.h"

#include "controls/colours.h"
#include "windows/controlfactory.h"

#include <QApplication>
#include <QPalette>

namespace raffle {

void applyAppearance(QApplication &application)
{
    // Metric-compatible CJK faces keep the tabled pixel heights, which the banner's
    // width estimate of 14.5 pixels per byte depends on.
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), {QStringLiteral("Noto Sans CJK SC"),
                                                            QStringLiteral("Noto Sans CJK"), QStringLiteral("Sans")});
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"),
                                                        QStringLiteral("Noto Serif CJK"), QStringLiteral("Serif")});
    application.setFont(build::defaultFont());

    QPalette colours = application.palette();
    colours.setColor(QPalette::Window, colours::face);
    colours.setColor(QPalette::Button, colours::face);
    colours.setColor(QPalette::Base, colours::white);
    colours.setColor(QPalette::Text, colours::black);
    colours.setColor(QPalette::WindowText, colours::black);
    colours.setColor(QPalette::ButtonText, colours::black);
    application.setPalette(colours);
}

} // namespace raffle
