/*
 * Checks how TArListBox turns a value into a chosen entry and back. Data holds pairs of text and
 * value. SetData searches them, refilling the list first unless told not to, and leaves the
 * one-based position in Item, with 0 for no match. GetData then reads the value back through Item,
 * so the tests set Data before SetData and look at Item, the shown text and GetData together.
 */
#include "gui/arlistbox.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora::gui;
using dravlink::Value;

namespace {

class GuiArListBox : public ::testing::Test
{
protected:
    GuiArListBox() : box(&form, {10, 10}, {150, 24}) { form.resize(300, 200); }

    // Declared before box, so box is destroyed first and leaves its parent. In the other order the
    // form would try to delete a child that is not on the heap.
    QWidget form;
    TArListBox box;
};

} // namespace

TEST_F(GuiArListBox, ChoosesByExactValue)
{
    // Versions stored padded to 10 characters.
    box.Data = {{"Verzija 8.1", "8.1       "}, {"Verzija 9.0", "9.0       "}, {"Verzija 9.0 (kopija)", "9.0       "}};
    box.Create();

    box.SetData("9.0       ");
    EXPECT_EQ(box.Item, 2) << "two entries with the value: the first wins";
    EXPECT_EQ(box.currentText(), QStringLiteral("Verzija 9.0"));
    EXPECT_EQ(box.GetData(), Value("9.0       "));

    // Each round first chooses 8.1, so Item starts at 1 and a later 0 proves that the failed
    // search cleared it. One space too few or too many is already another value.
    for (const Value &other : {Value("9.0"), Value("9.0        "), Value(9), Value()}) {
        box.SetData("8.1       ");
        box.SetData(other);
        if (other.isNil()) {
            EXPECT_EQ(box.Item, 1) << "no value chooses the first entry";
            continue;
        }
        EXPECT_EQ(box.Item, 0) << other.toDisplay();
        EXPECT_TRUE(box.GetData().isNil());
        EXPECT_EQ(box.currentIndex(), -1) << "a refilled list shows no entry";
    }
    // Length of the longest text, "Verzija 9.0 (kopija)", and not of the padded values, which have
    // 10 characters.
    EXPECT_EQ(box.GetMaxLength(), 20);
}

TEST_F(GuiArListBox, EmptyListAndSearchWithoutRefill)
{
    box.Create();
    box.SetData();
    EXPECT_EQ(box.Item, 0);
    EXPECT_TRUE(box.GetData().isNil());
    EXPECT_EQ(box.GetMaxLength(), 0);

    box.Data = {{"A", 1}, {"B", 2}};
    box.SetData(2);
    ASSERT_EQ(box.count(), 2);

    // Without refill the search runs on the new Data while the list still
    // shows the old texts.
    box.Data = {{"X", 3}, {"Y", 1}, {"Z", 2}};
    // The value 2 is now in the third pair, so Item becomes 3 although the list has only two rows.
    // GetData must therefore go through Data and not through the list's index.
    box.SetData(2, false);
    EXPECT_EQ(box.Item, 3);
    EXPECT_EQ(box.GetData(), Value(2));
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("A"));

    // A value held by no pair keeps the entry shown without refill.
    box.SetData(1);
    // Item drops to 0 while "Y" stays visible, so the shown text alone does not tell whether a
    // value is chosen.
    box.SetData(7, false);
    EXPECT_EQ(box.Item, 0);
    EXPECT_EQ(box.currentText(), QStringLiteral("Y"));
}

TEST_F(GuiArListBox, UserChoiceRunsItemSelectedWithItemSet)
{
    box.Data = {{"Za dan", false}, {"Za period", true}};
    box.Create();
    box.SetData(false);
    EXPECT_EQ(box.currentText(), QStringLiteral("Za dan"));

    Value seen;
    int calls = 0;
    // Reads the value inside the callback, which gives true only if Item is updated before the
    // callback runs.
    box.ItemSelected = [&](TArListBox &b) {
        ++calls;
        seen = b.GetData();
    };
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(box.Item, 2);
    EXPECT_EQ(seen, Value(true));

    // SetData by the program runs no callback.
    box.SetData(false);
    EXPECT_EQ(calls, 1);
}

TEST_F(GuiArListBox, DestroyEmptiesIt)
{
    box.Data = {{"A", 1}};
    box.Create();
    box.SetData(1);
    box.Destroy();
    EXPECT_TRUE(box.Data.empty());
    EXPECT_EQ(box.Item, 0);
    EXPECT_EQ(box.count(), 0);
}
