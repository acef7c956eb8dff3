/*
 * Tests a modal form built from declarations such as "strNaziv", whose first three letters choose
 * the editor. The order of calls is AddCtrl for each field, Create to lay out the editors, then
 * ShowModal, which blocks; whenModal queues what happens inside it and so comes first. Values live
 * in three places: the editors hold what is being typed, Stored keeps what the next run starts
 * from, and the members read by GetNoIVar are filled by an accepted run and empty after a
 * cancelled one. A second fixture adds a database for the fields that look values up.
 */
#include "grid/dialog_edit.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "core/ttype.h"
#include "dravlink/dravlink.h"
#include "grid/arrselect.h"
#include "grid/numselect.h"
#include "grid/qryselect.h"
#include "grid/selselect.h"
#include "grid/strselect.h"
#include "gui/date_edit.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "gui/scripted_prompt.h"
#include "gui/time_edit.h"
#include "support/test_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace kelvora;
using namespace kelvora::grid;
using dravlink::Date;
using dravlink::Decimal;
using dravlink::Value;
using kelvora::test::clickButton;
using kelvora::test::pressKey;
using kelvora::test::whenModal;
namespace key = kelvora::gui::key;

namespace {

Value element(std::initializer_list<Value> entries)
{
    return Value::array(dravlink::Array(entries));
}

// The second element alone has a third entry, which its record returns as Extra1.
Value articleKinds()
{
    return Value::array({element({"Hrana", "H"}), element({"Pice", "P", "pica"}), element({"Usluga", "U"})});
}

Value member(const Value &record, const char *name)
{
    // A nil record, such as an unchosen field gives, yields a nil member instead of a failed cast.
    return record.isObject() ? std::static_pointer_cast<TType>(record.toObject())->GetNoIVar(name) : Value();
}

// The editor's place and size in the panel, bottom-left.
QRect placeOf(QWidget *w)
{
    return QRect(gui::bottomLeftPos(w), w->size());
}

} // namespace

TEST(DialogEditKinds, TheFirstThreeLettersChooseTheEditor)
{
    struct Case
    {
        const char *declaration;
        const char *kind;
    };
    // Case does not matter. The short ones follow the order of the kinds: "a" is in "dat" before
    // it is in "arr", and "t" is in "str" before "dat". An empty declaration has no kind, although
    // every word contains the empty text.
    const Case cases[] = {
        {"strNaziv", "str"}, {"NUMCena", "num"}, {"logStatus", "log"}, {"datDatum", "dat"},
        {"DatumOd", "dat"},  {"timVreme", "tim"}, {"arrTip", "arr"},    {"qryTarifa", "qry"},
        {"selPartner", "sel"}, {"entKonto", "ent"},
        {"nu", "num"},       // fewer than three: the first word that contains it
        {"a", "dat"},
        {"t", "str"},
        {"xyzFoo", ""},      {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(declarationKind(c.declaration), c.kind) << "\"" << c.declaration << "\"";
}

namespace {

class DialogEdit : public ::testing::Test
{
protected:
    // The character width depends on the font, so expected widths below are written in terms of w,
    // not as fixed pixels.
    void SetUp() override { w = TDialogEdit::characterWidth(); }

    int w = 0;
    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt usePrompts{prompts};
};

} // namespace

TEST_F(DialogEdit, FieldsOfEveryKindAreLaidOutInRows)
{
    TDialogEdit form;
    // The blanks are the value and its length too: 22 of them make a field 22 characters long.
    form.AddCtrl("strNaziv", std::string(22, ' '));
    form.AddCtrl("numCena", 0, {}, "Cena", "Prodajna cena", {}, "999,999.99");
    form.AddCtrl("logAktivan", true);
    form.AddCtrl("datDatum", Date::fromYmd(2024, 3, 5));
    form.AddCtrl("timVreme", "12:00:00");
    form.AddCtrl("arrTip", "P", articleKinds());
    form.Create();

    ASSERT_EQ(form.Items.size(), 6u);
    const int n = 6;
    for (int i = 1; i <= n; ++i) {
        // Positions count from the bottom up in rows of 24, so the first field has the largest y:
        // 124 for the first of six and 4 for the last.
        const int y = (n - i) * 24 + 4;
        EXPECT_EQ(placeOf(form.Items[i - 1].Label), QRect(QPoint(4, y), QSize(100, 20))) << i;
        EXPECT_EQ(gui::bottomLeftPos(form.Items[i - 1].Editor), QPoint(112, y)) << i;
    }

    // Without a caption the label is the declaration minus its three letters, and without a hint
    // the tooltip is the same text.
    EXPECT_EQ(form.Items[0].Label->text(), "Naziv");
    EXPECT_EQ(form.Items[0].Editor->toolTip(), "Naziv");
    EXPECT_EQ(form.Items[1].Label->text(), "Cena");
    EXPECT_EQ(form.Items[1].Editor->toolTip(), "Prodajna cena");

    auto *naziv = dynamic_cast<TStrSelect *>(form.Item("strNaziv"));
    ASSERT_NE(naziv, nullptr);
    EXPECT_EQ(naziv->Length, 22);
    EXPECT_EQ(naziv->size(), QSize(22 * w + 8, 20));
    auto *cena = dynamic_cast<TNumSelect *>(form.Item(2));
    ASSERT_NE(cena, nullptr);
    EXPECT_EQ(cena->Dec, 2);
    EXPECT_EQ(cena->size(), QSize(10 * w + 8, 20));
    EXPECT_EQ(form.Item(3)->size(), QSize(20, 20));
    ASSERT_NE(qobject_cast<QCheckBox *>(form.Item(3)), nullptr);
    // A date or time is 15.5 characters plus 24 wide, cut to whole pixels: with w at 7 that is 108
    // + 24 = 132. The lower bounds of 100 and 84 count when the font is narrow.
    const int entryWidth = static_cast<int>(15.5 * w) + 24;
    EXPECT_EQ(form.Item(4)->size(), QSize(std::max(entryWidth, 100), 20));
    EXPECT_EQ(form.Item(5)->size(), QSize(std::max(entryWidth, 84), 20));
    auto *tip = dynamic_cast<TArrSelect *>(form.Item(6));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->size(), QSize(6 * w + 24, 20)) << "the longest text, \"Usluga\"";
    EXPECT_EQ(tip->count(), 3) << "the list was filled when the form was made";

    int widest = 0;
    for (const auto &field : form.Items)
        widest = std::max(widest, field.Editor->width());
    // The widest editor sets the panel: 112 to its left and 4 to its right, but never under 336.
    const int panelWidth = std::max(widest + 116, 336);
    EXPECT_EQ(form.Panel->size(), QSize(panelWidth, 24 * n + 4));
    EXPECT_EQ(gui::bottomLeftPos(form.Panel), QPoint(8, 32));
    EXPECT_EQ(form.frameGeometry().size(), QSize(panelWidth + 20, 24 * n + 76));
    EXPECT_EQ(placeOf(form.BtnOk), QRect(QPoint(120, 4), QSize(92, 24)));
    EXPECT_EQ(placeOf(form.BtnOdustani), QRect(QPoint(252, 4), QSize(92, 24)));
    EXPECT_FALSE(form.isVisible()) << "shown only by ShowModal";
}

TEST_F(DialogEdit, TwoDateFieldsGiveTheSmallestForm)
{
    // The smallest width holds while a date editor, 15.5 * w + 24, plus 116 stays below 336. That
    // is so up to w = 12, which gives 326; 13 would give 341.5 and the sizes below would not
    // apply.
    ASSERT_LT(15.5 * w + 140, 336);
    TDialogEdit form;
    form.AddCtrl("DatumOd", Date::fromYmd(2024, 1, 1), {}, "Od");
    form.AddCtrl("DatumDo", Date::fromYmd(2024, 1, 31), {}, "Do");
    form.Create();
    EXPECT_EQ(form.Items[0].Label->text(), "Od");
    EXPECT_NE(dynamic_cast<gui::TDate *>(form.Item(1)), nullptr);
    EXPECT_EQ(form.Panel->size(), QSize(336, 52));
    EXPECT_EQ(form.frameGeometry().size(), QSize(356, 124));
}

TEST_F(DialogEdit, AnInvalidDeclarationIsRefusedAndTheOthersCloseUp)
{
    TDialogEdit form;
    form.AddCtrl("strPrvi", std::string(5, ' '));
    form.AddCtrl("xyzFoo", 1);
    form.AddCtrl("", 1);
    form.AddCtrl("strDrugi", std::string(5, ' '));
    // The message comes from AddCtrl at once, before Create. A refused declaration takes no item
    // and no row, so the two that remain stand at 28 and 4.
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].title, "Paznja");
    EXPECT_EQ(prompts.calls()[0].text, "Nevalidna deklaracija edit objekta 'xyzFoo' !");
    EXPECT_EQ(prompts.calls()[1].text, "Nevalidna deklaracija edit objekta '' !");

    form.Create();
    ASSERT_EQ(form.Items.size(), 2u);
    EXPECT_EQ(form.Items[1].Declaration, "strDrugi");
    EXPECT_EQ(gui::bottomLeftPos(form.Item(1)), QPoint(112, 28));
    EXPECT_EQ(gui::bottomLeftPos(form.Item(2)), QPoint(112, 4));
}

TEST_F(DialogEdit, FieldsAreFoundByPositionOrDeclaration)
{
    TDialogEdit form;
    form.AddCtrl("strNaziv", std::string(10, ' '));
    form.AddCtrl("strJm", std::string(3, ' '));
    form.AddCtrl("numCena", 0);
    form.Create();

    // The beginning of a declaration is enough, in either case: "str" fits two fields and finds
    // the first.
    EXPECT_EQ(form.ItemByName("str"), form.Items[0].Editor);
    EXPECT_EQ(form.ItemByName("STRJM"), form.Items[1].Editor);
    EXPECT_EQ(form.ItemByName("strX"), nullptr);
    EXPECT_EQ(form.Item(2), form.Items[1].Editor);
    EXPECT_EQ(form.Item(0), nullptr);
    EXPECT_EQ(form.Item(4), nullptr);
    EXPECT_EQ(form.ItemById(3), form.Items[2].Editor);
    EXPECT_EQ(form.IdByItem("numcena"), 3);
    EXPECT_EQ(form.IdByItem(Value()), 0);
    EXPECT_TRUE(form.ValByName("nema").isNil());
    form.SetData("nema", 5); // nothing to change
}

TEST_F(DialogEdit, AnAcceptedRunStoresEveryValueByDeclaration)
{
    TDialogEdit form;
    form.AddCtrl("strNaziv", std::string(10, ' '));
    form.AddCtrl("numCena", 0);
    form.AddCtrl("logAktivan", false);
    form.AddCtrl("datDatum", Date::fromYmd(2024, 3, 5));
    form.AddCtrl("timVreme", "07:30:00");
    form.AddCtrl("arrTip", "U", articleKinds());
    form.Create();
    form.SetData("numCena", Value(Decimal::parse("12.5")));

    whenModal([&](QWidget *) {
        auto *cena = dynamic_cast<TNumSelect *>(form.Item(2));
        EXPECT_EQ(cena->GetData(), Value(Decimal::parse("12.50"))) << "SetData before the run shows";
        // ValByName asks the editor as it stands now, while GetNoIVar waits for an accepted run.
        EXPECT_EQ(form.ValByName("arrTip").isObject(), true);
        EXPECT_EQ(member(form.ValByName("arrTip"), "Id"), Value("U"));
        EXPECT_TRUE(form.GetNoIVar("arrTip").isNil()) << "no accepted run yet";
        dynamic_cast<TStrSelect *>(form.Item(1))->setText("Kafa");
        qobject_cast<QCheckBox *>(form.Item(3))->setChecked(true);
        dynamic_cast<TArrSelect *>(form.Item(6))->activated(1);
        clickButton(&form, "Ok");
    });
    test::ModalWatchdog watchdog(10);
    ASSERT_TRUE(form.ShowModal());

    // The four letters come back padded to the ten characters the field was declared with.
    EXPECT_EQ(form.GetNoIVar("strNaziv"), Value("Kafa      "));
    EXPECT_EQ(form.GetNoIVar("NUMCENA"), Value(Decimal::parse("12.50")));
    EXPECT_EQ(form.GetNoIVar("logAktivan"), Value(true));
    EXPECT_EQ(form.GetNoIVar("datDatum"), Value(Date::fromYmd(2024, 3, 5)));
    EXPECT_EQ(form.GetNoIVar("timVreme"), Value("07:30:00"));
    EXPECT_EQ(member(form.GetNoIVar("arrTip"), "Id"), Value("P"));
    EXPECT_EQ(member(form.GetNoIVar("arrTip"), "Extra1"), Value("pica"));
    EXPECT_EQ(form.GetData()->GetData().size(), 6u);
    // Names are kept in upper case, which is why NUMCENA and logAktivan both find their values.
    EXPECT_EQ(form.GetData()->GetData()[0].first, "STRNAZIV");

    // The stored values are what the editors gave; a second run shows them,
    // and accepted untouched gives them again.
    EXPECT_EQ(member(form.Items[5].Stored, "Id"), Value("P"));
    whenModal([&](QWidget *) {
        EXPECT_EQ(dynamic_cast<TStrSelect *>(form.Item(1))->text(), "Kafa      ");
        EXPECT_EQ(dynamic_cast<TArrSelect *>(form.Item(6))->currentText(), "Pice");
        EXPECT_TRUE(qobject_cast<QCheckBox *>(form.Item(3))->isChecked());
        clickButton(&form, "Ok");
    });
    ASSERT_TRUE(form.ShowModal());
    EXPECT_EQ(member(form.GetNoIVar("arrTip"), "Id"), Value("P"));
    EXPECT_EQ(form.GetNoIVar("logAktivan"), Value(true));
}

// A number its picture cannot show (and so its column cannot hold) is refused by the
// field's caption on "Ok"; the form runs on until it is put right.
TEST_F(DialogEdit, ANumberTooLargeForItsFieldIsRefusedByName)
{
    TDialogEdit form;
    form.AddCtrl("numCena", 0, {}, {}, {}, {}, "999,999.99");
    // No picture is given, so the default one applies; the message for this field below shows it
    // as 999,999,999.99.
    form.AddCtrl("numKol", 0);
    form.Create();

    whenModal([&](QWidget *) {
        auto *cena = dynamic_cast<TNumSelect *>(form.Item(1));
        auto *kol = dynamic_cast<TNumSelect *>(form.Item(2));
        cena->setText("9999999999");
        clickButton(&form, "Ok");
        ASSERT_EQ(prompts.calls().size(), 1u);
        EXPECT_EQ(prompts.last().title, "Paznja");
        EXPECT_EQ(prompts.last().text, kelvora::cp852("Van opsega: Cena (najviše 999,999.99)"));
        EXPECT_TRUE(form.isVisible());

        // A minus sign is allowed on top of the digits: with separators this number takes 11
        // characters against the picture's 10, yet it is accepted. With Cena in order, the next Ok
        // gets as far as Kol.
        cena->setText("-999999.99");
        kol->setText("99999999999999");
        clickButton(&form, "Ok");
        ASSERT_EQ(prompts.calls().size(), 2u);
        EXPECT_EQ(prompts.last().text, kelvora::cp852("Van opsega: Kol (najviše 999,999,999.99)"));

        kol->setText("999999999.99");
        clickButton(&form, "Ok");
    });
    test::ModalWatchdog watchdog(10);
    ASSERT_TRUE(form.ShowModal());
    EXPECT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(form.GetNoIVar("numCena"), Value(Decimal::parse("-999999.99")));
    EXPECT_EQ(form.GetNoIVar("numKol"), Value(Decimal::parse("999999999.99")));
}

TEST_F(DialogEdit, ACancelledRunChangesNothingAndReadsNoValue)
{
    TDialogEdit form;
    form.AddCtrl("strNaziv", std::string(6, ' '));
    form.Create();

    // An accepted run comes first, so that there are results for the cancelled runs to clear.
    whenModal([&](QWidget *) { clickButton(&form, "Ok"); });
    test::ModalWatchdog watchdog(10);
    ASSERT_TRUE(form.ShowModal());
    EXPECT_EQ(form.GetNoIVar("strNaziv"), Value("      "));

    int way = 0;
    // Button, Esc and closing the window must all count as cancelling; the trace number, 1 to 3,
    // tells which one failed.
    for (auto cancel : std::vector<std::function<void()>>{
             [&] { clickButton(&form, "Odustani"); },
             [&] { pressKey(QApplication::focusWidget(), key::Esc); },
             [&] { form.close(); },
         }) {
        SCOPED_TRACE(++way);
        whenModal([&](QWidget *) {
            dynamic_cast<TStrSelect *>(form.Item(1))->setText("drugo");
            cancel();
        });
        EXPECT_FALSE(form.ShowModal());
        // The results are cleared, not left over from the accepted run before, so a caller that
        // ignores the false gets nil instead of old values.
        EXPECT_TRUE(form.GetNoIVar("strNaziv").isNil());
        EXPECT_EQ(form.Items[0].Stored, Value("      ")) << "the stored value stays";

        // The next run starts from Stored, not from the abandoned "drugo". Accepting it fills the
        // results again for the next way of cancelling.
        whenModal([&](QWidget *) {
            EXPECT_EQ(dynamic_cast<TStrSelect *>(form.Item(1))->GetData(), Value("      "));
            clickButton(&form, "Ok");
        });
        EXPECT_TRUE(form.ShowModal());
    }
}

TEST_F(DialogEdit, TheChosenFieldHasTheFocusFirst)
{
    test::ModalWatchdog watchdog(10);
    // 0 and 99 match no field and fall back to the first. 3 is the date, which passes the focus on
    // to its day part.
    for (const int nFocus : {0, 99, 2, 3}) {
        TDialogEdit form;
        form.AddCtrl("strA", std::string(3, ' '));
        form.AddCtrl("strB", std::string(3, ' '));
        form.AddCtrl("datC", Date());
        form.Create();
        QWidget *focused = nullptr;
        whenModal([&](QWidget *) {
            QApplication::processEvents();
            focused = QApplication::focusWidget();
            clickButton(&form, "Odustani");
        });
        form.ShowModal(nFocus);
        QWidget *expected = nFocus == 2 ? form.Item(2)
                            : nFocus == 3 ? static_cast<gui::TDate *>(form.Item(3))->Day()
                                          : form.Item(1);
        EXPECT_EQ(focused, expected) << nFocus;
    }
}

TEST_F(DialogEdit, EnterMovesFromFieldToFieldAndOnOkAccepts)
{
    TDialogEdit form;
    form.AddCtrl("strA", std::string(3, ' '));
    form.AddCtrl("logB", false);
    form.AddCtrl("numC", 0);
    form.Create();
    test::ModalWatchdog watchdog(10);

    std::vector<QWidget *> path;
    whenModal([&](QWidget *) {
        // Three presses of Enter visit the three fields. The focus is read after processEvents,
        // once the move made by the press before has taken place.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            path.push_back(QApplication::focusWidget());
            pressKey(QApplication::focusWidget(), key::Enter);
            QApplication::processEvents();
        }
        path.push_back(QApplication::focusWidget());
        pressKey(form.BtnOk, key::Tab);
        QApplication::processEvents();
        EXPECT_EQ(form.ModalResult(), 0) << "Tab on Ok only moves the focus";
        EXPECT_EQ(QApplication::focusWidget(), form.BtnOdustani);
        form.BtnOk->setFocus();
        pressKey(form.BtnOk, key::Enter);
    });
    EXPECT_TRUE(form.ShowModal());
    EXPECT_EQ(path, (std::vector<QWidget *>{form.Item(1), form.Item(2), form.Item(3), form.BtnOk}));
}

TEST_F(DialogEdit, CallbacksReachTheEditorsWithTheForm)
{
    TDialogEdit form;
    std::vector<std::string> calls;
    // The three callbacks are, in order, the validity check, entering the field and leaving it. A
    // wrong editor or owner is recorded with a question mark, so the comparison at the end catches
    // it.
    form.AddCtrl("strA", std::string(3, ' '), {}, {}, {}, {}, "@!",
                 [&](QWidget *editor, QWidget *owner) {
                     calls.push_back(editor == form.Item(1) && owner == &form ? "valid" : "valid?");
                     return false;
                 },
                 [&](QWidget *editor, QWidget *) { calls.push_back(editor == form.Item(1) ? "in" : "in?"); },
                 [&](QWidget *, QWidget *owner) {
                     // A field's callback shows a value in another field.
                     calls.push_back("out");
                     TDialogEdit::setEditorData(static_cast<TDialogEdit *>(owner)->Item(2), Value(7));
                 });
    form.AddCtrl("numB", 0);
    form.Create();
    EXPECT_EQ(dynamic_cast<TStrSelect *>(form.Item(1))->Picture, "@!");

    test::ModalWatchdog watchdog(10);
    whenModal([&](QWidget *) {
        QApplication::processEvents();
        // The picture @! turns the typed x into X, and the result is padded to three characters.
        pressKey(QApplication::focusWidget(), 'x');
        pressKey(QApplication::focusWidget(), key::Enter);
        QApplication::processEvents();
        clickButton(&form, "Ok");
    });
    EXPECT_TRUE(form.ShowModal()) << "an invalid field does not stop Ok";
    // The check runs once, when Enter leaves the field; although it answers false, the focus moves
    // on and Ok does not ask again.
    EXPECT_EQ(calls, (std::vector<std::string>{"in", "valid", "out"}));
    EXPECT_EQ(form.GetNoIVar("strA"), Value("X  "));
    EXPECT_EQ(form.GetNoIVar("numB"), Value(7));
}

namespace {

// Adds a database with known rows and makes it the connection the fields use. That connection is
// shared by the whole process, so TearDown has to take it back before disconnecting.
class DialogEditDb : public DialogEdit
{
protected:
    void SetUp() override
    {
        DialogEdit::SetUp();
        KELVORA_REQUIRE_DB();
        ASSERT_TRUE(registry.isValid());
        setenv("KELVORA_REGISTRY_DIR", registry.path().toLocal8Bit().constData(), 1);
        db = std::make_unique<test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        // These settings belong to the session, so they must be made on this connection: the
        // queries below name their tables without a schema.
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije; set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);
        ASSERT_TRUE(db->exec("insert into tarife (sifra, naziv, stopa) values (1, 'Opsta', 20), (2, 'Posebna', 10);"
                             "insert into partneri (sifra, pib, naziv, mesto) values"
                             " ('00017', '100200300', 'Kafana Sloga', 'Beograd');"));
    }

    void TearDown() override
    {
        dravlink::host::setOPg(nullptr);
        // TearDown runs even when SetUp stopped early, so pg may not exist yet.
        if (pg)
            pg->disconnect();
        unsetenv("KELVORA_REGISTRY_DIR");
    }

    static TTypePtr partners()
    {
        // The search accepts the bare code or the one with "ID:" in front, so both a stored
        // "00017" and a found "ID:00017" lead to the row. QueryReturn then fetches the record by
        // the "ID:" form alone.
        TTypePtr s = TType::New();
        s->SetNoIVar("QuerySearch", "select 'ID:'||sifra as id, naziv from partneri\r\n"
                                    "where 'ID:'||sifra=$BUFFER or sifra=$BUFFER;\r\n");
        s->SetNoIVar("QueryReturn", "select 'ID:'||sifra as sifra, naziv, mesto from partneri\r\n"
                                    "where 'ID:'||sifra=$BUFFER;\r\n");
        return s;
    }

    static TQueryPtr taxRates()
    {
        TQueryPtr q = TQuery::New();
        // opis, the first column, is the text in the list. $MIN is filled from the member MIN, and
        // 0 lets both rates through.
        q->Query = "select sifra||' '||trim(naziv) as opis, sifra, stopa from tarife where stopa>=$MIN order by sifra;";
        q->SetNoIVar("MIN", 0);
        return q;
    }

    QTemporaryDir registry;
    std::unique_ptr<test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
};

} // namespace

TEST_F(DialogEditDb, LookupAndQueryFieldsTakeTheirKindData)
{
    TDialogEdit form;
    form.AddCtrl("selPartner", "00017", Value(partners()));
    form.AddCtrl("qryTarifa", 2, Value(taxRates()));
    form.AddCtrl("entKonto", "");
    form.Create();

    auto *partner = dynamic_cast<TSelSelect *>(form.Item(1));
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->Cargo, "selPartner");
    EXPECT_EQ(partner->property("Cargo").toString(), "selPartner");
    // 300 is cut down to whole characters by the integer division: with w at 7, 42 * 7 = 294 makes
    // W 410 and a lookup 290 wide.
    const int formWidth = 116 + (300 / w) * w;
    EXPECT_EQ(partner->size(), QSize(formWidth - 120, 20)) << "every lookup is W - 120 wide";
    EXPECT_EQ(form.Item(3)->size(), QSize(formWidth - 120, 20));
    EXPECT_GE(form.Panel->width(), formWidth - 4);

    auto *tarifa = dynamic_cast<TQrySelect *>(form.Item(2));
    ASSERT_NE(tarifa, nullptr);
    EXPECT_EQ(tarifa->count(), 2);
    EXPECT_EQ(tarifa->size(), QSize(9 * w + 24, 20)) << "\"2 Posebna\"";
    EXPECT_EQ(tarifa->Qry->GetNoIVar("MIN"), Value(0));

    test::ModalWatchdog watchdog(10);
    whenModal([&](QWidget *) {
        EXPECT_EQ(partner->TEdit->text(), "ID:00017") << "the stored code is looked up";
        EXPECT_EQ(tarifa->currentText(), "2 Posebna");
        clickButton(&form, "Ok");
    });
    ASSERT_TRUE(form.ShowModal());
    // The query returns "ID:00017", yet the record holds the code without the prefix.
    EXPECT_EQ(member(form.GetNoIVar("selPartner"), "Sifra"), Value("00017"));
    EXPECT_EQ(member(form.GetNoIVar("qryTarifa"), "stopa"), Value(Decimal::parse("10.00")));
    // An empty lookup gives a record without members, not nil, so the cast to TType is valid.
    EXPECT_TRUE(std::static_pointer_cast<TType>(form.GetNoIVar("entKonto").toObject())->GetData().empty());

    // Run again and accepted untouched: the records come back as they were.
    whenModal([&](QWidget *) {
        EXPECT_EQ(partner->TEdit->text(), "ID:00017");
        EXPECT_EQ(tarifa->Item, 2);
        clickButton(&form, "Ok");
    });
    ASSERT_TRUE(form.ShowModal());
    // The name comes back at its full column width: 12 characters and 48 blanks make 60.
    EXPECT_EQ(member(form.GetNoIVar("selPartner"), "Naziv"), Value("Kafana Sloga" + std::string(48, ' ')));
    EXPECT_EQ(member(form.GetNoIVar("qryTarifa"), "sifra"), Value(2));
}

TEST_F(DialogEdit, TheFocusedControlIsRememberedWhileAnotherWindowIsActive)
{
    TDialogEdit form;
    form.AddCtrl("strA", std::string(3, ' '));
    form.AddCtrl("datB", Date());
    form.Create();
    test::ModalWatchdog watchdog(10);
    whenModal([&](QWidget *) {
        auto *date = static_cast<gui::TDate *>(form.Item(2));
        date->Month()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Called by hand, so the test does not depend on the desktop really switching windows.
        form.KillDisplayFocus();
        EXPECT_EQ(form.focusMemory(), date->Month()) << "a part of a field counts as the field";

        form.BtnOdustani->setFocus();
        form.SetDisplayFocus();
        EXPECT_EQ(QApplication::focusWidget(), form.BtnOdustani) << "a focus still in the form stays";
        // With no control focused, SetDisplayFocus returns to the remembered month part, which
        // shows that the memory outlived the move to the button.
        QApplication::focusWidget()->clearFocus();
        form.SetDisplayFocus();
        EXPECT_EQ(QApplication::focusWidget(), date->Month());
        clickButton(&form, "Odustani");
    });
    EXPECT_FALSE(form.ShowModal());
}
