#include "windows/keyboardkeeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace raffle {

namespace {

// Windows that take the keyboard: ordinary windows and dialogs. Menus, tool tips and
// the file dialog's drop-down lists handle the keyboard themselves and hand it back.
bool takesKeyboard(const QWidget &widget)
{
    if (!widget.isWindow())
        return false;
    const Qt::WindowType type = widget.windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !widget.testAttribute(Qt::WA_ShowWithoutActivating) &&
           !(widget.windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

} // namespace

KeyboardKeeper::KeyboardKeeper(QWidget &home) : QObject(&home), m_home(&home)
{
    qApp->installEventFilter(this);
}

KeyboardKeeper::~KeyboardKeeper()
{
    qApp->removeEventFilter(this);
}

void KeyboardKeeper::giveKeyboardTo(QWidget &window)
{
    // The request reaches X only once the window is mapped: the platform window defers
    // it until then, so a window may ask while it is being shown.
    if (QWindow *handle = window.window()->windowHandle())
        handle->requestActivate();
}

bool KeyboardKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_home && takesKeyboard(*widget)) {
            if (type == QEvent::Show)
                shown(*widget);
            else
                hidden(*widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardKeeper::shown(QWidget &window)
{
    m_above.erase(std::remove(m_above.begin(), m_above.end(), &window), m_above.end());
    m_above.emplace_back(&window);
    // The show event comes before the native window exists for a first show; ask again
    // once the show has gone through.
    giveKeyboardTo(window);
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        if (target && target->isVisible())
            giveKeyboardTo(*target);
    });
}

void KeyboardKeeper::hidden(QWidget &window)
{
    m_above.erase(std::remove_if(m_above.begin(), m_above.end(),
                                 [&window](const QPointer<QWidget> &w) { return !w || w == &window; }),
                  m_above.end());
    for (auto it = m_above.rbegin(); it != m_above.rend(); ++it) {
        if ((*it)->isVisible()) {
            giveKeyboardTo(**it);
            return;
        }
    }
    if (m_home && m_home->isVisible())
        giveKeyboardTo(*m_home);
}

} // namespace raffle
