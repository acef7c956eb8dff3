/*
 * Names the widgets' locale and installs the built-in Serbian translation into the application.
 */
#include "gui/widget_language.h"

#include <QCoreApplication>
#include <QTranslator>

#include <span>

namespace kelvora::gui {

// The compiled translation of Qt's texts (translations/qt_sr_Latn.ts), built in.
std::span<const unsigned char> qtSerbianTranslation();

QLocale widgetLocale()
{
    return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
}

bool installWidgetTranslations()
{
    // Set only on success: later calls then return at once, while a failed attempt can be
    // repeated.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    // QTranslator does not copy this data, so the bytes must outlive the translator.
    const std::span<const unsigned char> bytes = qtSerbianTranslation();
    auto translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(bytes.data(), static_cast<int>(bytes.size())) && QCoreApplication::installTranslator(translator)) {
        installed = translator;
        return true;
    }
    // Otherwise the unused translator would live on as a child of the application.
    delete translator;
    return false;
}

} // namespace kelvora::gui
