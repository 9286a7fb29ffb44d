/*
 * Parses the address strictly and passes it to the loader it was given; an address without a
 * scheme, or a missing loader, ends the request silently.
 */
#include "windows/browserview.h"

#ifndef RAFFLE_START_PAGE
#define RAFFLE_START_PAGE ""
#endif

namespace raffle {

BrowserView::BrowserView(QWidget *parent) : QWidget(parent) {}

void BrowserView::navigate(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty() || !m_loader)
        return;
    m_loader->load(url);
}

QString startPageAddress()
{
    return QString::fromUtf8(RAFFLE_START_PAGE);
}

} // namespace raffle
