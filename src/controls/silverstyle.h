#pragma once

#include <QColor>
#include <QProxyStyle>

namespace raffle {

// The silver skin over the plain Fusion style: push buttons with a rounded dark frame and a
// silver gradient face, edit boxes with a two-ring frame, gradient check and radio marks and
// rounded group-box frames. Schemes 1 to 3 differ in the edit-box frame colour. Controls that
// paint themselves are left alone; captions keep their widget's font, colours and alignment.
class SilverStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit SilverStyle(int scheme);

    int scheme() const { return m_scheme; }

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;

private:
    QColor editFrameColour() const;
    void drawEditFrame(const QStyleOption *option, QPainter *painter, bool editable) const;

    int m_scheme;
};

// Switches the silver skin on for the whole application with scheme 1, 2 or 3, for every
// window open now and later; any other number switches it off (back to plain Fusion). The
// application palette stays as it was.
void enableSkin(int scheme);

// The scheme of the skin in use, 0 when it is off.
int currentSkinScheme();

} // namespace raffle
