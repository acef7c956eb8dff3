/*
 * Drives a TQrySelect combo box in a real dialog against a test database, checking how query rows
 * become list texts and how one row becomes the chosen record. The fixture connects, fills tarife
 * with three rows and builds the field with a parameterised query. A test then calls SetData to
 * run it, chooses by value, by focus or by a list pick, and reads the outcome from Item and
 * GetData. Item counts rows from 1, with 0 for no choice, whereas the combo box's own indexes
 * start at 0.
 */
#include "grid/qryselect.h"

#include "core/ttype.h"
#include "dravlink/dravlink.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora;
using namespace kelvora::grid;
using dravlink::Decimal;
using dravlink::Value;

namespace {

class QrySelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije; set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        ASSERT_TRUE(db->exec("insert into tarife (sifra, naziv, stopa) values"
                             " (1, 'Opsta', 20), (2, 'Posebna', 10), (3, 'Oslobodjeno', 0);"));

        dialog = std::make_unique<QDialog>();
        dialog->resize(300, 300);
        field = new TQrySelect(dialog.get(), {4, 260}, {160, 20});
        // Column 1 is the text shown and the later columns form the record. The blanks put around
        // opis let the tests see that item texts are trimmed; MIN at 0 lets all three rates
        // through.
        field->Qry->Query = "select '  '||sifra||' - '||trim(naziv)||'  ' as opis, sifra, stopa"
                            " from tarife where stopa >= $MIN order by sifra;";
        field->Qry->SetNoIVar("MIN", 0);
        field->Create();
        next = new QLineEdit(dialog.get());
        next->setGeometry(200, 10, 80, 20);
        // Focus starts outside the field, so a later setFocus on it is a real entry and leaving it
        // is a real focus-out.
        next->setFocus();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    void TearDown() override
    {
        // The dialog owns field and next, so both raw pointers dangle from here on. It goes first,
        // while the recorder and the connection still exist.
        dialog.reset();
        boxes.reset();
        dravlink::host::setOPg(nullptr);
        if (pg)
            pg->disconnect();
    }

    static Value member(const Value &record, const char *name)
    {
        return std::static_pointer_cast<TType>(record.toObject())->GetNoIVar(name);
    }

    static size_t members(const Value &record)
    {
        return std::static_pointer_cast<TType>(record.toObject())->GetData().size();
    }

    std::unique_ptr<test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
    std::unique_ptr<QDialog> dialog;
    TQrySelect *field = nullptr;
    QLineEdit *next = nullptr;
};

} // namespace

TEST_F(QrySelect, FillListsTrimmedTextsAndChoosesTheFirstRow)
{
    field->SetData();
    ASSERT_EQ(field->count(), 3);
    EXPECT_EQ(field->itemText(0), "1 - Opsta");
    EXPECT_EQ(field->GetMaxLength(), 15) << "\"3 - Oslobodjeno\", blanks around it not counted";
    EXPECT_EQ(field->ColNames, (std::vector<std::string>{"opis", "sifra", "stopa"}));
    EXPECT_EQ(field->Item, 1);

    const Value record = field->GetData();
    EXPECT_EQ(members(record), 2u) << "columns 2 and on";
    EXPECT_EQ(member(record, "sifra"), Value(1));
    EXPECT_EQ(member(record, "stopa"), Value(Decimal::parse("20.00")));
    EXPECT_EQ(field->GetNoIVar("SIFRA"), Value(1));
    EXPECT_TRUE(field->GetNoIVar("opis").isNil()) << "column 1 is not in the record";
}

TEST_F(QrySelect, ValuesMatchExactlyAmongTheRowsHeld)
{
    field->SetData();
    field->SetData(Value(3), false);
    EXPECT_EQ(field->Item, 3);
    EXPECT_EQ(field->currentText(), "3 - Oslobodjeno");
    field->SetData(Value(Decimal::parse("2.00")), false);
    EXPECT_EQ(field->Item, 2) << "a number matches across scales";
    field->SetData(Value("2"), false);
    EXPECT_EQ(field->Item, 0) << "a text never matches a number";
    EXPECT_EQ(field->currentText(), "2 - Posebna") << "the field keeps showing the previous row";
    EXPECT_EQ(members(field->GetData()), 0u);

    // The rows are held: choosing by value asks the database nothing.
    ASSERT_TRUE(db->exec("delete from tarife;"));
    field->SetData(Value(1), false);
    EXPECT_EQ(field->Item, 1);
    field->SetData(Value(1));
    EXPECT_EQ(field->Item, 0) << "refilled from the empty table";
}

TEST_F(QrySelect, PaddedTextValuesMatchOnlyWithTheirBlanks)
{
    // The cast to char(2) pads '7' with a blank, so each row carries "7 " and the match has to
    // settle on one of equals.
    field->Qry->Query = "select naziv, kod from (values ('prvi', '7 '::char(2)), ('drugi', '7'::char(2)),"
                        " ('treci', '7 '::char(2))) v(naziv, kod);";
    field->SetData();
    field->SetData(Value("7"), false);
    EXPECT_EQ(field->Item, 0) << "\"7\" is not \"7 \"";
    field->SetData(Value("7 "), false);
    EXPECT_EQ(field->Item, 1) << "of two equal values the upper one";
}

TEST_F(QrySelect, LeavingWithoutAChoiceTakesTheListSelection)
{
    field->SetData();
    // 99 is in no row, so Item drops to 0 while the list still has its first row selected; that
    // row is what leaving the field falls back on.
    field->SetData(Value(99), false);
    ASSERT_EQ(field->Item, 0);
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    field->lineEdit()->setText("nesto drugo");
    EXPECT_EQ(field->Item, 0) << "typing chooses nothing";
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(field->Item, 1);
    EXPECT_TRUE(field->Valid);

    // The signal carries a zero-based index, so 2 means the third row, whose sifra is 3.
    field->activated(2);
    EXPECT_EQ(member(field->GetData(), "sifra"), Value(3)) << "a pick in the list chooses";
}

TEST_F(QrySelect, EnterMovesOn)
{
    field->SetData();
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    kelvora::test::pressKey(field, kelvora::gui::key::Enter);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(field->count(), 3) << "Enter inserts nothing into the list";
}

TEST_F(QrySelect, NoRowsOrAFailedQueryLeaveNothingToChoose)
{
    int asked = 0;
    // This callback would accept anything, so a false IsValid with asked still 0 shows that a
    // missing choice is refused before DoValid is consulted.
    field->DoValid = [&](FieldEditor &, QWidget *) { return ++asked > 0; };
    // The field passes the member on to its query's MIN. The highest stopa is 20, so 100 leaves no
    // row, and an empty result counts as no error.
    field->SetNoIVar("min", 100);
    field->SetData();
    EXPECT_EQ(field->count(), 0);
    EXPECT_EQ(field->Item, 0);
    EXPECT_EQ(members(field->GetData()), 0u);
    EXPECT_EQ(field->GetMaxLength(), 20);
    EXPECT_FALSE(field->IsValid());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(boxes->count(), 0u);

    field->SetNoIVar("Query", "select nema from tablice_nema;");
    field->SetData();
    EXPECT_EQ(field->count(), 0);
    EXPECT_EQ(boxes->count(), 1u) << "the library shows why; the editor adds nothing";
}

TEST_F(QrySelect, DestroyLetsGoOfEverything)
{
    field->SetData();
    // Destroy empties the field but leaves the widget itself alive: it is still read below and is
    // deleted with the dialog.
    field->Destroy();
    EXPECT_EQ(field->Item, 0);
    EXPECT_TRUE(field->Data.empty());
    EXPECT_FALSE(field->Qry);
    EXPECT_FALSE(field->OnFocusOut);
}
