/*
 * Runs a list box against a scratch database. A test sets the query through SetNoIVar, and SetData
 * then runs it and chooses the row whose second column equals the given value. The choice is read
 * back through Item, GetData and GetExtra, where Item counts from 1 and 0 means that nothing is
 * chosen. The fixture registers one open connection for the host before the list is made, and
 * records messages so that a test can tell a silent miss from a reported failure.
 */
#include "gui/dslistbox.h"

#include "core/codepage.h"
#include "dravlink/dravlink.h"
#include "gui/text.h"
#include "support/test_database.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kelvora::gui;
using dravlink::Value;

namespace {

class GuiDsListBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<kelvora::test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        form.resize(300, 200);
        list = std::make_unique<TDsListBox>(&form, QPoint(10, 10), QSize(200, 24));
        list->Create();
    }

    void TearDown() override
    {
        // The list goes first, while its connection is still registered and open. The host then
        // lets go of the connection before it is closed. This also runs after a failed assertion
        // in SetUp, so pg may still be null.
        list.reset();
        boxes.reset();
        dravlink::host::setOPg(nullptr);
        if (pg)
            pg->disconnect();
    }

    // Fills up to a char(n) width: "FpTest" at 20 gets 14 blanks. The text must not be longer than
    // width, because the unsigned subtraction would wrap.
    static std::string padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

    std::unique_ptr<kelvora::test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
    // Declared before the list, which is its child widget, so that the form outlives it.
    QWidget form;
    std::unique_ptr<TDsListBox> list;
};

} // namespace

TEST_F(GuiDsListBox, ModulesListedByNameWithTheirClass)
{
    list->SetNoIVar("query", "select naziv, klasa from moduli where tip='FP' order by sifra;");
    list->SetData();
    ASSERT_EQ(list->Data.size(), 13u);
    ASSERT_EQ(list->count(), 13);
    EXPECT_EQ(qStringToCp852(list->itemText(0)), kelvora::cp852("Simulirani fiskalni uređaj")) << "trimmed";
    EXPECT_EQ(list->itemText(1), QStringLiteral("FP-600"));
    EXPECT_EQ(list->Item, 1) << "no value chooses the first row";
    EXPECT_EQ(list->GetData(), Value(padded("FpTest", 20))) << "char(20) keeps its blanks";
    // The longest name is the first one, 26 characters. It counts as 26 and not 27 although đ
    // takes two bytes in UTF-8.
    EXPECT_EQ(list->GetMaxLength(), 26);

    list->SetData(padded("FpDp25", 20));
    EXPECT_EQ(list->Item, 5);
    EXPECT_EQ(list->currentText(), QStringLiteral("DP-25"));
    // Without the 14 blanks of the char(20) column the value matches no row, so the earlier choice
    // is dropped and not kept.
    list->SetData("FpDp25");
    EXPECT_EQ(list->Item, 0);
    EXPECT_TRUE(list->GetData().isNil());
    EXPECT_TRUE(boxes->messages().empty());
}

TEST_F(GuiDsListBox, CharValuesMatchExactlyAndExtras)
{
    list->SetNoIVar("Query", "select naziv, tip, klasa from moduli where sifra in (1, 51) order by sifra;");
    list->SetData("NF");
    EXPECT_EQ(list->Item, 2);
    // Extras start at the third column and count from 1, so klasa is extra 1. Index 0 and an index
    // past the last extra give nil.
    EXPECT_EQ(list->GetExtra(1), Value(padded("NfNoPrinter", 20)));
    EXPECT_TRUE(list->GetExtra(2).isNil());
    EXPECT_TRUE(list->GetExtra(0).isNil());

    // One character short, one blank after, one blank before: none equals "NF". The false skips
    // the refill, so the rows already loaded are searched.
    for (const char *other : {"N", "NF ", " NF"}) {
        list->SetData(other, false);
        EXPECT_EQ(list->Item, 0) << other;
        EXPECT_TRUE(list->GetExtra(1).isNil());
    }

    // Two columns give rows without extras.
    list->SetNoIVar("Query", "select naziv, sifra from comm_type order by sifra;");
    list->SetData(3);
    EXPECT_EQ(list->currentText(), QStringLiteral("TCP"));
    EXPECT_EQ(list->GetData(), Value(3));
    EXPECT_TRUE(list->Data[0].extras.empty());
    EXPECT_TRUE(list->GetExtra(1).isNil());
}

TEST_F(GuiDsListBox, QueryMembersAndParameters)
{
    list->SetNoIVar("Query", "select naziv, klasa from moduli");
    EXPECT_EQ(list->GetNoIVar("query"), Value("select naziv, klasa from moduli"));
    list->SetNoIVar("Query", list->GetNoIVar("Query").toText() + " where tip=$TIP order by sifra desc;");
    list->SetNoIVar("tip", "NF");
    EXPECT_EQ(list->GetNoIVar("TIP"), Value("NF"));
    EXPECT_TRUE(list->GetNoIVar("nothing").isNil());
    // Result is the query with $TIP replaced by the quoted parameter. It can be read before
    // SetData has run anything.
    EXPECT_EQ(list->GetNoIVar("Result"),
              Value("select naziv, klasa from moduli where tip='NF' order by sifra desc;"));

    list->SetData();
    EXPECT_EQ(list->Data.size(), 7u);
    EXPECT_EQ(list->GetData(), Value(padded("NFPARTNER", 20)));

    // Parameters set after a refill wait for the next refill.
    list->SetNoIVar("tip", "FP");
    list->SetData(Value(), false);
    // Still the 7 NF rows; the 13 FP rows come with the refill below.
    EXPECT_EQ(list->Data.size(), 7u);
    list->SetData();
    EXPECT_EQ(list->Data.size(), 13u);
}

TEST_F(GuiDsListBox, WithoutRefillNothingIsRead)
{
    list->SetNoIVar("Query", "select brzina::text, sifra from comm_speed order by sifra;");
    list->SetData();
    const size_t rows = list->Data.size();
    ASSERT_GT(rows, 2u);
    ASSERT_TRUE(db->exec("delete from comm_speed;"));
    // The table is empty by now, yet value 2 is found in the rows kept from the first fill.
    list->SetData(2, false);
    EXPECT_EQ(list->Item, 2);
    EXPECT_EQ(list->Data.size(), rows);
    list->SetData(2);
    EXPECT_TRUE(list->Data.empty()) << "a refill reads the table as it is now";
    EXPECT_EQ(list->Item, 0);
    EXPECT_EQ(list->count(), 0);
}

TEST_F(GuiDsListBox, FailedQueryLeavesTheListEmpty)
{
    list->SetNoIVar("Query", "select naziv, klasa from moduli;");
    list->SetData();
    // The list must hold rows first, or the empty list after the failed query would prove nothing.
    ASSERT_FALSE(list->Data.empty());

    list->SetNoIVar("Query", "select naziv, klasa from nema_tabele;");
    list->SetData();
    EXPECT_TRUE(list->Data.empty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->Item, 0);
    EXPECT_TRUE(list->GetData().isNil());
    EXPECT_EQ(boxes->messages().size(), 1u) << "the library told why, once";
}

TEST_F(GuiDsListBox, TypingDoesNotChooseAndUserChoiceDoes)
{
    list->SetNoIVar("Query", "select naziv, sifra from comm_type order by sifra;");
    list->SetData(1);
    int calls = 0;
    list->ItemSelected = [&](TDsListBox &) { ++calls; };

    list->lineEdit()->setFocus();
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "TCP");
    EXPECT_EQ(list->currentText(), QStringLiteral("TCP"));
    EXPECT_EQ(list->Item, 1);
    EXPECT_EQ(list->GetData(), Value(1));
    // The typed text was not added as a fifth entry.
    EXPECT_EQ(list->count(), 4);

    // Qt counts entries from 0, so index 2 becomes Item 3.
    list->activated(2); // what the list sends when the user picks an entry
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list->Item, 3);
    EXPECT_EQ(list->GetData(), Value(3));
}

TEST_F(GuiDsListBox, DestroyLetsGoOfTheQuery)
{
    list->SetNoIVar("Query", "select naziv, sifra from comm_type;");
    list->SetData();
    list->Destroy();
    // The list object itself lives on until TearDown; its query, rows and choice are gone.
    EXPECT_FALSE(list->Qry);
    EXPECT_TRUE(list->Data.empty());
    EXPECT_EQ(list->Item, 0);
    EXPECT_TRUE(list->GetNoIVar("Query").isNil());
}
