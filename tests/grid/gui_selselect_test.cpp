/*
 * Tests TSelSelect, a lookup field with a code edit, an icon and a description label, against a
 * test database holding four partners. A code given to SetData, or a text typed into TEdit and
 * sent with Enter, becomes the BUFFER parameter of a query taken from Structure: QuerySearch finds
 * candidates, and QueryReturn loads the record that GetData, the label and Info then show. One hit
 * is taken directly, several open a modal pick list, and none empties the field. Since that list
 * blocks the call that opened it, a test must arm whenModal before it starts the search.
 */
#include "grid/selselect.h"

#include "core/ttype.h"
#include "dravlink/dravlink.h"
#include "grid/dsbrowse.h"
#include "gui/colors.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "gui/modal_form.h"
#include "support/test_database.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace kelvora;
using namespace kelvora::grid;
using dravlink::Value;
using kelvora::test::pressKey;
using kelvora::test::whenModal;
namespace key = kelvora::gui::key;

namespace {

// The partner lookup as the application describes it, with one parameter of
// its own.
TTypePtr partnerStructure()
{
    TTypePtr s = TType::New();
    // The search takes the key, the bare code or pib as a whole, but any part of naziv, without
    // regard to case. Its first column is the key that QueryReturn then looks for.
    s->SetNoIVar("QuerySearch",
                 "select 'ID:'||sifra as id, naziv, mesto from partneri\r\n"
                 "where ('ID:'||sifra=$BUFFER or sifra=$BUFFER or pib=$BUFFER"
                 " or to_ascii(naziv) ilike to_ascii('%'||$BUFFER||'%')) and tip=$TIP\r\n"
                 "order by sifra;\r\n");
    // This query takes the key with its ID: mark and nothing else, so a bare code must get the
    // mark before it runs: 00017 becomes ID:00017.
    s->SetNoIVar("QueryReturn",
                 "select 'ID:'||sifra as sifra, naziv, pib, mesto from partneri\r\n"
                 "where 'ID:'||sifra=$BUFFER and tip=$TIP;\r\n");
    // Tip fills $TIP in both queries; parameter names are matched without regard to case.
    s->SetNoIVar("Tip", "K");
    return s;
}

// Exposes how the editor builds its statements.
class ProbeSelect : public TSelSelect
{
public:
    using TSelSelect::makeQuery;
    using TSelSelect::TSelSelect;
};

class SelSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        ASSERT_TRUE(registry.isValid());
        // Points the registry at a temporary directory before any widget exists. The variable
        // belongs to the whole process, so TearDown removes it again.
        setenv("KELVORA_REGISTRY_DIR", registry.path().toLocal8Bit().constData(), 1);
        db = std::make_unique<test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije; set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        // Three partners have tip K and one has D. Kafana occurs in three names, so a search for
        // it gives two hits with the filter and would give three without it.
        ASSERT_TRUE(db->exec(
            "insert into partneri (sifra, pib, naziv, mesto, tip) values"
            " ('00017', '100200300', 'Kafana Sloga', 'Beograd', 'K'),"
            " ('00018', '100200301', 'Kafana Lipa', 'Novi Sad', 'K'),"
            " ('00019', '100200302', 'O''Brien pab', 'Nis', 'K'),"
            " ('00020', '100200303', 'Kafana Drugih', 'Nis', 'D');"));

        dialog = std::make_unique<QDialog>();
        dialog->resize(400, 200);
        before = new QLineEdit(dialog.get());
        before->setGeometry(4, 4, 60, 20);
        field = new ProbeSelect(dialog.get(), {10, 150}, {200, 20});
        field->Structure->SetData(partnerStructure()->GetData());
        field->Cargo = "selPartner";
        field->Create();
        next = new QLineEdit(dialog.get());
        next->setGeometry(300, 4, 60, 20);
        // The focus starts on before, so that focusing the code edit is a real entry, and next is
        // there to receive it when the field is left.
        before->setFocus();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    void TearDown() override
    {
        dialog.reset();
        boxes.reset();
        dravlink::host::setOPg(nullptr);
        if (pg)
            pg->disconnect();
        unsetenv("KELVORA_REGISTRY_DIR");
    }

    // Types into the code edit, which gets the focus first, and presses Enter.
    void search(const char *text)
    {
        field->TEdit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        field->TEdit->setText(text);
        pressKey(field->TEdit, key::Enter);
        QApplication::processEvents();
    }

    static Value member(const Value &record, const char *name)
    {
        return std::static_pointer_cast<TType>(record.toObject())->GetNoIVar(name);
    }

    QTemporaryDir registry;
    std::unique_ptr<test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
    std::unique_ptr<QDialog> dialog;
    QLineEdit *before = nullptr;
    ProbeSelect *field = nullptr;
    QLineEdit *next = nullptr;
};

} // namespace

TEST_F(SelSelect, ACodeWithOrWithoutItsMarkLoadsTheRecord)
{
    EXPECT_EQ(field->size(), QSize(300, 20)) << "the frame is 300 x 20 whatever was asked";
    EXPECT_EQ(field->Parent, dialog.get());

    for (const char *code : {"00017", "ID:00017"}) {
        field->SetData(code);
        EXPECT_TRUE(field->Valid) << code;
        EXPECT_EQ(field->TEdit->text(), "ID:00017");
        EXPECT_EQ(field->TLabel->text(), "<Kafana Sloga>, 100200300, Beograd");
        const Value record = field->GetData();
        EXPECT_EQ(member(record, "Sifra"), Value("00017")) << "the key without its mark";
        // Kafana Sloga is 12 characters and 48 blanks follow, so the value is 60 wide. GetData
        // keeps that padding, while the label above shows the trimmed name.
        EXPECT_EQ(member(record, "naziv"), Value("Kafana Sloga" + std::string(48, ' ')));
        EXPECT_EQ(field->GetNoIVar("SIFRA"), Value("00017"));
        EXPECT_EQ(field->record()->GetNoIVar("Sifra"), Value("ID:00017")) << "the record keeps the key";
    }

    field->SetData(" 00017");
    EXPECT_FALSE(field->Valid) << "a blank between the mark and the code finds nothing";
    EXPECT_EQ(field->TEdit->text(), "");
    EXPECT_EQ(field->TLabel->text(), "");
    EXPECT_TRUE(std::static_pointer_cast<TType>(field->GetData().toObject())->GetData().empty());
    EXPECT_EQ(field->TEdit->palette().color(QPalette::Base), gui::toQColor(3));

    field->SetData("00020");
    EXPECT_FALSE(field->Valid) << "the structure's own parameter TIP filters";
    field->SetData();
    EXPECT_FALSE(field->Valid);
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(SelSelect, OnlyTheStructuresOtherMembersBecomeParameters)
{
    field->Structure->SetNoIVar("SEARCH", "x");
    field->Structure->SetNoIVar("Return", "y");
    field->Structure->SetNoIVar("Buffer", "overwritten");
    TQueryPtr query = field->makeQuery("QueryReturn", Value("ID:1"));
    ASSERT_TRUE(query);
    // The statements and the names SEARCH and Return are left out, and the names are in capitals.
    // BUFFER comes from the argument, replacing the member of that name; OID is there with 0
    // although the structure has none.
    dravlink::NamedValues expected = {{"OID", Value(0)}, {"TIP", Value("K")}, {"BUFFER", Value("ID:1")}};
    EXPECT_EQ(query->GetData(), expected);
}

TEST_F(SelSelect, OneRowFoundIsTakenAtOnceAndTheFocusMovesOn)
{
    int focusOuts = 0;
    field->OnFocusOut = [&](FieldEditor &e, QWidget *p) {
        EXPECT_EQ(&e, field);
        EXPECT_EQ(p, dialog.get());
        ++focusOuts;
    };
    search("sloga");
    EXPECT_TRUE(field->Valid);
    EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00017"));
    // The second half covers a window that is not active: hasFocus is then false, but focusWidget
    // still names the child that would get the keys.
    EXPECT_TRUE(next->hasFocus() || field->TEdit->window()->focusWidget() == next);
    EXPECT_EQ(focusOuts, 1);
    EXPECT_EQ(field->TEdit->palette().color(QPalette::Base), gui::toQColor(-47));
    EXPECT_EQ(field->TEdit->palette().color(QPalette::Text), gui::toQColor(10));

    search("O'Brien");
    EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00019")) << "a quote is only ever part of the text";
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(SelSelect, SeveralRowsAreOfferedInThePickList)
{
    whenModal([](QWidget *list) {
        auto *rows = list->findChild<QTableView *>();
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->model()->rowCount(), 2);
        pressKey(rows, key::Down);
        pressKey(rows, key::Enter);
    });
    test::ModalWatchdog watchdog(10);
    search("kafana");
    EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00018"));
    EXPECT_EQ(field->TLabel->text(), "<Kafana Lipa>, 100200301, Novi Sad");
    EXPECT_TRUE(next->hasFocus() || dialog->focusWidget() == next);
}

TEST_F(SelSelect, ACancelledPickEmptiesTheField)
{
    // A record is loaded first to show that cancelling clears it rather than bringing it back.
    field->SetData("00019");
    whenModal([](QWidget *list) { pressKey(list->findChild<QTableView *>(), key::Esc); });
    test::ModalWatchdog watchdog(10);
    search("kafana");
    EXPECT_FALSE(field->Valid);
    EXPECT_EQ(field->TEdit->text(), "") << "the typed text is cleared too";
    EXPECT_EQ(field->TLabel->text(), "");
    EXPECT_TRUE(next->hasFocus() || dialog->focusWidget() == next);
    EXPECT_EQ(field->TEdit->palette().color(QPalette::Base), gui::toQColor(3));
}

TEST_F(SelSelect, AnEmptySearchOffersEveryRowAndNoHitEmptiesTheField)
{
    whenModal([](QWidget *list) {
        // With no text to narrow it, the search still applies tip, so three of the four partners
        // are listed.
        EXPECT_EQ(list->findChild<QTableView *>()->model()->rowCount(), 3);
        pressKey(list->findChild<QTableView *>(), key::Enter);
    });
    test::ModalWatchdog watchdog(10);
    search("");
    EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00017"));

    search("nepostojeci");
    EXPECT_FALSE(field->Valid);
    EXPECT_EQ(field->TEdit->text(), "");
}

TEST_F(SelSelect, LeavingWithoutEnterRunsNoSearch)
{
    field->SetData("00017");
    field->TEdit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(field->TEdit->selectedText(), "ID:00017");
    EXPECT_EQ(field->TEdit->palette().color(QPalette::Base), gui::toQColor(7));
    // The code typed here exists, so a search on leaving would have replaced the record with
    // 00018.
    field->TEdit->setText("00018");
    pressKey(field->TEdit, key::Tab);
    EXPECT_TRUE(field->IsValid());
    EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00017")) << "the previous record stays";
}

TEST_F(SelSelect, ValidityNeedsACodeAndARecord)
{
    int asked = 0;
    // The callback would return true each time, so both false results come from the field's own
    // checks: first with nothing loaded, then with a record whose code text was cleared. The count
    // of 1 shows that DoValid was not asked in those cases.
    field->DoValid = [&](FieldEditor &, QWidget *) { return ++asked > 0; };
    EXPECT_FALSE(field->IsValid());
    field->SetData("00017");
    EXPECT_TRUE(field->IsValid());
    field->TEdit->clear();
    EXPECT_FALSE(field->IsValid());
    EXPECT_EQ(asked, 1);
}

TEST_F(SelSelect, DescriptionLeavesTheKeyOut)
{
    TType one;
    one.SetNoIVar("naziv", "  Bez analitike  ");
    EXPECT_EQ(TSelSelect::description(one), "<Bez analitike>");
    TType three;
    three.SetNoIVar("sifra", "ID:1");
    three.SetNoIVar("naziv", "Banka ");
    three.SetNoIVar("stopa", Value(dravlink::Decimal::parse("20.00")));
    // Texts are trimmed and the number keeps the two decimals it was parsed with. With a single
    // value, as above, no comma follows the bracket.
    EXPECT_EQ(TSelSelect::description(three), "<Banka>, 20.00");
}

TEST_F(SelSelect, ResizingKeepsTheCodeEditAndTheIcon)
{
    // The code edit takes 100 pixels and the icon 20, so 120 is the smallest width and the label
    // gets the rest: 300 - 120 = 180. The height stays at 20 whatever is asked.
    field->resize(100, 20);
    EXPECT_EQ(field->size(), QSize(120, 20));
    EXPECT_EQ(field->TLabel->width(), 0);
    field->resize(300, 30);
    EXPECT_EQ(field->size(), QSize(300, 20));
    EXPECT_EQ(field->TLabel->geometry(), QRect(120, 0, 180, 20));
    EXPECT_EQ(field->TEdit->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(field->TIcon->geometry(), QRect(100, 0, 20, 20));
}

TEST_F(SelSelect, InfoListsTheRecordsColumns)
{
    field->Info(); // nothing chosen: nothing opens
    field->SetData("00017");
    field->TEdit->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();

    std::vector<std::string> names;
    std::vector<std::string> types;
    whenModal([&](QWidget *window) {
        EXPECT_EQ(window->windowTitle(), "Info");
        auto *grid = window->findChild<TDsBrowse *>();
        ASSERT_NE(grid, nullptr);
        EXPECT_FALSE(grid->Footter);
        dravlink::DataSet &ds = *grid->DataSet;
        // Rows count from 1, and they follow the column order of QueryReturn.
        for (int row = 1; row <= ds.RowCount(); ++row) {
            names.push_back(ds.cell(row, ds.ColPos("naziv")).toText());
            types.push_back(ds.cell(row, ds.ColPos("t")).toText());
        }
        pressKey(grid->view(), key::Esc);
    });
    test::ModalWatchdog watchdog(10);
    // The click returns after the window is closed, so both lists are filled when they are
    // compared below.
    QTest::mouseClick(field->TIcon, Qt::RightButton);
    EXPECT_EQ(names, (std::vector<std::string>{"Sifra", "Naziv", "Pib", "Mesto"}));
    EXPECT_EQ(types, (std::vector<std::string>{"C", "C", "C", "C"}));
    EXPECT_EQ(dialog->focusWidget(), field->TEdit) << "the focus comes back";
}
