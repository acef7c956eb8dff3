#include "gui/colors.h"
#include "gui/pixmap_cache_flush.h"
#include "gui/style_palette.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyleOption>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora::gui;

namespace {

// The palette key the style draws a header with, for a new table of the given base colour.
quint64 headerStyleKey(Qt::GlobalColor base)
{
    QWidget window;
    auto *table = new QTableView(&window);
    QPalette colours = table->palette();
    colours.setColor(QPalette::Base, base);
    table->setPalette(colours);
    shareStylePalette(table->horizontalHeader());
    QStyleOption option;
    option.initFrom(table->horizontalHeader());
    return option.palette.cacheKey();
}

// The palette key the style draws the button of a new, shown screen with: a window in
// a colour of its own, as the screens are.
quint64 buttonStyleKey(int colour)
{
    QWidget window;
    setBackgroundColor(&window, colour);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    window.show();
    QStyleOptionButton option;
    option.initFrom(button);
    EXPECT_EQ(button->palette().color(QPalette::Window), toQColor(colour));
    return option.palette.cacheKey();
}

} // namespace

// Each sale's screens are new windows: their buttons are drawn under the keys of the
// last sale's, so the style's cache keeps no key per sale.
TEST(StylePalette, ButtonsOfEachNewScreenAreDrawnUnderTheSameKeys)
{
    SharedButtonPalettes shared;
    const quint64 cyan = buttonStyleKey(color::Cyan);
    EXPECT_EQ(buttonStyleKey(color::Cyan), cyan);
    const quint64 white = buttonStyleKey(color::White);
    EXPECT_NE(white, cyan);
    EXPECT_EQ(buttonStyleKey(color::White), white);
}

// New screens with the same colours are drawn under the same keys; other colours are
// not mixed up with them.
TEST(StylePalette, SameColoursShareThePaletteTheStyleKeysOn)
{
    const quint64 yellow = headerStyleKey(Qt::yellow);
    EXPECT_EQ(headerStyleKey(Qt::yellow), yellow);
    const quint64 cyan = headerStyleKey(Qt::cyan);
    EXPECT_NE(cyan, yellow);
    EXPECT_EQ(headerStyleKey(Qt::cyan), cyan);

    QWidget window;
    auto *table = new QTableView(&window);
    QPalette colours = table->palette();
    colours.setColor(QPalette::Base, Qt::cyan);
    table->setPalette(colours);
    shareStylePalette(table->horizontalHeader());
    EXPECT_EQ(table->horizontalHeader()->palette().color(QPalette::Base), QColor(Qt::cyan));
}

TEST(PixmapCacheFlush, AClosedWindowEmptiesThePixmapCache)
{
    PixmapCacheFlush flush;
    QPixmapCache::insert(QStringLiteral("kelvora-test"), QPixmap(8, 8));
    QPixmap found;
    ASSERT_TRUE(QPixmapCache::find(QStringLiteral("kelvora-test"), &found));
    auto window = std::make_unique<QWidget>();
    window->show();
    window->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QPixmapCache::find(QStringLiteral("kelvora-test"), &found); }, 5000));
}
