/*
 * Checks the conversion between code page 852 and QString in both directions, with each byte value
 * and with text the code page cannot hold.
 */
#include "core/codepage.h"
#include "gui/text.h"

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;

TEST(GuiText, EveryByteSurvivesTheRoundTripThroughQString)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString shown = cp852ToQString(all);
    // One byte gives one character, so the indexes below are also byte values.
    ASSERT_EQ(shown.size(), 256);
    EXPECT_EQ(shown.at(0x9F), QChar(0x010D)); // č
    EXPECT_EQ(shown.at(0xD1), QChar(0x0110)); // Đ
    EXPECT_EQ(qStringToCp852(shown), all);
}

TEST(GuiText, TextFromControls)
{
    EXPECT_EQ(qStringToCp852(QStringLiteral("Pažnja")), cp852("Pažnja"));
    // A decomposed letter (c + combining caron) gives the same byte as č.
    EXPECT_EQ(qStringToCp852(QString::fromUtf8("c\xCC\x8C")), "\x9F");
    // A character outside the code page becomes a single question mark; the rest stays.
    EXPECT_EQ(qStringToCp852(QStringLiteral("5 €")), "5 ?");
    EXPECT_EQ(qStringToCp852(QString(QChar(0xD800))), "?"); // lone surrogate
    EXPECT_EQ(qStringToCp852(QString()), "");
    EXPECT_EQ(cp852ToQString(cp852("Šifra")), QStringLiteral("Šifra"));
}
