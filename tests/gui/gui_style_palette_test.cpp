#include "gui/pixmap_cache_flush.h"
#include "gui/style_palette.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPixmapCache>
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

} // namespace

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
