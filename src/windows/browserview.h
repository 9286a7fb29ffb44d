#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

namespace raffle {

// Loads a page nobody sees. Behind an interface so that tests can watch the request.
class StartPageLoader {
public:
    virtual ~StartPageLoader() = default;
    virtual void load(const QUrl &address) = 0;
};

// The loader the program runs with. With a start address built in, it fetches the page
// and throws it away (a failed load changes nothing and shows nothing). Without one the
// program is built without any network code at all, which keeps its start quick.
std::unique_ptr<StartPageLoader> makeStartPageLoader();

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
