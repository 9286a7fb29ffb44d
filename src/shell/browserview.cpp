/*
 * Requests a page without displaying it: navigate() filters the address and hands it to the
 * loader, which the view does not own.
 */
#include "shell/browserview.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#ifndef RAFFLE_START_PAGE
#define RAFFLE_START_PAGE ""
#endif

namespace raffle {

NetworkStartPageLoader::NetworkStartPageLoader() : m_network(new QNetworkAccessManager) {}

NetworkStartPageLoader::~NetworkStartPageLoader()
{
    delete m_network;
}

void NetworkStartPageLoader::load(const QUrl &address)
{
    QNetworkRequest request(address);
    // Thirty seconds without progress abort the request, which still emits finished and so frees
    // the reply.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    // Nothing looks at the outcome.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

BrowserView::BrowserView(QWidget *parent) : QWidget(parent) {}

void BrowserView::navigate(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // StrictMode accepts "page.html" as a relative URL, so the scheme is tested too.
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty() || !m_loader)
        return;
    m_loader->load(url);
}

QString startPageAddress()
{
    return QString::fromUtf8(RAFFLE_START_PAGE);
}

} // namespace raffle
