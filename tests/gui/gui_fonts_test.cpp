/*
 * Checks how a font name such as "10.Verdana Italic Bold" becomes a QFont. The name is first split
 * into size, face and styles; then the face is replaced by a substitute family and the points
 * become pixels.
 */
#include "gui/fonts.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace kelvora::gui;

TEST(GuiFonts, CompoundNamesAreParsed)
{
    struct Case
    {
        const char *name;
        int size;
        const char *face;
        bool bold;
        bool italic;
    };
    // Style words may come in either order and in small letters, and "CE" is dropped wherever it
    // stands. "Black" stays in the face. A name without a number gives size 0.
    const Case cases[] = {
        {"8.Arial", 8, "Arial", false, false},
        {"10.MS Sans Serif Bold", 10, "MS Sans Serif", true, false},
        {"8.Times New Roman Bold CE", 8, "Times New Roman", true, false},
        {"12.Courier New CE Bold", 12, "Courier New", true, false},
        {"10.Verdana Italic Bold", 10, "Verdana", true, true},
        {"24.Arial Black", 24, "Arial Black", false, false},
        {"8.Ms Sans Serif bold", 8, "Ms Sans Serif", true, false},
        {"Arial", 0, "Arial", false, false},
        {" 18.Tahoma ", 18, "Tahoma", false, false},
        {"", 0, "", false, false},
    };
    for (const Case &c : cases) {
        const FontDescription described = parseFontName(c.name);
        EXPECT_EQ(described.pointSize, c.size) << c.name;
        EXPECT_EQ(described.face, QString::fromLatin1(c.face)) << c.name;
        EXPECT_EQ(described.bold, c.bold) << c.name;
        EXPECT_EQ(described.italic, c.italic) << c.name;
    }
}

TEST(GuiFonts, FacesAreSubstitutedAndSizedFor96Dpi)
{
    struct Case
    {
        const char *name;
        const char *family;
        int pixelSize;
        int weight;
    };
    // Pixels are points times 96 / 72, rounded: 8 gives 10.67 and so 11, 10 gives 13, 12 gives 16.
    // "Arial Black" shares its family with Arial and differs by weight.
    const Case cases[] = {
        {"8.Arial", "Liberation Sans", 11, QFont::Normal},
        {"8.MS Sans Serif Bold", "Liberation Sans", 11, QFont::Bold},
        {"10.MS Sans Serif Bold", "Liberation Sans", 13, QFont::Bold},
        {"8.Courier New CE", "Liberation Mono", 11, QFont::Normal},
        {"8.Courier NEW", "Liberation Mono", 11, QFont::Normal},
        {"8.Times New Roman Bold", "Liberation Serif", 11, QFont::Bold},
        {"12.Verdana Bold", "DejaVu Sans", 16, QFont::Bold},
        {"24.Arial Black", "Liberation Sans", 32, QFont::Black},
    };
    for (const Case &c : cases) {
        const QFont font = fontFromName(c.name);
        EXPECT_EQ(font.family(), QString::fromLatin1(c.family)) << c.name;
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.name;
        EXPECT_EQ(font.weight(), c.weight) << c.name;
        // The substitute is installed, so no other face stands in for it.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family)) << c.name;
    }
    EXPECT_TRUE(fontFromName("10.Verdana Italic").italic());
    // A face without a substitute passes unchanged.
    EXPECT_EQ(substituteFamily(QStringLiteral("Wingdings")), QStringLiteral("Wingdings"));
}

TEST(GuiFonts, AnEmptyNameGivesTheApplicationFont)
{
    // An empty name parses to size 0 and no face, so it must not be built into a font of its own.
    EXPECT_EQ(fontFromName(""), QApplication::font());
}
