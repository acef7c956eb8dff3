/*
 * Runs a code lookup field against a PostgreSQL database filled with a few register rows, and
 * reads back its record, its label and its validity. The fixture prepares the connection, the
 * client and the dialog afresh for each test. The tests then drive the field in two ways: SetData
 * looks a record up by its exact code, while search types a text and presses Enter. SetTip chooses
 * the register first, unless the value carries its own kind. A search with several hits opens a
 * modal list, so the handler that answers it has to be installed beforehand.
 */
#include "grid/entselect.h"

#include "core/ttype.h"
#include "dravlink/dravlink.h"
#include "grid/dsbrowse.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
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

// One row in every register, of client K01, and a few of another client.
const char *const Registers = R"SQL(
insert into banke values ('001', 'Banka Intesa', 'Adresa 1', 'Beograd');
insert into magacini values ('K01', '001', 'Magacin Glavni', 'Put 2', 'Nis'),
                            ('K02', '002', 'Tudji magacin', 'Put 3', 'Nis');
insert into tarife (sifra, naziv, stopa) values (1, 'Opsta', 20);
insert into partneri (sifra, pib, naziv, adresa, mesto, rb, mb, sd, pdv_zona, pdv_obv, tip)
    values ('00017', '100200300', 'Kafana Sloga', 'Trg 1', 'Beograd', 'RB1', '12345678', '5610', 'A', 'D', 'K');
insert into adr_mesta values ('RS', '11000', 'Beograd');
insert into komitenti values ('K01', '000001', '101', 'Komitent Prvi', '001', 'A', 'RS', '11000'),
                             ('K01', '000002', '102', 'Komitent Drugi', '001', 'A', 'RS', '11000'),
                             ('K02', '000003', '103', 'Komitent Treci', '001', 'A', 'RS', '11000');
insert into radnici values ('K01', '00001', 'Petar', 'Petrovic', '0101990710000', 'M');
insert into mp values ('K01', '001', 'Prodavnica');
insert into tekuci (entitet, id, tip, sifra, naziv, rn_banka, rn_racun, rn_kb, banka, csd, konto) values
    ('I', 'K01', '0', '001', 'Tekuci', '160', '0000000012345', '67', '001', 'CSD1', '2410'),
    ('I', 'K01', '1', '002', 'Ziro', '170', '0000000054321', '11', '002', 'CSD2', '2411'),
    ('V', '840711', '0', '003', 'Uplatni', '840', '0000000071111', '22', '003', '', '');
insert into sredstva_grupa values ('G01', 'Oprema', '0220', '0290', '0291');
insert into sredstva_stope values (1, 10.00);
insert into sredstva values ('K01', '000001', 'Laptop', 'INV1', 1, 20.00, 'G01', 1);
insert into jprihod values ('840', '711', 'Porez na promet'), ('840', '712', 'Porez na imovinu');
)SQL";

class EntSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        ASSERT_TRUE(registry.isValid());
        // Has to point at a folder that still exists while the test runs, which is why registry is
        // a fixture member; TearDown removes the variable again.
        setenv("KELVORA_REGISTRY_DIR", registry.path().toLocal8Bit().constData(), 1);
        db = std::make_unique<test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        // These are session settings: they hold for this connection only, and a second connection
        // would need them again.
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije; set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        ASSERT_TRUE(db->exec(Registers));
        // Comes before the field is created, because a fresh editor already holds the client in
        // its Structure, as ANewEditorIsOfNoAnalyticEntity expects.
        setEntityClient([] { return Value("K01"); });

        dialog = std::make_unique<QDialog>();
        dialog->resize(400, 200);
        field = new TEntSelect(dialog.get(), {10, 150});
        field->Create();
        // A second place for the focus. It starts here, so that entering the field in search is a
        // real focus change and not a repeat.
        next = new QLineEdit(dialog.get());
        next->setGeometry(300, 4, 60, 20);
        next->setFocus();
        dialog->show();
        dialog->activateWindow();
        // Qt gives the keyboard focus only to widgets of the active window, so without this wait
        // the setFocus calls in the tests could have no effect yet.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    // Also runs when SetUp stopped early at a failed assertion, hence the check of pg. The dialog
    // goes first, while the connection and the message recorder its field may use are still there.
    void TearDown() override
    {
        setEntityClient(nullptr);
        dialog.reset();
        boxes.reset();
        dravlink::host::setOPg(nullptr);
        if (pg)
            pg->disconnect();
        unsetenv("KELVORA_REGISTRY_DIR");
    }

    // Enters the field, puts the text in at once and presses Enter, which starts the search. The
    // events are processed after the focus change, so that whatever the field does on entry cannot
    // overwrite the text set next. With several hits the call returns only after the list has been
    // closed.
    void search(const char *text)
    {
        field->TEdit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        field->TEdit->setText(text);
        pressKey(field->TEdit, key::Enter);
        QApplication::processEvents();
    }

    QTemporaryDir registry;
    std::unique_ptr<test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
    std::unique_ptr<QDialog> dialog;
    // Owned by the dialog as its Qt child, like next; both pointers dangle once the dialog is
    // reset.
    TEntSelect *field = nullptr;
    QLineEdit *next = nullptr;
};

} // namespace

// Each kind is tried both ways and has to end at the same code. For T and L the rows come from one
// table, tekuci, and differ in its tip column: '0' for the account with code 001, '1' for the one
// with 002. For V the code 840711 joins the two jprihod columns '840' and '711', and the typed
// text is the account number of the tekuci row with that id.
TEST_F(EntSelect, EveryKindLooksUpItsRegisterAndFindsByText)
{
    struct Case
    {
        const char *tip;
        const char *code;   // looked up with SetData
        const char *label;  // what the label then shows
        const char *typed;  // a search that finds exactly that record
    };
    const Case cases[] = {
        {"B", "001", "<Banka Intesa>, Adresa 1, Beograd", "intesa"},
        {"M", "001", "<Magacin Glavni>, Put 2, Nis", "glavni"},
        {"F", "1", "<Opsta>", "opsta"},
        {"P", "00017", "<100200300>, Kafana Sloga, Trg 1, Beograd, RB1, 12345678, 5610, A, D, K", "sloga"},
        {"K", "000001", "<101>, Komitent Prvi", "prvi"},
        {"R", "00001", "<Petar Petrovic>, 0101990710000, M", "petrov"},
        {"E", "001", "<Prodavnica>", "prodav"},
        {"T", "001", "<160-0000000012345-67>, 001, CSD1, 2410", "12345"},
        {"L", "002", "<Ziro>, 002, CSD2, 2411", "ziro"},
        {"S", "000001", "<Laptop>, INV1, 1, 20.00, 0220, 0290, 0291, 10.00", "INV1"},
        {"V", "840711", "<Porez na promet>", "0000000071111"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tip);
        field->SetTip(c.tip);
        field->SetData(c.code);
        EXPECT_TRUE(field->Valid);
        EXPECT_EQ(field->GetNoIVar("sifra"), Value(c.code));
        EXPECT_EQ(field->TLabel->text().toStdString(), c.label);

        // Empties the record first; otherwise the check after the search would pass on the record
        // left by SetData above.
        field->SetData();
        search(c.typed);
        EXPECT_EQ(field->GetNoIVar("sifra"), Value(c.code)) << "found by \"" << c.typed << "\"";
    }
    // A failed query would show itself here as a message box. The condition in the output keeps
    // messages()[0] from being read when there are none.
    EXPECT_EQ(boxes->count(), 0u) << (boxes->count() ? boxes->messages()[0].text : "");
}

// Both codes exist in the tables, but only under client K02, while the fixture has set K01. An
// invalid field therefore shows that the lookup filters by client, not that the row is absent.
TEST_F(EntSelect, TheClientsRegistersHoldOnlyItsOwnRows)
{
    field->SetTip("M");
    field->SetData("002");
    EXPECT_FALSE(field->Valid) << "warehouse 002 belongs to another client";
    field->SetTip("K");
    field->SetData("000003");
    EXPECT_FALSE(field->Valid);
}

// Kind N runs a fixed one-row select instead of reading a register. The Valid member and the
// IsValid() call part ways here: SetData with a text finds the fixed row and sets Valid, yet
// IsValid() is false, because the row's id is empty and so is the code text. A search on the same
// row leaves even Valid false.
TEST_F(EntSelect, ANewEditorIsOfNoAnalyticEntity)
{
    EXPECT_EQ(field->GetTip(), "N");
    const std::string searchSql = field->Structure->GetNoIVar("QuerySearch").toText();
    EXPECT_EQ(searchSql, "select 'Bez analitike'::char(20) as naziv, ''::bpchar as id;\r\n");
    EXPECT_EQ(field->Structure->GetNoIVar("Klijent"), Value("K01"));

    field->SetData("anything");
    EXPECT_TRUE(field->Valid);
    EXPECT_EQ(field->TEdit->text(), "");
    EXPECT_EQ(field->TLabel->text(), "<Bez analitike>");
    EXPECT_FALSE(field->IsValid()) << "the code text is empty";

    search("x");
    EXPECT_FALSE(field->Valid) << "the fixed row has an empty key";
    EXPECT_EQ(field->TLabel->text(), "");
}

// A value may be written as kind, "ID" and code, or with either of the first two left out. Without
// a kind the current one stays in force.
TEST_F(EntSelect, TheKindTravelsWithTheValue)
{
    for (const char *value : {"P:ID:00017", "P:00017"}) {
        // Back to N before each value, so that the P found afterwards can only have come from the
        // value itself.
        field->SetTip("N");
        field->SetData(value);
        EXPECT_EQ(field->GetTip(), "P") << value;
        EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00017")) << value;
    }
    for (const char *value : {"ID:00017", "00017"}) {
        field->SetData();
        field->SetData(value);
        EXPECT_EQ(field->GetTip(), "P");
        EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00017")) << value;
    }
    // An empty value clears the record but not the kind. GetData then still returns an object, one
    // without members, so callers cannot tell an empty field by a nil value.
    field->SetData("");
    EXPECT_EQ(field->GetTip(), "P");
    EXPECT_FALSE(field->Valid);
    const Value record = field->GetData();
    EXPECT_TRUE(std::static_pointer_cast<TType>(record.toObject())->GetData().empty());
}

// Follows one field through several changes of kind, so each step starts from what the one before
// left behind.
TEST_F(EntSelect, SwitchingTheKind)
{
    field->SetTip("P");
    field->SetData("00017");
    field->SetTip("P");
    EXPECT_EQ(field->GetNoIVar("Sifra"), Value("00017")) << "the same kind keeps the record";

    // Only the record is emptied. The old code text stays on screen, so a text that isn't empty
    // doesn't make the field valid.
    field->SetTip("B");
    EXPECT_TRUE(field->GetNoIVar("Sifra").isNil()) << "another kind empties the record";
    EXPECT_EQ(field->TEdit->text(), "ID:00017") << "but not the shown texts";
    EXPECT_FALSE(field->IsValid());

    // An empty text and a nil value both mean kind N. The change to B in between makes the second
    // check prove something, as the field would be N already.
    field->SetTip("");
    EXPECT_EQ(field->GetTip(), "N");
    field->SetTip("B");
    field->SetTip(Value());
    EXPECT_EQ(field->GetTip(), "N");

    // A letter the table lacks is kept, with nothing to run.
    field->SetTip("x");
    EXPECT_EQ(field->GetTip(), "x");
    EXPECT_TRUE(field->Structure->GetNoIVar("QueryReturn").isNil());
    // Code 001 and the text below both match a bank, so the failures come from the unknown kind.
    // With no query to run, the field turns invalid without a message box.
    field->SetData("001");
    EXPECT_FALSE(field->Valid);
    search("intesa");
    EXPECT_FALSE(field->Valid);
    EXPECT_EQ(boxes->count(), 0u);
}

// "komitent" is in the names of three rows, but the third belongs to K02, so the list holds two.
// By name "Komitent Drugi" precedes "Komitent Prvi", although its code 000002 is the higher one;
// Enter on the first row must therefore bring 000002.
TEST_F(EntSelect, BusinessClientsShowTheirPlaceInThePickList)
{
    field->SetTip("K");
    std::string first;
    // Installed before the search, because that call blocks in the list until the handler closes
    // it.
    whenModal([&](QWidget *list) {
        auto *rows = list->findChild<QTableView *>();
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->model()->rowCount(), 2);
        // Trimmed for the comparison, as the cell text may carry padding. It is copied out because
        // the list is gone by the time of the check.
        first = rows->model()->index(0, 0).data().toString().trimmed().toStdString();
        pressKey(rows, key::Enter);
    });
    test::ModalWatchdog watchdog(10);
    search("komitent");
    EXPECT_EQ(first, "Komitent Drugi (Beograd)") << "sorted by name";
    EXPECT_EQ(field->GetNoIVar("sifra"), Value("000002")) << "the padded key is found trimmed";
}

TEST_F(EntSelect, InfoShowsTheFooterRow)
{
    field->SetData("B:001");
    bool footer = false;
    int rows = 0;
    // Reads the grid while the window is open and closes it with Esc. Info returns only then, so
    // the results leave through the captured variables.
    whenModal([&](QWidget *window) {
        auto *grid = window->findChild<TDsBrowse *>();
        ASSERT_NE(grid, nullptr);
        footer = grid->Footter;
        rows = grid->DataSet->RowCount();
        pressKey(grid->view(), key::Esc);
    });
    test::ModalWatchdog watchdog(10);
    field->Info();
    EXPECT_TRUE(footer);
    EXPECT_EQ(rows, 4);
}
