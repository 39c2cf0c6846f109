/*
 * Sets the default locale first, then loads and installs Qt's translation, so dates stay Chinese
 * even when loading fails.
 */
#include "kit/services/ChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorrin::app {

bool installChineseTexts() {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(QCoreApplication::instance()); // lives as long as the application
    // Looks for names built from prefix and locale, such as qtbase_zh_CN.qm.
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Otherwise the unused translator would stay the application's child until exit.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace quorrin::app
