#pragma once

// The one place where program text (CP852 bytes) meets Qt's QString.

#include <QString>

#include <string>
#include <string_view>

namespace kelvora::gui {

// CP852 program text to a QString for showing it.
QString cp852ToQString(std::string_view cp852);

// Text read from a control back to CP852. Composed and decomposed letters
// give the same bytes; a character CP852 lacks becomes "?".
std::string qStringToCp852(const QString &text);

} // namespace kelvora::gui
