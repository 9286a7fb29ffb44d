#pragma once

#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;

namespace raffle {

// Loads a page nobody sees. Behind an interface so that tests can watch the request.
class StartPageLoader {
public:
    virtual ~StartPageLoader() = default;
    virtual void load(const QUrl &address) = 0;
};

// Fetches the page and throws it away; a failed load changes nothing and shows nothing.
class NetworkStartPageLoader final : public StartPageLoader {
public:
    NetworkStartPageLoader();
    ~NetworkStartPageLoader() override;
    void load(const QUrl &address) override;

private:
    QNetworkAccessManager *m_network = nullptr;
};

// The hidden 16 x 16 browser control. Silent: it shows no dialogs of its own.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    explicit BrowserView(QWidget *parent = nullptr);

    void setLoader(StartPageLoader *loader) { m_loader = loader; }

    // Loads the address; an empty or invalid address loads nothing.
    void navigate(const QString &address);

private:
    StartPageLoader *m_loader = nullptr;
};

// The start address fixed at build time; empty by default.
QString startPageAddress();

} // namespace raffle
