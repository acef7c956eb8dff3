#pragma once

// The language of Qt's own widgets: Serbian Latin month and day names in the
// calendar, Serbian captions in the file dialogs and standard buttons. The
// program's own number and date formats do not follow it: QLocale's default
// stays the locale of the run-time formats.

#include <QLocale>

namespace kelvora::gui {

// Serbian, Latin script, Serbia.
QLocale widgetLocale();

// Loads Qt's translations of its widgets into the application: Serbian Latin
// where installed. Never a neighbouring language: Croatian would put its own
// words ("Računalo", "Spremi") beside the program's Serbian. Once per run;
// false when it is not installed (Debian ships none): the captions stay English.
bool installWidgetTranslations();

} // namespace kelvora::gui
