// A kiosk without its windows, for the tests and benchmarks that run several kiosks
// against one ledger: it opens the ledger as the program does (openLedger) under its own
// kiosk name and applies a prize table, lands on random slots, or claims member cards at
// one wall-clock moment. Each outcome goes to the log as one line, written at once, so that
// the log holds every committed landing even when the process is killed:
//
//   applied
//   landing <seq> <landed slot> committed <slot awarded> <stock left> <winner count> <asked> <answered>
//   landing <seq> <landed slot> not-committed
//   claim <card> accepted|already-played|unavailable
//
// Landing <seq> carries the card "<kiosk>-<seq>", by which a test finds it on the server.
// <asked> and <answered> are the system's monotonic clock in microseconds around the call,
// comparable between the drivers of one machine.
// While the ledger is unreachable the driver calls retry() every 100 ms, as the kiosk does
// every 5 s, and gives up (exit 1) after --give-up seconds.
//
//   kioskdriver --connection STRING --kiosk NAME --log FILE
//               [--apply S1,S2,S3,S4 [--limits L1,L2,L3,L4]] [--landings N [--seed K]]
//               [--claim C1,C2,... --at UNIX_MS]
//
// --limits gives the applied prizes daily limits ("-" for none).
#include "core/clock.h"
#include "core/gbk.h"
#include "ledger/ledger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

using namespace raffle;

namespace {

std::string microseconds(std::chrono::steady_clock::time_point time)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count());
}

struct Options {
    std::string connection;
    std::string kiosk;
    std::string log;
    QStringList apply;
    QStringList limits;
    int landings = 0;
    quint32 seed = 1;
    QStringList claims;
    qint64 at = 0;
    int giveUpSeconds = 60;
};

bool parse(const QStringList &arguments, Options &options)
{
    std::map<QString, QString> values;
    for (int i = 1; i + 1 < arguments.size(); i += 2)
        values[arguments[i]] = arguments[i + 1];
    if ((arguments.size() - 1) % 2 != 0 || !values.count(QStringLiteral("--kiosk")) ||
        !values.count(QStringLiteral("--log")) || !values.count(QStringLiteral("--connection")))
        return false;
    options.connection = values[QStringLiteral("--connection")].toStdString();
    options.kiosk = gbk::encodeOrEmpty(values[QStringLiteral("--kiosk")]);
    options.log = values[QStringLiteral("--log")].toStdString();
    options.apply = values[QStringLiteral("--apply")].split(u',', Qt::SkipEmptyParts);
    options.limits = values[QStringLiteral("--limits")].split(u',', Qt::SkipEmptyParts);
    options.landings = values[QStringLiteral("--landings")].toInt();
    options.seed = values[QStringLiteral("--seed")].toUInt();
    options.claims = values[QStringLiteral("--claim")].split(u',', Qt::SkipEmptyParts);
    options.at = values[QStringLiteral("--at")].toLongLong();
    if (values.count(QStringLiteral("--give-up")))
        options.giveUpSeconds = values[QStringLiteral("--give-up")].toInt();
    return (options.apply.isEmpty() || options.apply.size() == 4) &&
           (options.limits.isEmpty() || (options.apply.size() == 4 && options.limits.size() == 4));
}

class Log {
public:
    explicit Log(const std::string &path) : m_file(std::fopen(path.c_str(), "a")) {}
    ~Log()
    {
        if (m_file)
            std::fclose(m_file);
    }
    bool ok() const { return m_file != nullptr; }
    void line(const std::string &text)
    {
        std::fputs((text + "\n").c_str(), m_file);
        std::fflush(m_file);
    }

private:
    std::FILE *m_file;
};

// Waits for the ledger as the kiosk does, only more often; false after the give-up time.
bool waitUntilReachable(Ledger &ledger, int giveUpSeconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(giveUpSeconds);
    while (!ledger.reachable()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ledger.retry();
    }
    return true;
}

const char *claimText(CardClaim claim)
{
    switch (claim) {
    case CardClaim::Accepted:
        return "accepted";
    case CardClaim::AlreadyPlayed:
        return "already-played";
    case CardClaim::Unavailable:
        return "unavailable";
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    if (!parse(application.arguments(), options)) {
        std::fprintf(
            stderr,
            "usage: kioskdriver --connection STRING --kiosk NAME --log FILE [--apply S1,S2,S3,S4 "
            "[--limits L1,L2,L3,L4]] [--landings N [--seed K]] [--claim C1,C2,... --at UNIX_MS] [--give-up SECONDS]\n");
        return 2;
    }
    Log log(options.log);
    if (!log.ok()) {
        std::fprintf(stderr, "kioskdriver: cannot write %s\n", options.log.c_str());
        return 2;
    }
    SystemClock clock;
    std::unique_ptr<Ledger> ledger = openLedger(options.connection, {}, options.kiosk, clock);
    if (!waitUntilReachable(*ledger, options.giveUpSeconds)) {
        std::fprintf(stderr, "kioskdriver: %s\n", gbk::decode(ledger->problem()).toLocal8Bit().constData());
        return 1;
    }

    if (!options.apply.isEmpty()) {
        LedgerSettings settings;
        const char *names[] = {"电饭煲", "保温杯", "雨伞", "钥匙扣"};
        for (std::size_t i = 0; i < 4; ++i) {
            Prize &prize = settings.prizes[i];
            prize.name = gbk::encodeOrEmpty(QString::fromUtf8(names[i]));
            prize.stock = options.apply[static_cast<int>(i)].toInt();
            prize.quantity = std::to_string(prize.stock);
            bool isLimit = false;
            const int limit = options.limits.value(static_cast<int>(i)).toInt(&isLimit);
            if (isLimit)
                settings.plan.perSlot[i].dailyLimit = limit;
        }
        ledger->recordApply(QDateTime::currentDateTime(), settings);
        if (!ledger->problem().empty()) {
            std::fprintf(stderr, "kioskdriver: %s\n", gbk::decode(ledger->problem()).toLocal8Bit().constData());
            return 1;
        }
        log.line("applied");
    }

    if (!options.claims.isEmpty()) {
        // Every driver waits for the same moment on the wall clock, so that the claims
        // reach the server together.
        const qint64 wait = options.at - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        const QDate day = QDate::currentDate();
        for (const QString &card : options.claims)
            log.line("claim " + card.toStdString() + " " + claimText(ledger->claimCard(day, card.toStdString())));
    }

    QRandomGenerator random(options.seed);
    const std::string kioskLabel = gbk::decode(options.kiosk).toStdString();
    int committed = 0;
    for (int seq = 1; committed < options.landings; ++seq) {
        if (!waitUntilReachable(*ledger, options.giveUpSeconds)) {
            std::fprintf(stderr, "kioskdriver: %s\n", gbk::decode(ledger->problem()).toLocal8Bit().constData());
            return 1;
        }
        const int slot = static_cast<int>(random.bounded(1, 5));
        LandingRequest landing;
        landing.time = QDateTime::currentDateTime();
        landing.touchedSlots = {slot};
        landing.card = gbk::encodeOrEmpty(QString::fromStdString(kioskLabel + "-" + std::to_string(seq)));
        const auto asked = std::chrono::steady_clock::now();
        const LandingOutcome outcome = ledger->recordLanding(landing);
        const auto answered = std::chrono::steady_clock::now();
        const std::string head = "landing " + std::to_string(seq) + " " + std::to_string(slot);
        if (!outcome.committed) {
            log.line(head + " not-committed");
            continue;
        }
        ++committed;
        log.line(head + " committed " + std::to_string(outcome.slot) + " " + std::to_string(outcome.stockLeft) + " " +
                 std::to_string(outcome.winnerCount) + " " + microseconds(asked) + " " + microseconds(answered));
    }
    // A kiosk that runs on settles its doubts at the next retry: so does the driver, before
    // it ends, so that the server holds no award a driver was never told of.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(options.giveUpSeconds);
    while (ledger->pendingCount() != 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            std::fprintf(stderr, "kioskdriver: %zu records still in doubt\n", ledger->pendingCount());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ledger->retry();
    }
    return 0;
}
