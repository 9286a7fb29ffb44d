// The minimal window's twin that also writes a few lines of Chinese, in the faces and sizes
// of the raffle's first screen: the part of a start that any program showing that text
// pays (the font configuration, the CJK font files, the glyphs), linked and started the
// same way as the minimal window.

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
        // The legend's prize names and the banner's slogan.
        QFont legend(QStringLiteral("Noto Sans CJK SC"));
        legend.setPixelSize(24);
        painter.setFont(legend);
        painter.setPen(Qt::white);
        painter.drawText(QRect(652, 95, 135, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("钻石会员"));
        painter.drawText(QRect(652, 164, 135, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("上网费30元"));
        painter.drawText(QRect(865, 95, 135, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("上网费5元"));
        painter.drawText(QRect(864, 164, 135, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("香浓咖啡"));
        painter.fillRect(QRect(0, 728, 1024, 40), Qt::black);
        QFont banner(QStringLiteral("Noto Sans CJK SC"));
        banner.setPixelSize(29);
        painter.setFont(banner);
        painter.drawText(QRect(96, 732, 800, 33), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("本次活动由岚溪传媒友情赞助.抽奖活动正在进行中,欢迎参与."));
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
