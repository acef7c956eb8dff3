/*
 * Turns a compound font name into a QFont. The name is split into size, face and style words, the
 * face is looked up in a fixed table of substitutes, and the size is converted from points to
 * pixels. A missing face or size leaves that of the application's font in place.
 */
#include "gui/fonts.h"

#include "gui/text.h"

#include <QGuiApplication>
#include <QStringList>

#include <cmath>

namespace kelvora::gui {

namespace {

struct Substitute
{
    const char *face;
    const char *family;
    QFont::Weight weight;
};

// Faces compared without regard to case.
constexpr Substitute kSubstitutes[] = {
    {"Arial", "Liberation Sans", QFont::Normal},
    {"Arial Black", "Liberation Sans", QFont::Black},
    {"MS Sans Serif", "Liberation Sans", QFont::Normal},
    {"Courier New", "Liberation Mono", QFont::Normal},
    {"Courier", "Liberation Mono", QFont::Normal},
    {"Times New Roman", "Liberation Serif", QFont::Normal},
    {"Verdana", "DejaVu Sans", QFont::Normal},
    {"Tahoma", "DejaVu Sans", QFont::Normal},
};

const Substitute *findSubstitute(const QString &face)
{
    // The whole face is compared, so "Arial Black" does not stop at the row for "Arial".
    for (const Substitute &s : kSubstitutes) {
        if (face.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

} // namespace

FontDescription parseFontName(std::string_view compoundName)
{
    FontDescription described;
    QString rest = cp852ToQString(compoundName).trimmed();
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool ok = false;
        const int size = rest.left(dot).trimmed().toInt(&ok);
        // Only a positive number before the first dot is a size; otherwise the dot and the text
        // before it stay part of the face.
        if (ok && size > 0) {
            described.pointSize = size;
            rest = rest.mid(dot + 1);
        }
    }

    // "10.MS Sans Serif Bold" arrives here as four words: Bold is taken off, Serif ends the loop,
    // and the face is "MS Sans Serif". The last remaining word is kept even if it is a style word.
    QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Style words come after the face, in any order.
    while (words.size() > 1) {
        const QString &last = words.constLast();
        if (last.compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0)
            described.bold = true;
        else if (last.compare(QLatin1String("Italic"), Qt::CaseInsensitive) == 0)
            described.italic = true;
        else if (last.compare(QLatin1String("CE"), Qt::CaseInsensitive) == 0)
            ; // the Central European character set: every face here has it
        else
            break;
        words.removeLast();
    }
    described.face = words.join(QLatin1Char(' '));
    return described;
}

QString substituteFamily(const QString &face)
{
    const Substitute *s = findSubstitute(face);
    return s ? QString::fromLatin1(s->family) : face;
}

QFont toQFont(const FontDescription &described)
{
    QFont font = QGuiApplication::font();
    if (!described.face.isEmpty()) {
        const Substitute *s = findSubstitute(described.face);
        font.setFamily(s ? QString::fromLatin1(s->family) : described.face);
        font.setWeight(s ? s->weight : QFont::Normal);
    }
    // 8 points give 8 * 96 / 72 = 10.67, rounded to 11 pixels.
    if (described.pointSize > 0)
        font.setPixelSize(static_cast<int>(std::lround(described.pointSize * 96.0 / 72.0)));
    // Bold only raises the weight, so "Arial Black Bold" stays at Black.
    if (described.bold && font.weight() < QFont::Bold)
        font.setWeight(QFont::Bold);
    font.setItalic(described.italic);
    return font;
}

QFont fontFromName(std::string_view compoundName)
{
    return toQFont(parseFontName(compoundName));
}

} // namespace kelvora::gui
