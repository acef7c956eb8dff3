/*
 * Tests a drop-down field that chooses one element of an array. An element holds the text to show,
 * then its value, then optional extras; the chosen one comes back from GetData as a record with Id
 * and Extra members. Item is the position of the choice, counted from 1, and 0 means that nothing
 * is chosen even while the field still shows a text. Several tests reach that state by setting a
 * value no element has.
 */
#include "grid/arrselect.h"

#include "core/ttype.h"
#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/gui_harness.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora;
using namespace kelvora::grid;
using dravlink::Value;
using kelvora::test::pressKey;

namespace {

Value element(std::initializer_list<Value> entries)
{
    return Value::array(dravlink::Array(entries));
}

class ArrSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<QDialog>();
        dialog->resize(300, 300);
        field = new TArrSelect(dialog.get(), {4, 260}, {120, 20});
        // Two elements share the value "P", so a search by value has to pick between them.
        field->Data = Value::array({element({"Hrana", "H"}), element({"Pice", "P", 10, "x"}),
                                    element({"Usluga  ", "U"}), element({"Pice 2", "P"})});
        field->Create();
        next = new QLineEdit(dialog.get());
        next->setGeometry(150, 10, 80, 20);
        next->setFocus(); // not the field: the tests enter it themselves
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    // The cast is unchecked, so the record must hold a TType; a nil value has to be tested before
    // it gets here.
    static Value member(const Value &record, const char *name)
    {
        return std::static_pointer_cast<TType>(record.toObject())->GetNoIVar(name);
    }

    std::unique_ptr<QDialog> dialog;
    TArrSelect *field = nullptr;
    QLineEdit *next = nullptr;
};

} // namespace

TEST_F(ArrSelect, FillListsTheTextsAsTheyAreAndChoosesTheFirst)
{
    field->SetData();
    EXPECT_EQ(field->count(), 4);
    EXPECT_EQ(field->itemText(2), "Usluga  ");
    EXPECT_EQ(field->GetMaxLength(), 8) << "trailing blanks count";
    EXPECT_EQ(field->Item, 1);
    EXPECT_EQ(member(field->GetData(), "Id"), Value("H"));
}

TEST_F(ArrSelect, ValuesMatchExactlyAndTheUpperOfTwoWins)
{
    field->SetData();
    field->SetData("P", false);
    EXPECT_EQ(field->Item, 2);
    const Value record = field->GetData();
    EXPECT_EQ(member(record, "Id"), Value("P"));
    EXPECT_EQ(member(record, "Extra1"), Value(10));
    EXPECT_EQ(member(record, "Extra2"), Value("x"));
    EXPECT_EQ(field->GetNoIVar("EXTRA1"), Value(10));

    field->SetData("H", false);
    EXPECT_TRUE(member(field->GetData(), "Extra1").isNil()) << "no extras, no Extra members";

    field->SetData("P ", false);
    EXPECT_EQ(field->Item, 0) << "\"P \" is not \"P\"";
    EXPECT_EQ(field->currentText(), "Hrana") << "the field keeps showing what it showed";
    EXPECT_TRUE(field->GetData().isNil());
    EXPECT_TRUE(field->GetNoIVar("Id").isNil());
}

TEST_F(ArrSelect, LeavingKeepsNoChoiceButEnterTakesTheShownElement)
{
    field->SetData();
    // No element has "X", so Item drops to 0 while the first text stays on show.
    field->SetData("X", false);
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(field->Item, 0);
    EXPECT_FALSE(field->Valid);

    field->setFocus(Qt::TabFocusReason);
    pressKey(field, kelvora::gui::key::Enter);
    EXPECT_EQ(field->Item, 1);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(field->Valid);
}

TEST_F(ArrSelect, AUserPickChoosesTheElement)
{
    field->SetData();
    field->SetData("X", false);
    // activated takes the combo box index, counted from 0, so 3 becomes Item 4. Its Id equals that
    // of the second element, and Item tells the two apart.
    field->activated(3);
    EXPECT_EQ(field->Item, 4);
    EXPECT_EQ(member(field->GetData(), "Id"), Value("P"));
}

TEST_F(ArrSelect, AnEmptyArrayChoosesNothing)
{
    field->Data = Value::array();
    int asked = 0;
    // The callback would answer true, so a false from IsValid comes from the missing choice, and
    // the count shows that it was not asked.
    field->DoValid = [&](FieldEditor &, QWidget *) { return ++asked > 0; };
    field->SetData();
    EXPECT_EQ(field->count(), 0);
    EXPECT_EQ(field->Item, 0);
    EXPECT_TRUE(field->GetData().isNil());
    EXPECT_EQ(field->GetMaxLength(), 0);
    EXPECT_FALSE(field->IsValid());
    EXPECT_EQ(asked, 0);
}

TEST_F(ArrSelect, UndeclaredMembersAreIgnoredAndDestroyLetsGo)
{
    field->SetData();
    field->SetNoIVar("Id", "Z");
    EXPECT_EQ(field->GetNoIVar("id"), Value("H"));
    // A second handle on the array, to see that Destroy drops the field's reference without
    // emptying the elements.
    const Value callersArray = field->Data;
    field->Destroy();
    EXPECT_EQ(field->Item, 0);
    EXPECT_TRUE(field->Data.isNil());
    EXPECT_FALSE(field->DoValid);
    EXPECT_EQ(callersArray.size(), 4u) << "the caller's array stays as it was";
}
