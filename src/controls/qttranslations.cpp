#include "controls/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace raffle {

QTranslator *loadQtTranslations(QCoreApplication &application)
{
    // "qt" is the meta catalogue that pulls in qtbase (dialogs, message boxes) and the
    // other modules' catalogues. A folder laid out by hand (the Windows one) may hold only
    // qtbase's, which has every text the dialogs and message boxes show.
    auto *translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
        !translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace raffle
