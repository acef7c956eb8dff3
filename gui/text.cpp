/*
 * Converts character by character between CP852 bytes and Unicode.
 */
#include "gui/text.h"

#include "core/codepage.h"

#include <QList>

namespace kelvora::gui {

QString cp852ToQString(std::string_view cp852)
{
    QString out;
    out.reserve(static_cast<qsizetype>(cp852.size()));
    for (const char c : cp852)
        out += QChar(static_cast<char16_t>(cp852ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string qStringToCp852(const QString &text)
{
    // "c" followed by a combining caron becomes the single letter "č", which CP852 has; left
    // apart, the caron would be looked up by itself.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    std::string out;
    out.reserve(static_cast<std::size_t>(composed.size()));
    // Whole code points, so a surrogate pair gives one "?" and not two.
    for (const char32_t ch : composed.toUcs4()) {
        const int code = unicodeToCp852(ch);
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

} // namespace kelvora::gui
