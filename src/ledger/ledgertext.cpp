#include "ledger/ledgertext.h"

#include "core/gbk.h"

#include <QCryptographicHash>

#include <cstdlib>

namespace raffle::ledgertext {

LedgerEvent asShown(LedgerEvent event)
{
    for (Prize &prize : event.settings.prizes) {
        if (prize.quantity == "0")
            prize.name = noPrizeText();
    }
    return event;
}

std::string toUtf8(const std::string &gbkText)
{
    return gbk::decode(gbkText).toStdString();
}

std::string toGbk(const std::string &utf8)
{
    return gbk::encodeEncodable(QString::fromStdString(utf8));
}

std::string timeText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString text =
        time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
        QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text.toStdString();
}

qint64 utcMilliseconds(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

std::string pictureHash(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace raffle::ledgertext
