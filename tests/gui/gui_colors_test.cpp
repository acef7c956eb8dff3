/*
 * Checks the conversion between the program's colour numbers, QColor and the automation colour
 * format, and the setting of widget colours by number. One int carries two kinds of colour: small
 * numbers name palette or system colours, and rgbColor packs a triple into a number that
 * isRgbColor can tell from them. toQColor accepts both kinds and returns an invalid QColor for a
 * number that names nothing, which the widget setters report as false.
 */
#include "gui/colors.h"

#include <QLineEdit>
#include <QPalette>

#include <gtest/gtest.h>

using namespace kelvora::gui;

TEST(GuiColors, PaletteAndSystemColours)
{
    struct Case
    {
        int number;
        QColor colour;
    };
    const Case cases[] = {
        {color::White, QColor(255, 255, 255)},   {color::Black, QColor(0, 0, 0)},
        {color::Background, QColor(255, 255, 255)}, {color::Blue, QColor(0, 0, 255)},
        {color::Red, QColor(255, 0, 0)},         {color::Pink, QColor(255, 0, 255)},
        {color::Cyan, QColor(0, 255, 255)},      {color::DarkGray, QColor(128, 128, 128)},
        {color::DarkRed, QColor(128, 0, 0)},     {color::DarkGreen, QColor(0, 128, 0)},
        {color::PaleGray, QColor(192, 192, 192)}, {color::ButtonText, QColor(0, 0, 0)},
        {color::EntryBackground, QColor(255, 255, 255)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toQColor(c.number), c.colour) << c.number;

    // Every palette index names a colour; unknown numbers name none.
    for (int i = -2; i <= 15; ++i)
        EXPECT_TRUE(toQColor(i).isValid()) << i;
    EXPECT_TRUE(toQColor(color::ButtonFace).isValid());
    // 16 and -3 lie just outside the range checked above, one past each end.
    EXPECT_FALSE(toQColor(16).isValid());
    EXPECT_FALSE(toQColor(-3).isValid());
}

TEST(GuiColors, TheFourTableStatesAndTheFocusAreTellable)
{
    // Fills of the waiter panel's tables: free, own, another waiter's, none.
    const QColor fills[] = {toQColor(color::Cyan), toQColor(color::Neutral), toQColor(color::Pink),
                            toQColor(color::Blue)};
    // Compares each pair once, six comparisons for the four fills.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(fills[i], fills[j]);
    }
    EXPECT_NE(toQColor(color::Focused), toQColor(color::Unfocused));
}

TEST(GuiColors, RgbTriplesAndAutomationColours)
{
    // A packed triple needs a mark of its own: without one, rgbColor(0, 0, 0) would equal the
    // number 0 and be read as a palette entry.
    const int salmon = rgbColor(255, 128, 128);
    EXPECT_TRUE(isRgbColor(salmon));
    EXPECT_EQ(toQColor(salmon), QColor(255, 128, 128));
    EXPECT_TRUE(isRgbColor(rgbColor(0, 0, 0)));
    EXPECT_EQ(toQColor(rgbColor(0, 0, 0)), QColor(0, 0, 0)); // black, not palette 0
    for (int i = -58; i <= 15; ++i)
        EXPECT_FALSE(isRgbColor(i)) << i;

    // The automation format keeps red in the lowest byte and blue in the highest, so 12, 34, 56
    // becomes 0x563412 and pure blue becomes 0xFF0000.
    EXPECT_EQ(toAutomationColor(rgbColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(toAutomationColor(color::Blue), 0xFF0000);
    EXPECT_EQ(fromAutomationColor(0x563412), rgbColor(0x12, 0x34, 0x56));
    EXPECT_EQ(fromQColor(QColor(1, 2, 3)), rgbColor(1, 2, 3));
}

TEST(GuiColors, WidgetsTakeColourNumbers)
{
    QLineEdit edit;
    ASSERT_TRUE(setBackgroundColor(&edit, color::Focused));
    ASSERT_TRUE(setForegroundColor(&edit, color::Blue));
    // Focused was set but Neutral is compared, so the two numbers have to give the same colour.
    EXPECT_EQ(edit.palette().color(QPalette::Base), toQColor(color::Neutral));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 255));

    // A refused number must leave the whole palette as it was, not only the background role.
    const QPalette before = edit.palette();
    EXPECT_FALSE(setBackgroundColor(&edit, 99));
    EXPECT_EQ(edit.palette(), before);
}
