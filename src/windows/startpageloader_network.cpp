// Built when a start address is set: the hidden browser fetches it once at start.
#include "windows/browserview.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace raffle {

namespace {

class NetworkStartPageLoader final : public StartPageLoader {
public:
    void load(const QUrl &address) override
    {
        QNetworkRequest request(address);
        request.setTransferTimeout(30000);
        QNetworkReply *reply = m_network.get(request);
        // Nothing looks at the outcome.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace

std::unique_ptr<StartPageLoader> makeStartPageLoader()
{
    return std::make_unique<NetworkStartPageLoader>();
}

} // namespace raffle
