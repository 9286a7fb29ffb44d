// The yardstick for the raffle's start-up: the least a Qt Widgets program does to put a
// full-screen frameless window on the screen, linked and started the same way.

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Canvas final : public QWidget {
public:
    Canvas() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setFixedSize(1024, 768);
        move(0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(236, 233, 216));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Canvas canvas;
    canvas.show();
    return application.exec();
}
