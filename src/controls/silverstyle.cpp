/*
 * Draws push buttons, edit frames, check and radio marks and group boxes in its own colours and
 * hands the rest to Fusion. Qt calls the draw methods with an option describing the control; a
 * push button is split there into bevel, label and focus mark, each sent back through proxy() so
 * that a style wrapped around this one can still step in. Cases that match no branch, or whose
 * option has another type, fall through to QProxyStyle. Group boxes are painted from the
 * rectangles subControlRect returns, so layout and drawing agree. enableSkin installs the style
 * for the application.
 */
#include "controls/silverstyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadialGradient>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace raffle {
namespace {

const QColor pushFrame{0, 60, 116};
const QColor disabledFace{245, 244, 234};
// Serves disabled captions and also the outlines, ticks and dots of disabled marks, so a change
// here shows in all of them.
const QColor disabledCaption{165, 162, 148};
const QColor groupFrame{191, 184, 191};
const QColor editInner{255, 255, 255};
const QColor markFrame{28, 81, 128};
const QColor markColour{33, 161, 33};

// Top and bottom colours of a push button's face.
struct Gradient {
    QColor top;
    QColor bottom;
};

const Gradient normalFace{{255, 255, 255}, {220, 220, 228}};
const Gradient hoverFace{{255, 255, 255}, {232, 236, 246}};
const Gradient focusFace{{255, 255, 255}, {206, 214, 232}};
const Gradient pressedFace{{200, 200, 210}, {246, 246, 250}};
const Gradient checkedFace{{214, 214, 222}, {250, 250, 252}};

// The light gradient of check and radio marks, running from the top left corner.
const Gradient normalMark{{220, 220, 215}, {255, 255, 255}};
const Gradient hoverMark{{236, 236, 244}, {255, 255, 255}};
const Gradient pressedMark{{176, 176, 167}, {250, 250, 245}};

// Each call makes a new style object. It goes to QProxyStyle or QApplication::setStyle, and either
// one takes ownership.
QStyle *plainStyle()
{
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

// The text boxes whose scroll-area frame the skin draws as an edit-box frame.
bool isTextBox(const QWidget *widget)
{
    // qobject_cast gives null for a null widget, so a style call made without a widget counts as
    // no text box. Subclasses of the two editors match as well.
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

bool isReadOnlyTextBox(const QWidget *widget)
{
    if (auto plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->isReadOnly();
    if (auto rich = qobject_cast<const QTextEdit *>(widget))
        return rich->isReadOnly();
    return false;
}

// A one-pixel ring just inside `r`, without its corner pixels when `cutCorners` is set.
void fillRing(QPainter *painter, const QRect &r, const QColor &colour, bool cutCorners)
{
    // The horizontal edges own the corner pixels and the vertical ones start a pixel below the top
    // and stop a pixel above the bottom. In a 10 by 6 rectangle the top edge is 10 pixels long, or
    // 8 with cut corners, and the sides are 4 either way.
    const int cut = cutCorners ? 1 : 0;
    painter->fillRect(QRect(r.left() + cut, r.top(), r.width() - 2 * cut, 1), colour);
    painter->fillRect(QRect(r.left() + cut, r.bottom(), r.width() - 2 * cut, 1), colour);
    painter->fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter->fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
}

const Gradient &buttonFace(const QStyleOptionButton &button)
{
    // Several states can be set at once, so the order of the tests decides: held down beats
    // checked, checked beats hover, and hover beats focus or default. A focused button under the
    // mouse therefore shows the hover face.
    const QStyle::State state = button.state;
    if (state & QStyle::State_Sunken)
        return pressedFace;
    if (state & QStyle::State_On)
        return checkedFace;
    if (state & QStyle::State_MouseOver)
        return hoverFace;
    if ((state & QStyle::State_HasFocus) || (button.features & QStyleOptionButton::DefaultButton))
        return focusFace;
    return normalFace;
}

void drawButtonPanel(const QStyleOptionButton &button, QPainter *painter)
{
    const QRect r = button.rect;
    // The two insets below take two pixels from every side. At 4 pixels the inside is just empty;
    // anything smaller would give rectangles of negative size.
    if (r.width() < 4 || r.height() < 4)
        return;
    const QColor face = button.palette.color(QPalette::Button);
    const bool enabled = button.state & QStyle::State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The outer ring and the cut corners show the face colour around the button.
    painter->fillRect(r, face);
    const QRect frame = r.adjusted(1, 1, -1, -1);
    // For a button of 75 by 23 the frame ring lies on a 73 by 21 rectangle and the face fills 71
    // by 19. A disabled button's ring is derived from its own palette, so it stays slightly darker
    // than whatever face colour surrounds it.
    fillRing(painter, frame, enabled ? pushFrame : face.darker(118), true);
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    if (!enabled) {
        painter->fillRect(inside, disabledFace);
    } else {
        const Gradient &colours = buttonFace(button);
        QLinearGradient gradient(inside.topLeft(), inside.bottomLeft());
        gradient.setColorAt(0.0, colours.top);
        gradient.setColorAt(1.0, colours.bottom);
        painter->fillRect(inside, gradient);
    }
    painter->restore();
}

const Gradient &markFace(QStyle::State state)
{
    // A press wins over the hover, which is normally set at the same time while the mouse button
    // is held.
    if (state & QStyle::State_Sunken)
        return pressedMark;
    if (state & QStyle::State_MouseOver)
        return hoverMark;
    return normalMark;
}

void drawCheckMark(const QStyleOption &option, QPainter *painter)
{
    const bool enabled = option.state & QStyle::State_Enabled;
    // The mark is the largest square that fits, centred in the rectangle it is given. In 20 by 13
    // the side is 13 and the box starts (20 - 13) / 2 = 3 pixels from the left.
    const int side = std::min(option.rect.width(), option.rect.height());
    const QRect box(option.rect.left() + (option.rect.width() - side) / 2,
                    option.rect.top() + (option.rect.height() - side) / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The whole square is filled with the outline colour and the face painted over all but its
    // outer pixel, which leaves a sharp one-pixel frame.
    painter->fillRect(box, enabled ? markFrame : disabledCaption);
    const QRect inside = box.adjusted(1, 1, -1, -1);
    if (enabled) {
        const Gradient &colours = markFace(option.state);
        QLinearGradient gradient(inside.topLeft(), inside.bottomRight());
        gradient.setColorAt(0.0, colours.top);
        gradient.setColorAt(1.0, colours.bottom);
        painter->fillRect(inside, gradient);
    } else {
        painter->fillRect(inside, disabledFace);
    }
    const QColor tick = enabled ? markColour : disabledCaption;
    // The partly checked state is tested first and gets a filled square instead of a tick. A
    // 13-pixel box has an inside of 11, so the square is 7 by 7.
    if (option.state & QStyle::State_NoChange) {
        painter->fillRect(inside.adjusted(2, 2, -2, -2), tick);
    } else if (option.state & QStyle::State_On) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The stroke grows with the box: side 13 gives 13 / 7, about 1.86 pixels, and below 10.5
        // the minimum of 1.5 keeps the tick visible.
        QPen pen(tick, std::max(1.5, side / 7.0));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        const QRectF m = QRectF(inside).adjusted(side * 0.15, side * 0.15, -side * 0.15, -side * 0.15);
        // Start at the left edge half way down, the low corner 38 % across, and the end near the
        // top right. All three are fractions of the inset area, so the tick keeps its form at any
        // size.
        const QPointF points[] = {{m.left(), m.top() + m.height() * 0.5},
                                  {m.left() + m.width() * 0.38, m.bottom() - m.height() * 0.08},
                                  {m.right(), m.top() + m.height() * 0.1}};
        painter->drawPolyline(points, 3);
    }
    painter->restore();
}

void drawRadioMark(const QStyleOption &option, QPainter *painter)
{
    const bool enabled = option.state & QStyle::State_Enabled;
    const qreal side = std::min(option.rect.width(), option.rect.height());
    // The pen is centred on the outline, so half a pixel is left on each side for it. With side 13
    // the circle runs from 0.5 to 12.5 and the stroke from 0 to 13, just inside the rectangle.
    const QRectF circle(option.rect.left() + (option.rect.width() - side) / 2.0 + 0.5,
                        option.rect.top() + (option.rect.height() - side) / 2.0 + 0.5, side - 1, side - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(enabled ? markFrame : disabledCaption, 1));
    if (enabled) {
        const Gradient &colours = markFace(option.state);
        QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
        gradient.setColorAt(0.0, colours.top);
        gradient.setColorAt(1.0, colours.bottom);
        painter->setBrush(gradient);
    } else {
        painter->setBrush(disabledFace);
    }
    painter->drawEllipse(circle);
    if (option.state & QStyle::State_On) {
        const qreal radius = side * 0.22;
        const QPointF centre = circle.center();
        if (enabled) {
            // The gradient's centre sits a third of the radius up and to the left, which puts the
            // light spot there. Its own radius is 1.4 times the dot's, so the dot's far edge,
            // about 1.47 radii away from that centre, just reaches the darkest colour.
            QRadialGradient dot(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
            dot.setColorAt(0.0, markColour.lighter(150));
            dot.setColorAt(1.0, markColour.darker(120));
            painter->setBrush(dot);
        } else {
            painter->setBrush(disabledCaption);
        }
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(centre, radius, radius);
    }
    painter->restore();
}

// Alternate pixels of a one-pixel rectangle, the dotted mark of the focused control.
void drawDottedRect(const QRect &r, const QColor &colour, QPainter *painter)
{
    if (r.width() < 1 || r.height() < 1)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The pattern is tied to the rectangle's corner, so the dots keep their places relative to the
    // control wherever it stands. The four edges share this origin, so their dots agree where they
    // meet at the corners.
    painter->setBrushOrigin(r.topLeft());
    const QBrush dots(colour, Qt::Dense4Pattern);
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), dots);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dots);
    painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), dots);
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), dots);
    painter->restore();
}

// The group box frame, one pixel wide with corners rounded over two pixels, its top edge left
// open over `gap` (the caption).
void drawGroupFrame(const QRect &r, const QRect &gap, bool flat, QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Both ends are included, and a reversed range draws nothing. topSegment relies on that when
    // the gap reaches to or past an end of the edge.
    const auto line = [&](int from, int to, int y) {
        if (to >= from)
            painter->fillRect(QRect(from, y, to - from + 1, 1), groupFrame);
    };
    // Draws the top edge as the parts left and right of the gap. For a frame 100 wide starting at
    // 0 and a caption covering 8 to 47, the range 2 to 97 becomes 2 to 7 and 48 to 97.
    const auto topSegment = [&](int from, int to) {
        if (gap.isEmpty()) {
            line(from, to, r.top());
        } else {
            line(from, std::min(to, gap.left() - 1), r.top());
            line(std::max(from, gap.right() + 1), to, r.top());
        }
    };
    // A flat box gets only its top edge, over the full width since there are no corners to round.
    if (flat) {
        topSegment(r.left(), r.right());
    } else if (r.width() >= 5 && r.height() >= 5) {
        topSegment(r.left() + 2, r.right() - 2);
        line(r.left() + 2, r.right() - 2, r.bottom());
        painter->fillRect(QRect(r.left(), r.top() + 2, 1, r.height() - 4), groupFrame);
        painter->fillRect(QRect(r.right(), r.top() + 2, 1, r.height() - 4), groupFrame);
        // The edges stop two pixels short of each corner, and one pixel set diagonally inside
        // joins them into the rounded shape. Below 5 by 5 there would be no room left for an edge
        // between two corners.
        painter->fillRect(QRect(r.left() + 1, r.top() + 1, 1, 1), groupFrame);
        painter->fillRect(QRect(r.right() - 1, r.top() + 1, 1, 1), groupFrame);
        painter->fillRect(QRect(r.left() + 1, r.bottom() - 1, 1, 1), groupFrame);
        painter->fillRect(QRect(r.right() - 1, r.bottom() - 1, 1, 1), groupFrame);
    }
    painter->restore();
}

// Room between the group box's side and its caption, and around the caption's text.
constexpr int captionIndent = 8;
constexpr int captionPadding = 2;

} // namespace

// The proxy owns the Fusion style it is given. Any scheme number is stored as it is; enableSkin is
// what limits it to 1 to 3.
SilverStyle::SilverStyle(int scheme) : QProxyStyle(plainStyle()), m_scheme(scheme) {}

// Scheme 1 has no case of its own and takes the default colour, as would any number outside 1 to
// 3.
QColor SilverStyle::editFrameColour() const
{
    switch (m_scheme) {
    case 2:
        return {164, 185, 127};
    case 3:
        return {198, 197, 215};
    default:
        return {123, 158, 189};
    }
}

void SilverStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // The face gradient follows the mouse.
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget) ||
        qobject_cast<QRadioButton *>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
}

int SilverStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // The label branch of drawControl reads these two to move the caption of a held button one
    // pixel right and down.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 1;
    case PM_DefaultFrameWidth:
        // Both rings of the frame stay visible around the text box's viewport.
        if (isTextBox(widget))
            return 2;
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int SilverStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    // Disabled captions are drawn flat in their own colour, without an etched shadow.
    if (hint == SH_EtchDisabledText)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Draws the outer ring in the scheme's colour and a second ring just inside it. The inner ring is
// white while the box can be edited and takes the button colour when it is disabled or read-only.
// Two rings need two pixels on every side, hence the minimum of 4; the area within is left to the
// caller.
void SilverStyle::drawEditFrame(const QStyleOption *option, QPainter *painter, bool editable) const
{
    const QRect r = option->rect;
    if (r.width() < 4 || r.height() < 4)
        return;
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    fillRing(painter, r, editFrameColour(), false);
    fillRing(painter, r.adjusted(1, 1, -1, -1),
             enabled && editable ? editInner : option->palette.color(QPalette::Button), false);
    painter->restore();
}

void SilverStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    switch (element) {
    case PE_PanelLineEdit:
        if (auto frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            // A line width of zero or less means an edit box without a frame, so the background
            // fills all of it.
            if (frame->lineWidth <= 0) {
                painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
            } else {
                // The background leaves out the two pixels per side that the rings cover, so a box
                // of 100 by 22 is filled over 96 by 18. The frame request comes back to this
                // method as PE_FrameLineEdit.
                painter->fillRect(option->rect.adjusted(2, 2, -2, -2), option->palette.brush(QPalette::Base));
                proxy()->drawPrimitive(PE_FrameLineEdit, option, painter, widget);
            }
            return;
        }
        break;
    case PE_FrameLineEdit:
        drawEditFrame(option, painter, !(option->state & State_ReadOnly));
        return;
    case PE_Frame:
        // A line edit carries its read-only state in the option; for the text boxes it is read
        // from the widget itself. Frames of other widgets keep the Fusion look.
        if (isTextBox(widget)) {
            drawEditFrame(option, painter, !isReadOnlyTextBox(widget));
            return;
        }
        break;
    case PE_IndicatorCheckBox:
        drawCheckMark(*option, painter);
        return;
    case PE_IndicatorRadioButton:
        drawRadioMark(*option, painter);
        return;
    case PE_FrameFocusRect:
        // Only buttons get the dotted mark. Other widgets, and calls without a widget, fall
        // through to Fusion's focus frame.
        if (qobject_cast<const QAbstractButton *>(widget)) {
            drawDottedRect(option->rect, option->palette.color(QPalette::WindowText), painter);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SilverStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    switch (element) {
    case CE_PushButton:
        if (auto button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && !(button->features & QStyleOptionButton::Flat)) {
            // The order matters: the bevel fills the whole rectangle, so the label and the focus
            // mark must come after it.
            proxy()->drawControl(CE_PushButtonBevel, button, painter, widget);
            QStyleOptionButton label(*button);
            label.rect = proxy()->subElementRect(SE_PushButtonContents, button, widget);
            proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
            if (button->state & State_HasFocus) {
                QStyleOptionFocusRect focus;
                // Only the fields of the common base are taken over, such as state and palette;
                // the focus option's own background colour keeps its default.
                focus.QStyleOption::operator=(*button);
                // Ring and frame take two pixels and two more of the face stay free, so a 75 by 23
                // button gets a mark of 67 by 15.
                focus.rect = button->rect.adjusted(4, 4, -4, -4);
                proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
            }
            return;
        }
        break;
    case CE_PushButtonBevel:
        if (auto button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && !(button->features & QStyleOptionButton::Flat)) {
            drawButtonPanel(*button, painter);
            if (button->features & QStyleOptionButton::HasMenu) {
                const int size = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
                QStyleOption arrow(*button);
                // The arrow square keeps a gap from the right edge. With the right edge at 99 and
                // a size of 12 it starts at 83 and ends at 94.
                arrow.rect = QRect(button->rect.right() - size - 4, button->rect.center().y() - size / 2, size, size);
                proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
            }
            return;
        }
        break;
    case CE_PushButtonLabel:
        if (auto button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // Changes go into a copy, because the option belongs to the caller and is const. Flat
            // buttons are not excluded here, unlike in the two branches above, so their labels get
            // the same disabled colour and shift.
            QStyleOptionButton label(*button);
            if (!(button->state & State_Enabled))
                label.palette.setColor(QPalette::ButtonText, disabledCaption);
            // The caption moves while the button is held down; the plain style would not move it
            // and is given the state without the press.
            if (button->state & State_Sunken)
                label.rect.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, button, widget),
                                     proxy()->pixelMetric(PM_ButtonShiftVertical, button, widget));
            // State_On goes too, but only State_Sunken moved the label above, so a checked button
            // that is not held keeps its caption in place.
            label.state &= ~(State_Sunken | State_On);
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        break;
    case CE_ShapedFrame:
        // Text boxes with another frame shape, such as a plain box or none, keep what Fusion draws
        // for it.
        if (auto frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            frame && isTextBox(widget) && frame->frameShape == QFrame::StyledPanel) {
            drawEditFrame(option, painter, !isReadOnlyTextBox(widget));
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SilverStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    // A group box with a check box of its own keeps the plain look.
    if (control == CC_GroupBox) {
        // This test must stay the same as the one in subControlRect. If they differed, a box could
        // be painted by one style on rectangles laid out by the other.
        if (auto box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
            box && !(box->subControls & SC_GroupBoxCheckBox)) {
            const bool hasCaption = !box->text.isEmpty() && (box->subControls & SC_GroupBoxLabel);
            // The caption rectangle is also the gap in the frame's top edge. Without a caption it
            // stays empty, and drawGroupFrame then draws the edge unbroken.
            const QRect caption = hasCaption ? subControlRect(control, box, SC_GroupBoxLabel, widget) : QRect();
            if (box->subControls & SC_GroupBoxFrame) {
                const QRect frame = subControlRect(control, box, SC_GroupBoxFrame, widget);
                drawGroupFrame(frame, caption, box->features & QStyleOptionFrame::Flat, painter);
            }
            if (hasCaption) {
                proxy()->drawItemText(painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                                      box->state & State_Enabled, box->text, QPalette::WindowText);
            }
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect SilverStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                  const QWidget *widget) const
{
    if (control == CC_GroupBox) {
        if (auto box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
            box && !(box->subControls & SC_GroupBoxCheckBox)) {
            // The frame's top edge runs through the middle of the caption.
            const QRect r = box->rect;
            // An empty title takes no height, so the frame then starts at the very top of the box.
            const int captionHeight = box->text.isEmpty() ? 0 : box->fontMetrics.height();
            switch (subControl) {
            case SC_GroupBoxFrame:
                // With a caption 16 high the frame begins 8 pixels down.
                return r.adjusted(0, captionHeight / 2, 0, 0);
            case SC_GroupBoxLabel: {
                if (captionHeight == 0)
                    return QRect();
                const QRect span = r.adjusted(captionIndent, 0, -captionIndent, 0);
                // Measured with the same mnemonic flag the text is drawn with, so an '&' marking a
                // shortcut adds no width.
                const int textWidth = box->fontMetrics.size(Qt::TextShowMnemonic, box->text).width();
                // A long caption is held to the space between the indents, and a box narrower than
                // both indents gives width 0 instead of a negative one.
                const int width = std::min(textWidth + 2 * captionPadding, std::max(span.width(), 0));
                // visualAlignment swaps left and right for right-to-left layouts, so the branches
                // below deal with real screen sides.
                const Qt::Alignment align =
                    QStyle::visualAlignment(box->direction, box->textAlignment) & Qt::AlignHorizontal_Mask;
                // In a box 200 wide the span runs from 8 to 191. A caption 54 wide starts at 8
                // when left-aligned, at 8 + (184 - 54) / 2 = 73 when centred and at 191 + 1 - 54 =
                // 138 when right-aligned; the 1 is there because QRect::right() is the last pixel
                // inside.
                int left = span.left();
                if (align & Qt::AlignHCenter)
                    left = span.left() + (span.width() - width) / 2;
                else if (align & Qt::AlignRight)
                    left = span.right() + 1 - width;
                return QRect(left, r.top(), width, captionHeight);
            }
            case SC_GroupBoxContents:
                // Children start below the caption: a height of 16 gives a top margin of 18.
                // Without a caption the 1 stands for the frame line and the margin is 3, as on the
                // other sides.
                return r.adjusted(3, std::max(captionHeight, 1) + 2, -3, -3);
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void enableSkin(int scheme)
{
    // setStyle resets the application palette to the new style's standard one.
    const QPalette palette = QApplication::palette();
    // QApplication takes ownership of the new style and deletes the one it replaces, so no pointer
    // to an earlier style may be kept across this call.
    if (scheme >= 1 && scheme <= 3)
        QApplication::setStyle(new SilverStyle(scheme));
    else
        QApplication::setStyle(plainStyle());
    QApplication::setPalette(palette);
}

int currentSkinScheme()
{
    // The installed style is itself the record of the scheme, so there is no separate variable to
    // keep in step. The cast fails for any other style, plain Fusion included.
    if (auto silver = qobject_cast<const SilverStyle *>(QApplication::style()))
        return silver->scheme();
    return 0;
}

} // namespace raffle
