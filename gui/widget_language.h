#pragma once

// The language of Qt's own widgets: Serbian Latin month and day names in the
// calendar, Serbian captions in the file dialogs and standard buttons. The
// program's own number and date formats do not follow it: QLocale's default
// stays the locale of the run-time formats.

#include <QLocale>

namespace kelvora::gui {

// Serbian, Latin script, Serbia.
QLocale widgetLocale();

// Loads the program's Serbian Latin translation of the Qt texts it shows (file
// and print dialogs, standard buttons, edit menus) into the application: Debian
// ships none, and a neighbouring language would put its own words (Croatian
// "Računalo", "Spremi") beside the program's Serbian. Once per run; false only
// when Qt refuses the built-in translation (the captions then stay English).
bool installWidgetTranslations();

} // namespace kelvora::gui
