#pragma once

#include <QImage>
#include <QObject>

#include <memory>
#include <string>

namespace raffle {

class OpaqueLabel;
class ShapeBox;

// Moves the banner strip's picture one pixel to the left, as ShapeBox::scroll(-1, 0) would:
// the label moves with it and the strip's new right-hand column is drawn. The banner does
// this a hundred times a second all day.
//
// On an X server the strip is a window of its own, and a move is two requests on it: a
// copy of the window onto itself one pixel to the left (without graphics exposures, so the
// server sends nothing back) and the new column's forty pixels, taken from Qt's rendering
// of the strip and of the label. Qt neither paints nor flushes the strip meanwhile (its
// updates are off, the label only changes place), and the scroller draws the whole strip
// itself whenever the pixels on screen are not the ones to shift: the window exposed, the
// caption or the label's size changed, the label put elsewhere. Where a copy cannot show
// the right pixels (another platform, a screen with another pixel format, another window
// over the strip), Qt's own scroll does the move and Qt paints the strip.
//
// While the scroller draws on the server the label widget stays where it was: moving a
// widget costs Qt more than the whole of a tick's drawing. The scroller keeps the label's
// left edge itself (labelLeft()) and puts the widget there the moment Qt is to draw the
// strip again. Whether it can draw on the server is asked only when a window was shown,
// hidden, moved or resized since it was last asked.
class StripScroller : public QObject {
public:
    StripScroller(ShapeBox &strip, OpaqueLabel &label);
    ~StripScroller() override;

    void scrollLeft();

    // The label's left edge in the strip, as the strip shows it; and the label put there.
    int labelLeft() const;
    void setLabelLeft(int left);

    // Whether the last move drew on the X server itself.
    bool drawsDirectly() const { return m_direct; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Server;

    bool canDrawDirectly();
    bool checkDrawingDirectly();
    bool coveredByAnotherWindow() const;
    void startDrawingDirectly();
    void stopDrawingDirectly();
    bool lookChanged() const;
    void renderPictures();
    void drawWhole();
    void drawColumn(int x);

    ShapeBox &m_strip;
    OpaqueLabel &m_label;
    std::unique_ptr<Server> m_server; // null until the first move on an X server
    bool m_serverChecked = false;
    bool m_direct = false;
    // canDrawDirectly()'s last answer, until a window changes.
    bool m_answerKnown = false;
    bool m_answer = false;
    // While drawing directly: the label's left edge as drawn, where the widget was left,
    // and whether the label was put elsewhere since the last move.
    int m_left = 0;
    int m_widgetLeft = 0;
    bool m_placed = false;
    // What the pictures below were rendered from.
    std::string m_caption;
    QRect m_labelPlace; // the label's geometry but for its left edge
    QSize m_stripSize;
    // The strip without its label, and the label, as Qt draws them.
    QImage m_stripPicture;
    QImage m_labelPicture;
};

} // namespace raffle
