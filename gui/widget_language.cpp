#include "gui/widget_language.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace kelvora::gui {

QLocale widgetLocale()
{
    return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
}

bool installWidgetTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    // Whole file names: QTranslator would fall back from a Latin name to the
    // plain "sr" file, which is Cyrillic.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = new QTranslator(QCoreApplication::instance());
    for (const char *name : {"qtbase_sr_Latn.qm", "qtbase_sr@latin.qm"}) {
        const QString file = folder + QLatin1Char('/') + QString::fromLatin1(name);
        if (QFile::exists(file) && translator->load(file) && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace kelvora::gui
