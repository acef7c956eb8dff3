#pragma once

// Fonts as the screens name them: the point size, a dot and the face name,
// with the words "Bold" and "Italic" (and the character-set word "CE") after
// the face: "8.Arial", "10.MS Sans Serif Bold", "8.Times New Roman Bold CE".

#include <QFont>
#include <QString>

#include <string_view>

namespace kelvora::gui {

struct FontDescription
{
    int pointSize = 0; // 0: no size given
    QString face;      // as written, without the style words
    bool bold = false;
    bool italic = false;
};

FontDescription parseFontName(std::string_view compoundName);

// The installed family that stands in for a face of the original desktop
// (Arial -> Liberation Sans ...); a face not in the table is returned as is.
QString substituteFamily(const QString &face);

// The QFont of a compound name. Sizes are points of a 96-dpi screen, turned
// into pixels so that layouts given in pixels keep their proportions on any
// display. An empty name gives the application's font.
QFont fontFromName(std::string_view compoundName);
QFont toQFont(const FontDescription &described);

} // namespace kelvora::gui
