// Draws every picture of the program and writes them, with their resource list, into the
// directory given as the only argument.
#include "paint.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One picture to make. `size` is what `draw` has to return, checked before the picture is saved,
// and the ending of `name` picks the encoder.
struct Output {
    QString name;
    QSize size;
    std::function<QImage()> draw;
};

// Writes the names relative to the list's own folder, where Qt's resource compiler looks them up;
// wheel.jpg becomes :/art/wheel.jpg. Nothing is escaped, so a name must not hold XML characters
// such as & or <. False when the file cannot be opened or the write comes back short.
bool writeResourceList(const QDir &dir, const std::vector<QString> &names)
{
    QFile f(dir.filePath(QStringLiteral("assets.qrc")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "<RCC>\n  <qresource prefix=\"/art\">\n";
    for (const QString &n : names)
        text += "    <file>" + n.toUtf8() + "</file>\n";
    text += "  </qresource>\n</RCC>\n";
    return f.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    // No display is needed: everything is painted into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it. It also
    // takes Qt's own options out of argc and argv, which is why the arguments are counted only
    // afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    // The background is written first; pictures laid over it take their ground from the
    // decoded file, so they match what the window shows pixel for pixel.
    const QString bgName = QStringLiteral("main_background.jpg");
    if (!art::saveJpeg(art::mainBackground(), dir.filePath(bgName)))
        return 1;
    // A file that cannot be decoded gives a null image, whose size fails the check below, so no
    // picture is cut from an empty ground.
    const QImage bg = QImage(dir.filePath(bgName)).convertToFormat(QImage::Format_RGB32);
    if (bg.size() != QSize(1024, 768)) {
        std::fprintf(stderr, "cannot read back %s\n", qPrintable(bgName));
        return 1;
    }
    const QImage startGround = bg.copy(art::kStartButtonRect);

    using art::ButtonState;
    // Nothing is drawn yet: the functions run in the loop below. Several hold references to `bg`
    // and `startGround`, so both must outlive the table.
    const std::vector<Output> outputs{
        {QStringLiteral("wheel.jpg"), {500, 500}, art::wheel},
        {QStringLiteral("pointer.png"), {23, 320}, art::pointer},
        {QStringLiteral("start_normal.png"),
         {130, 130},
         [&] { return art::startButton(ButtonState::Normal, startGround); }},
        {QStringLiteral("start_hover.png"),
         {130, 130},
         [&] { return art::startButton(ButtonState::Hover, startGround); }},
        {QStringLiteral("start_disabled.png"),
         {130, 130},
         [&] { return art::startButton(ButtonState::Disabled, startGround); }},
        {QStringLiteral("power_scale.png"), {18, 200}, art::powerScale},
        {QStringLiteral("power_cover.png"), {18, 200}, [&] { return bg.copy(art::kPowerBarRect); }},
        {QStringLiteral("about_badge.png"), {177, 55}, art::aboutBadge},
        {QStringLiteral("close_normal.png"), {25, 25}, [] { return art::closeButton(false); }},
        {QStringLiteral("close_hover.png"), {25, 25}, [] { return art::closeButton(true); }},
        {QStringLiteral("nophoto.jpg"), {180, 227}, art::noPhoto},
        {QStringLiteral("capsule_strip.png"), {252, 22}, art::capsuleStrip},
        {QStringLiteral("congratulation.jpg"), {450, 276}, art::congratulation},
        {QStringLiteral("icon.png"), {64, 64}, art::programIcon},
    };

    std::vector<QString> names{bgName};
    for (const Output &o : outputs) {
        const QImage img = o.draw();
        // The sizes in the table are a second statement of what the drawing functions produce;
        // changing one side alone stops the run here.
        if (img.size() != o.size) {
            std::fprintf(stderr, "%s drawn at %dx%d, expected %dx%d\n", qPrintable(o.name), img.width(), img.height(),
                         o.size.width(), o.size.height());
            return 1;
        }
        const QString path = dir.filePath(o.name);
        // Only the exact ending .jpg selects JPEG, any other name is written as PNG. Both
        // functions print their own error, so the caller just leaves.
        const bool ok = o.name.endsWith(QLatin1String(".jpg")) ? art::saveJpeg(img, path) : art::savePng(img, path);
        if (!ok)
            return 1;
        names.push_back(o.name);
    }
    // The list comes last: a run that fails earlier leaves the pictures saved so far but writes no
    // list.
    if (!writeResourceList(dir, names)) {
        std::fprintf(stderr, "cannot write assets.qrc\n");
        return 1;
    }
    std::printf("wrote %zu pictures to %s\n", names.size(), qPrintable(dir.absolutePath()));
    return 0;
}
