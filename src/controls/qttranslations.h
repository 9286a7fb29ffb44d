#pragma once

class QCoreApplication;
class QTranslator;

namespace raffle {

// Qt's own texts in Chinese whatever the system's locale: the buttons of every message
// box (确定), the picture chooser (打开, 取消, 查找范围 ...). Loads Qt's Simplified Chinese
// catalogue from Qt's translations folder and installs it in the application, which owns
// it. Returns the installed translator, or nullptr when the catalogue is missing (Qt's
// English texts then stay).
QTranslator *loadQtTranslations(QCoreApplication &application);

} // namespace raffle
