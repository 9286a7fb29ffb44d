// A kiosk's ledger after a day of draws, for a look at the operator's console: one event
// applied at 09:00 with four prizes, landings through the ledger itself from 09:00 to 21:00
// (busier at noon and in the evening), a photo after some awards and a few voids by the
// operator, all on the day the clock reads.
//
//   prepare_day FOLDER
#include "core/filepath.h"
#include "core/gbk.h"
#include "ledger/ledger.h"
#include "support/virtualclock.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

using namespace raffle;

namespace {

// A photo of the winner as the camera panel saves it: a JPEG of 250 x 250, here a coloured
// card with the landing's number, so that thumbnails can be told apart.
void savePhoto(const QString &file, int landing, QRgb colour)
{
    QImage image(250, 250, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(90);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(landing));
    painter.end();
    image.save(file, "JPG");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: prepare_day FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder + QStringLiteral("/okpic")))
        return 1;
    const std::filesystem::path file = pathFromQt(folder) / "raffle.db";
    std::filesystem::remove(file);
    VirtualClock clock;
    std::unique_ptr<Ledger> ledger = openSqliteLedger(file, "机台一"_gbk, clock);
    const QDate day = QDate::currentDate();
    LedgerSettings settings;
    const char *names[] = {"电饭煲", "保温杯", "雨伞", "钥匙扣"};
    const int stocks[] = {30, 200, 300, 800};
    for (std::size_t i = 0; i < 4; ++i) {
        settings.prizes[i].name = gbk::encodeOrEmpty(QString::fromUtf8(names[i]));
        settings.prizes[i].stock = stocks[i];
        settings.prizes[i].quantity = std::to_string(stocks[i]);
    }
    settings.slogan = "新年快乐"_gbk;
    ledger->recordApply(QDateTime(day, QTime(9, 0)), settings);

    QRandomGenerator random(20261216);
    int landings = 0;
    for (int minute = 0; minute < 12 * 60; ++minute) {
        // Draws per minute: a quiet morning, a lunch peak and a busier evening.
        const double hour = 9 + minute / 60.0;
        const double rate =
            0.6 + 1.6 * std::exp(-std::pow(hour - 12.5, 2)) + 2.2 * std::exp(-std::pow(hour - 19, 2) / 2);
        const int draws = static_cast<int>(rate + random.generateDouble());
        for (int draw = 0; draw < draws; ++draw) {
            const QDateTime time = QDateTime(day, QTime(9, 0)).addSecs(minute * 60 + draw * 15);
            // A needle on one of eight areas; a quarter of them on no prize.
            std::vector<int> touched;
            const int area = random.bounded(8);
            if (area < 6)
                touched = {area % 4 + 1};
            ++landings;
            const LandingOutcome outcome =
                ledger->recordLanding({time, touched, "8800" + std::to_string(1000 + random.bounded(9000))});
            if (outcome.slot != 0 && random.bounded(3) == 0) {
                const std::string name = "okpic/" + std::to_string(landings) + ".jpg";
                const QRgb colours[] = {qRgb(200, 90, 80), qRgb(200, 170, 40), qRgb(40, 150, 160), qRgb(140, 80, 140)};
                savePhoto(folder + u'/' + QString::fromStdString(name), landings, colours[outcome.slot - 1]);
                ledger->recordPhoto(time.addSecs(20), name);
            }
            if (outcome.slot != 0 && random.bounded(12) == 0) {
                const char *reason = random.bounded(2) ? "未到场领取" : "误操作";
                ledger->voidAward(landings, time.addSecs(600), gbk::encodeOrEmpty(QString::fromUtf8(reason)));
            }
        }
    }
    // The last hour's void: a winner who took a prize twice.
    const std::vector<WinnerRow> latest = ledger->awardsNewestFirst({}, 0, 3);
    if (latest.size() == 3 && !latest[2].voided())
        ledger->voidAward(latest[2].landingId, QDateTime(day, QTime(21, 5)), "其他: 重复领取"_gbk);
    std::printf("%d landings, %zu awards standing\n", landings, ledger->winners(false).size());
    return ledger->problem().empty() ? 0 : 1;
}
