// The settings editor against a real database: what it shows of the row, how it switches
// its groups, and what it writes when it closes.

#include "settings/postavka.h"

#include "core/codepage.h"
#include "dravlink/host.h"
#include "dravlink/tdravlink.h"
#include "gui/gui_harness.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "shell/appconfig.h"
#include "app/appsys.h"
#include "shell/session.h"
#include "shell_test_support.h"
#include "core/file_utils.h"
#include "core/text_utils.h"
#include "incomplete_settings_rows.h"
#include "support/test_database.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::ModalWatchdog;
using kelvora::test::TestDatabase;
using kelvora::test::whenModal;
using Kind = kelvora::gui::ScriptedPrompt::Kind;

namespace {

// The user picks entry `index` (from 0) of a drop-down list.
void choose(QComboBox *list, int index)
{
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is sent by hand to reach whatever listens to it.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Gives the text in code page 852, the form the expectations are compared in. An entry field gives
// its text(), so a password comes back readable here although the screen masks it. A spin box is
// neither of the two kinds and gives an empty string.
std::string shown(QWidget *widget)
{
    if (auto *entry = dynamic_cast<QLineEdit *>(widget))
        return gui::qStringToCp852(entry->text());
    if (auto *check = dynamic_cast<QAbstractButton *>(widget))
        return gui::qStringToCp852(check->text());
    return {};
}

// Tests pick their template database through start(), so db stays null until then. The prompts
// stand in for the program's message boxes: answers are queued before the action that asks, and
// the calls are read afterwards.
class PostavkaTest : public ::testing::Test
{
protected:
    // APPSYS() and DBESYS() come before SessionSetUp(), the order SetUp() of the main procedure's
    // tests uses too. A failed ASSERT here leaves only start(), not the test that called it.
    void start(const char *templateName)
    {
        db = std::make_unique<TestDatabase>(templateName);
        ASSERT_TRUE(db->created());
        APPSYS();
        DBESYS();
        ASSERT_TRUE(SessionSetUp(db->conninfo()));
    }
    // Runs before the members are destroyed, so the program's session is ended while db still
    // exists. A test that stops before start() may have no oPg(), hence the guard.
    void TearDown() override
    {
        if (oPg())
            APPEXIT();
    }

    // Opens the editor as the openers do, lets `whileOpen` act on it, then closes its window.
    bool runEditor(const std::function<void(TPostavka &)> &whileOpen = {})
    {
        ModalWatchdog watchdog(20);
        TPostavka editor;
        editor.Create();
        editor.centerOver();
        // The handler must be in place before ShowModal(), which returns only when the window has
        // closed. It works on the editor while its event loop runs, then closes it, and the close
        // is what saves.
        whenModal([&](QWidget *modal) {
            EXPECT_EQ(modal, &editor);
            if (whileOpen)
                whileOpen(editor);
            editor.close();
        });
        // 2 is the result of a window that was closed, by close() here and by Esc in other tests.
        EXPECT_EQ(editor.ShowModal(editor.EdtPosKli), 2);
        // Ok is read before Destroy() takes the window down. It is true when the close saved a
        // complete row, false when the save failed or a setting was missing.
        const bool ok = editor.Ok;
        editor.Destroy();
        return ok;
    }

    // The row without its time stamp.
    std::string row() { return db->query("select (row_to_json(p)::jsonb - 'stamp')::text from postavka p;"); }

    std::unique_ptr<TestDatabase> db;
    gui::ScriptedPrompt prompts;
    // Declared after prompts, so it is destroyed first and never refers to a prompt object that is
    // gone.
    gui::ScopedPrompt use{prompts};
};

} // namespace

TEST_F(PostavkaTest, AFreshDatabaseIsConfiguredThroughTheEditor)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_empty");
    ModalWatchdog watchdog(20);
    whenModal([&](QWidget *modal) {
        auto *editor = dynamic_cast<TPostavka *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->focusWidget(), editor->EdtPosKli);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Postavka"));
        // "***" is what a fresh row holds in its three codes; it stands for a code not yet
        // entered.
        for (QWidget *code : {static_cast<QWidget *>(editor->EdtPosKli), static_cast<QWidget *>(editor->EdtPosId),
                              static_cast<QWidget *>(editor->EdtObjId)})
            EXPECT_EQ(shown(code), "***");
        for (gui::TDsListBox *list : {editor->LstFpDriver, editor->LstFpType, editor->LstFpSpeed, editor->LstNfDriver,
                                      editor->LstNfType, editor->LstNfSpeed}) {
            EXPECT_GT(list->count(), 0);
            // The lists have entries, but a fresh row selects none of them: index -1 and a nil
            // value, rather than the first entry by default. Otherwise a device nobody chose could
            // be saved.
            EXPECT_EQ(list->currentIndex(), -1);
            EXPECT_TRUE(list->GetData().isNil());
        }
        EXPECT_TRUE(editor->LstMbVerzija->GetData().isNil());

        editor->EdtPosKli->SetData("001");
        editor->EdtPosId->SetData("002");
        editor->EdtObjId->SetData("003");
        editor->EdtFpIbfm->SetData("AB123456");
        // Entry 0 of each list is what the checks below find again: "FpTest" as the driver and
        // "COM" as the type.
        choose(editor->LstFpDriver, 0);
        choose(editor->LstFpType, 0);
        editor->close();
    });
    EXPECT_TRUE(APPCONFIG());
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_EQ(SysPos()->get("Kli_Sifra"), Value("001"));
    EXPECT_EQ(SysPos()->get("Pos_Sifra"), Value("002"));
    EXPECT_EQ(SysPos()->get("Obj_Sifra"), Value("003"));
    EXPECT_EQ(SysPos()->get("Pos_Driver").toText().substr(0, 6), "FpTest");
    // A full load puts 36 values into SysPos; a change in the number of settings loaded shows up
    // here. Tests of a refused load look for a smaller count.
    EXPECT_EQ(SysPos()->GetData().size(), 36u);
    EXPECT_EQ(db->query("select trim(pos_type), pos_ibfm from postavka;"), "COM|AB123456");
}

// Given up at the first start: the box that says what is missing offers it, and the
// program's last word says why it ends.
TEST_F(PostavkaTest, GivingUpAnIncompleteRowAtStartUpEndsTheRun)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_empty");
    ModalWatchdog watchdog(20);
    prompts.answer("Odustani");
    // Esc on the untouched editor: the row still lacks its first code, so the question is raised
    // and takes the queued "Odustani".
    whenModal([](QWidget *modal) { test::pressKey(modal, gui::key::Esc); });
    EXPECT_FALSE(APPCONFIG());
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].kind, Kind::Question);
    EXPECT_EQ(prompts.calls()[0].title, "Paznja");
    EXPECT_EQ(prompts.calls()[0].text, "Konfiguracioni podaci nisu kompletni !;Nije popunjeno: "
                                           + cp852("Opšte: Klijent ID;;Bez potpune postavke program ne može da radi."));
    EXPECT_EQ(prompts.calls()[0].buttons, (std::vector<std::string>{"~Ispravi", "~Odustani"}));
    EXPECT_EQ(prompts.last().kind, Kind::Message);
    EXPECT_EQ(prompts.last().text, "Konfiguracioni podaci nisu kompletni !");
    EXPECT_EQ(prompts.mismatches(), 0);
    // Giving up loads nothing into SysPos and leaves the placeholder code and the empty driver in
    // the database, so the next start finds the row incomplete again.
    EXPECT_TRUE(SysPos()->GetData().empty());
    EXPECT_EQ(db->query("select kli_sifra, pos_driver is null from postavka;"), "***|t");
}

// At the first start a close that leaves no complete row keeps the editor running with
// everything typed, the focus on what is wrong, until the row is complete: a port out
// of range, then a missing device, then the save.
TEST_F(PostavkaTest, TheFirstStartKeepsWhatWasTypedUntilTheRowIsComplete)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_empty");
    ModalWatchdog watchdog(30);
    TPostavka *editor = nullptr;
    // Types as a user would, over the old content: selecting first makes the keys replace the
    // value instead of adding to it. Entry fields and spin boxes share no selectAll() in a common
    // base class, hence the two casts.
    const auto typeInto = [](QWidget *field, const char *text) {
        field->setFocus();
        if (auto *entry = dynamic_cast<QLineEdit *>(field))
            entry->selectAll();
        else if (auto *spin = dynamic_cast<QAbstractSpinBox *>(field))
            spin->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
    };
    // Each step ends with Esc. A refused close leaves the editor running, so the next step can
    // check the refusal, repair one thing and try again; the last close goes through.
    std::vector<std::function<void()>> steps = {
        [&] {
            typeInto(editor->EdtPosKli, "001");
            typeInto(editor->EdtPosId, "002");
            typeInto(editor->EdtObjId, "003");
            typeInto(editor->EdtObjMesto, "Novi Sad");
            typeInto(editor->EdtFpIbfm, "AB123456");
            // 70000 lies above the upper limit of 65535. The field must take it as typed, because
            // the refusal is expected at the close and not during typing.
            typeInto(editor->EdtFpPort, "70000");
            prompts.answer("Ispravi");
            test::pressKey(editor->EdtObjMesto, gui::key::Esc);
        },
        [&] {
            EXPECT_TRUE(editor->IsModal() && editor->isVisible());
            ASSERT_EQ(prompts.calls().size(), 1u);
            // The device model is missing at this point too, but only the range is named: values
            // out of range are judged before completeness.
            EXPECT_EQ(prompts.last().text, cp852("Postavka nije upisana.;Van opsega: Fiskalni uređaj - Komunikacija: "
                                                 "Port (od 0 do 65535);;Bez potpune postavke program ne može da radi."));
            // Focus can arrive through the event loop after the box has closed, so it is waited
            // for and not read at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor->EdtFpPort->hasFocus(); }, 15000));
            EXPECT_EQ(db->query("select kli_sifra from postavka;"), "***") << "nothing written";
            typeInto(editor->EdtFpPort, "3535");
            prompts.answer("Ispravi");
            test::pressKey(editor->EdtFpPort, gui::key::Esc);
        },
        [&] {
            EXPECT_TRUE(editor->IsModal() && editor->isVisible());
            // The calls are not cleared between the steps, so the count is the total so far: one
            // for the range, one for the missing model.
            ASSERT_EQ(prompts.calls().size(), 2u);
            // With the port at 3535 the range check passes and completeness is judged. Driver and
            // type are both unset, yet the message names the model alone, the first one missing.
            EXPECT_EQ(prompts.last().text, "Konfiguracioni podaci nisu kompletni !;Nije popunjeno: "
                                               + cp852("Fiskalni uređaj: Model;;Bez potpune postavke program ne "
                                                       "može da radi."));
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor->LstFpDriver->hasFocus(); }, 15000));
            EXPECT_EQ(shown(editor->EdtObjMesto), "Novi Sad");
            EXPECT_FALSE(editor->Ok);
            choose(editor->LstFpDriver, 0);
            choose(editor->LstFpType, 0);
            test::pressKey(editor->EdtObjMesto, gui::key::Esc);
        },
    };
    auto done = std::make_shared<int>(0);
    whenModal([&](QWidget *modal) {
        // The steps captured this pointer by reference while it was null; it has to be set before
        // inTurn() runs the first of them.
        editor = dynamic_cast<TPostavka *>(modal);
        ASSERT_NE(editor, nullptr);
        // APPCONFIG() opens the editor in this mode. It is what makes an incomplete row refuse the
        // close; an editor opened by runEditor() closes and writes such a row.
        EXPECT_TRUE(editor->KeepUntilComplete);
        test::inTurn(editor, steps, done);
    });
    EXPECT_TRUE(APPCONFIG());
    // The checks sit inside the steps, so a run that ended early would skip them silently.
    // Counting the finished steps makes that visible.
    EXPECT_EQ(*done, 3) << "the editor ended before its last close";
    EXPECT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.mismatches(), 0);
    EXPECT_EQ(SysPos()->get("Kli_Sifra"), Value("001"));
    EXPECT_EQ(db->query("select kli_sifra, pos_sifra, obj_sifra, trim(obj_mesto), pos_port, pos_ibfm from postavka;"),
              "001|002|003|Novi Sad|3535|AB123456");
}

TEST_F(PostavkaTest, TheRowIsShownAsStored)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // The flags are switched off so that the captions for an unticked box are tested, and the
    // speed is set to 19200 to tell the stored value from a default.
    ASSERT_TRUE(db->exec("update postavka set pos_cp_latin=false, kli_obveznik=false, master_persist=false,"
                         " master_present=false, master_pass='tajna', pos_speed=19200;"));
    runEditor([](TPostavka &e) {
        EXPECT_EQ(shown(e.EdtPosKli), "001");
        // The column comes with trailing blanks, so only the 16 characters of the name are
        // compared.
        EXPECT_EQ(shown(e.EdtFrmNaziv).substr(0, 16), "Restoran Kelvora");
        EXPECT_EQ(e.LstFpDriver->GetData().toText().substr(0, 6), "FpTest");
        // A list has two sides: GetData() gives the stored code, currentText() the description
        // shown to the user. Both are checked for the driver.
        EXPECT_EQ(gui::qStringToCp852(e.LstFpDriver->currentText()), cp852("Simulirani fiskalni uređaj"));
        EXPECT_EQ(e.LstFpSpeed->GetData(), Value(19200));
        EXPECT_EQ(e.LstNfDriver->GetData().toText().substr(0, 6), "NFTEST");
        // List values keep the width of their column: "0.000" and five blanks make ten characters.
        EXPECT_EQ(e.LstMbVerzija->GetData(), Value("0.000     "));
        EXPECT_EQ(e.EdtFpPort->value(), 1);
        EXPECT_EQ(e.EdtNfPort->value(), 1);

        EXPECT_FALSE(e.ChkFpCp->isChecked());
        EXPECT_EQ(shown(e.ChkFpCp), cp852("Ćirilica"));
        EXPECT_EQ(shown(e.ChkFrmPdv), "Van PDV-a");
        EXPECT_EQ(shown(e.ChkPosPers), "");
        EXPECT_EQ(shown(e.ChkPosMb), cp852("Bez matične baze"));

        EXPECT_EQ(e.EdtMbPass->echoMode(), QLineEdit::Password);
        // displayText() is what the screen shows; text() would return the password itself even
        // with the masking on.
        EXPECT_NE(e.EdtMbPass->displayText(), QStringLiteral("tajna"));
    });
}

// Fixed-width columns come with their padding: the fields show their text from its
// start without it, also once left, an empty password shows empty, and a password
// longer than its column is stopped by its field before it reaches the server.
TEST_F(PostavkaTest, TextsShowFromTheirStartAndAPasswordStopsAtItsColumn)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    ASSERT_TRUE(db->exec("update postavka set kli_mesto='Beograd', master_pass='', master_present=true;"));
    // Collects the boxes of the database library, which are separate from the program's prompts. A
    // value the server refused would leave one here, so the count of 0 below shows that the field
    // stopped the password in time.
    dravlink::host::MessageRecorder libraryBoxes;
    EXPECT_TRUE(runEditor([](TPostavka &e) {
        for (gui::TEditString *field : {e.EdtFrmMesto, e.EdtMbPass}) {
            SCOPED_TRACE(field == e.EdtMbPass ? "password" : "place");
            const std::string expected = field == e.EdtMbPass ? "" : "Beograd";
            EXPECT_EQ(shown(field), expected);
            // For the masked password the padding would show as dots, so an empty display proves
            // that the blanks were removed and not merely hidden.
            EXPECT_EQ(field->displayText().isEmpty(), expected.empty());
            EXPECT_EQ(field->cursorPosition(), 0);
            // Entered and left with the keyboard.
            field->setEnabled(true);
            field->setFocus();
            (void)QTest::qWaitFor([field] { return field->hasFocus(); }, 15000);
            test::pressKey(field, gui::key::Tab);
            (void)QTest::qWaitFor([field] { return !field->hasFocus(); }, 15000);
            EXPECT_EQ(shown(field), expected);
            EXPECT_EQ(field->cursorPosition(), 0);
        }
        e.EdtMbPass->setFocus();
        (void)QTest::qWaitFor([&e] { return e.EdtMbPass->hasFocus(); }, 15000);
        // 14 characters are typed into a column of 10; the field keeps "tajna12345" and drops
        // "6789".
        QTest::keyClicks(e.EdtMbPass, QStringLiteral("tajna123456789"));
        EXPECT_EQ(e.EdtMbPass->text(), QStringLiteral("tajna12345"));
    }));
    EXPECT_EQ(libraryBoxes.count(), 0u);
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_EQ(db->query("select trim(kli_mesto), master_pass from postavka;"), "Beograd|tajna12345");
}

TEST_F(PostavkaTest, CaptionsFollowTheBoxesWhoeverChangesThem)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    runEditor([](TPostavka &e) {
        // The captions are written in UTF-8 and converted by cp852() when compared. An empty
        // caption is a valid one: the first box shows no text while unticked.
        const struct
        {
            gui::CheckBox *box;
            const char *ticked;
            const char *notTicked;
        } boxes[] = {{e.ChkPosPers, "Prisutna", ""},
                     {e.ChkFrmPdv, "Obveznik PDV-a", "Van PDV-a"},
                     {e.ChkFpCp, "Latinica", "Ćirilica"}};
        for (const auto &b : boxes) {
            // Starting and ending with true covers both directions of the change, whatever state
            // the row gave the box.
            for (bool state : {true, false, true}) {
                b.box->setEnabled(true);
                // The click lands 4 pixels from the left edge, on the tick mark, because a box
                // with an empty caption has no text to hit. It is left out when the box is already
                // in the wanted state, since it would turn it the other way.
                if (b.box->isChecked() != state)
                    QTest::mouseClick(b.box, Qt::LeftButton, {}, QPoint(4, b.box->height() / 2));
                EXPECT_EQ(b.box->isChecked(), state);
                EXPECT_EQ(shown(b.box), cp852(state ? b.ticked : b.notTicked));
                // The same change made by the program: with state true the caption must turn to
                // the unticked text, and the SetData() below puts the box back so that the next
                // round starts from a known state.
                b.box->SetData(Value(!state));
                EXPECT_EQ(shown(b.box), cp852(!state ? b.ticked : b.notTicked));
                b.box->SetData(Value(state));
            }
        }
    });
}

TEST_F(PostavkaTest, TheMasterBoxSwitchesTheGroupsAndKeepsEveryValue)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    ASSERT_TRUE(db->exec("update postavka set master_present=false, master_persist=true;"));
    EXPECT_TRUE(runEditor([](TPostavka &e) {
        // The two sides exclude each other: with a master database its group and the
        // synchronisation are open and the firm and outlet are locked, without one it is the
        // reverse. Locked groups stay visible.
        const auto expectMaster = [&](bool with) {
            EXPECT_EQ(e.GrpMb->isEnabled(), with);
            EXPECT_EQ(e.GrpFirma->isEnabled(), !with);
            EXPECT_EQ(e.GrpObjekat->isEnabled(), !with);
            EXPECT_EQ(e.ChkPosPers->isEnabled(), with);
            EXPECT_EQ(e.BtnMbSinhro->isEnabled(), with);
            EXPECT_EQ(e.BtnObjLogo->isEnabled(), !with);
            EXPECT_TRUE(e.GrpMb->isVisible() && e.GrpFirma->isVisible() && e.GrpObjekat->isVisible());
            EXPECT_EQ(shown(e.ChkPosMb), cp852(with ? "Sa matičnom bazom" : "Bez matične baze"));
        };
        expectMaster(false);
        // Set while the master group is disabled; the value must survive the switches and reach
        // the row.
        e.EdtMbHost->SetData("master.lokal");
        QTest::mouseClick(e.ChkPosMb, Qt::LeftButton, {}, QPoint(4, e.ChkPosMb->height() / 2));
        expectMaster(true);
        // The same the other way round: the firm's name changes while its group is disabled and is
        // still saved at the end.
        e.EdtFrmNaziv->SetData("Nova firma");
        QTest::mouseClick(e.ChkPosMb, Qt::LeftButton, {}, QPoint(4, e.ChkPosMb->height() / 2));
        expectMaster(false);
        EXPECT_TRUE(e.ChkPosPers->isChecked()) << "a disabled box keeps its tick";
        QTest::mouseClick(e.ChkPosMb, Qt::LeftButton, {}, QPoint(4, e.ChkPosMb->height() / 2));
    }));
    // Three clicks take the box from off to on, off and on again, so master_present ends true. The
    // values set in disabled groups are in the row as well.
    EXPECT_EQ(db->query("select master_present, master_persist, trim(master_host), trim(kli_naziv) from postavka;"),
              "t|t|master.lokal|Nova firma");
}

TEST_F(PostavkaTest, ClosingWithoutChangesWritesTheSameRow)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // Texts with a quote and backslashes, and stored list values that no list offers.
    ASSERT_TRUE(db->exec("update postavka set kli_naziv='Kod O''Briena', pos_file='C:\\Fiskal\\Razmena',"
                         " pos_driver='FpStari', pos_speed=1234, master_verzija='9.000', nfp_speed=null,"
                         " stamp='2001-01-01';"));
    // Taken without the time stamp, which a save renews; with it the comparison could not succeed.
    const std::string before = row();
    // The second save starts from what the first one wrote, so an escape or a blank added at each
    // save would show by then.
    for (int save = 1; save <= 2; ++save) {
        EXPECT_TRUE(runEditor()) << save;
        EXPECT_EQ(row(), before) << "save " << save;
    }
    EXPECT_TRUE(prompts.empty());
    // An unchanged row could also mean that nothing was written. The stamp, set back to 2001
    // beforehand, has moved on and proves that the save took place.
    EXPECT_EQ(db->query("select pos_file, stamp > '2001-01-02' from postavka;"), "C:\\Fiskal\\Razmena|t");
    // A driver that no list offers is kept, in the row and in SysPos, instead of being replaced by
    // nothing when the editor closes.
    EXPECT_EQ(SysPos()->get("Pos_Driver").toText().substr(0, 8), "FpStari ");
    EXPECT_EQ(SysPos()->get("Kli_Naziv").toText().substr(0, 12), "Kod O'Briena");
}

TEST_F(PostavkaTest, TextsAreWrittenTrimmedAndPaddedTheFileUnpadded)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    EXPECT_TRUE(runEditor([](TPostavka &e) {
        e.EdtFrmMesto->SetData("   Novi Sad  ");
        e.EdtFpFile->SetData("  D:\\a\\b  ");
        e.EdtFpPort->SetData(Value(3535));
        choose(e.LstNfSpeed, 0);
    }));
    // The brackets make blanks at either end visible. PostgreSQL drops the padding of a
    // fixed-width column when it is cast to text, so "   Novi Sad  " gives a length of 8. The file
    // path has its outer blanks removed too.
    EXPECT_EQ(db->query("select '[' || kli_mesto::text || ']', length(kli_mesto::text), '[' || pos_file || ']',"
                        " pos_port, nfp_speed from postavka;"),
              "[Novi Sad]|8|[D:\\a\\b]|3535|1200");
    // SysPos holds the place at the width of its column: 8 characters and 32 blanks make 40.
    EXPECT_EQ(SysPos()->get("Kli_Mesto").toText(), "Novi Sad" + std::string(32, ' '));
}

// Closing the editor judges the row as the start-up does, and names the setting that is
// missing.
TEST_F(PostavkaTest, AnIncompleteRowIsWrittenButNotLoaded)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // Keeps one complete row, so that each case starts from it and has a single setting broken,
    // not those of the earlier cases as well.
    ASSERT_TRUE(db->exec("create table postavka_kept as select * from postavka;"));
    // A marker. A load would bring in the full set of settings, so a size that is still 1 after
    // the close proves that SysPos was not touched.
    SysPos()->set("Kli_Sifra", "old");
    for (const test::IncompleteSettingsRow &c : test::IncompleteSettingsRows) {
        const std::string what = std::string(c.column) + " = " + c.sqlValue;
        // The firm's name is set to X here and to Y in the editor, so finding Y afterwards shows
        // that the incomplete row was written and not left as it was.
        ASSERT_TRUE(db->exec("delete from postavka; insert into postavka select * from postavka_kept;"
                             "update postavka set kli_naziv='X', " + std::string(c.column) + "=" + c.sqlValue + ";"));
        prompts.clear();
        EXPECT_FALSE(runEditor([](TPostavka &e) { e.EdtFrmNaziv->SetData("Y"); })) << what;
        ASSERT_EQ(prompts.calls().size(), 1u) << what;
        // The message names the broken setting through the table's own text, so a new row in that
        // table needs the name the editor gives it.
        EXPECT_EQ(prompts.last().text, "Konfiguracioni podaci nisu kompletni !\nNije popunjeno: " + cp852(c.missing))
            << what;
        EXPECT_EQ(db->query("select trim(kli_naziv) from postavka;"), "Y") << "the row is written all the same";
        EXPECT_EQ(SysPos()->GetData().size(), 1u) << "SysPos keeps what it had";
    }
}

TEST_F(PostavkaTest, AFailedSaveIsReported)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // The trigger refuses any update of the settings, which makes the save fail on the server
    // while the connection stays usable.
    ASSERT_TRUE(db->exec("create function refuse() returns trigger language plpgsql as"
                         " $$ begin raise exception 'postavka je zakljucana'; end $$;"
                         "create trigger refuse before update on postavka for each row execute function refuse();"));
    dravlink::host::MessageRecorder libraryBoxes;
    EXPECT_FALSE(runEditor());
    // The failure is told twice, through different channels: the library's box carries the
    // server's text, the program's message says that the settings were not written.
    ASSERT_EQ(libraryBoxes.count(), 1u);
    EXPECT_NE(libraryBoxes.messages()[0].text.find("postavka je zakljucana"), std::string::npos);
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Paznja");
    EXPECT_EQ(prompts.last().text, "Postavka neuspesno upisana.");
    EXPECT_TRUE(SysPos()->GetData().empty());
}

TEST_F(PostavkaTest, EscClosesTheWindowAndSavesOnce)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // The empty pos_ibfm makes a save end in a message about incomplete settings. Counting the
    // messages therefore counts the saves.
    ASSERT_TRUE(db->exec("update postavka set pos_ibfm='', stamp='2001-01-01';"));
    ModalWatchdog watchdog(20);
    TPostavka editor;
    editor.Create();
    // The key goes to a check box, not to the window, so Esc has to work from a field inside the
    // editor.
    whenModal([&](QWidget *) { test::pressKey(editor.ChkFpCp, gui::key::Esc); });
    EXPECT_EQ(editor.ShowModal(editor.EdtPosKli), 2);
    editor.Destroy();
    EXPECT_EQ(prompts.calls().size(), 1u) << "one save, one message";
    EXPECT_EQ(db->query("select stamp > '2001-01-02' from postavka;"), "t");
}

TEST_F(PostavkaTest, EntryRules)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    runEditor([](TPostavka &e) {
        e.EdtPosKli->setFocus();
        e.EdtPosKli->clear();
        // "a" and "*" are refused, 4, 2 and 7 are taken, and 9 is dropped because the code is full
        // at three characters: "427" remains.
        for (int key : {'a', '*', '4', '2', '7', '9'})
            test::pressKey(e.EdtPosKli, key);
        EXPECT_EQ(shown(e.EdtPosKli), "427");

        // The limits keep a text from outgrowing its column: a longer one would be refused by the
        // server at the save. A column that changes its width needs the same change here and in
        // the editor.
        const struct
        {
            gui::TEditString *entry;
            int length;
        } lengths[] = {{e.EdtPosKli, 3},    {e.EdtPosId, 3},     {e.EdtObjId, 3},     {e.EdtFrmPib, 20},
                       {e.EdtFrmNaziv, 40}, {e.EdtFrmMb, 10},    {e.EdtFrmSd, 10},    {e.EdtObjSifarnik, 6},
                       {e.EdtObjTekuci, 20}, {e.EdtMbHost, 40},  {e.EdtMbDb, 40},     {e.EdtMbUser, 10},
                       {e.EdtMbPass, 10},   {e.EdtFpIbfm, 8},    {e.EdtFpFile, 100},  {e.EdtFpIp, 15}};
        for (const auto &l : lengths)
            EXPECT_EQ(l.entry->maxLength(), l.length);
        // "@N" is the picture for digits only, as the typed code above shows. It holds for typing;
        // SetData() below still puts a letter into such a field.
        for (gui::TEditString *digits : {e.EdtPosKli, e.EdtPosId, e.EdtObjId, e.EdtFrmPib, e.EdtFrmMb, e.EdtFrmSd,
                                         e.EdtObjSifarnik})
            EXPECT_EQ(digits->Picture, "@N");
        EXPECT_EQ(e.EdtFrmNaziv->Picture, "");

        // A catalogue mask with letters from the master database is shown unchanged.
        e.EdtObjSifarnik->SetData("00110X");
        EXPECT_EQ(shown(e.EdtObjSifarnik), "00110X");
        // Serial port numbers from 1 and TCP ports such as 3535.
        for (int port : {1, 3535}) {
            e.EdtFpPort->SetData(Value(port));
            EXPECT_EQ(e.EdtFpPort->GetData(), Value(port));
        }
        // Puts a known code back before runEditor() closes the window, since that close saves the
        // row.
        e.EdtPosKli->SetData("001");
    });
}

// A port out of range is neither cut to fit nor written: the close is refused by the
// field's name, the editor keeps running with the focus in that field and everything
// typed, and the row stays as it was until the port is put right.
TEST_F(PostavkaTest, APortOutOfRangeIsRefusedByItsName)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    const std::string before = row();
    ModalWatchdog watchdog(30);
    TPostavka editor;
    editor.Create();
    editor.centerOver();
    TPostavka &e = editor;
    // Values on both sides of the range 0 to 65535: 65536 is the first above it, -1 the first
    // below, and 2147483648 is one more than a 32-bit int can hold, so it must not wrap round into
    // a valid number. The last case checks the second device's field and name.
    const struct
    {
        gui::SpinButton *field;
        const char *typed;
        const char *name;
    } cases[] = {
        {e.EdtFpPort, "99999999", "Fiskalni uređaj - Komunikacija: Port"},
        {e.EdtFpPort, "-1", "Fiskalni uređaj - Komunikacija: Port"},
        {e.EdtFpPort, "2147483648", "Fiskalni uređaj - Komunikacija: Port"},
        {e.EdtFpPort, "65536", "Fiskalni uređaj - Komunikacija: Port"},
        {e.EdtNfPort, "99999", "Nefiskalni uređaj: Port"},
    };
    // Two steps for each of the five cases and one at the end, 11 together. They capture the cases
    // by reference, so the table has to live until ShowModal() returns.
    std::vector<std::function<void()>> steps;
    for (const auto &c : cases) {
        // Typed over the field's value; a place typed beside it, then Esc closes.
        steps.push_back([&] {
            prompts.clear();
            e.EdtObjMesto->setFocus();
            e.EdtObjMesto->selectAll();
            QTest::keyClicks(e.EdtObjMesto, QStringLiteral("Novi Sad"));
            c.field->setFocus();
            c.field->selectAll();
            QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
            test::pressKey(e.EdtObjMesto, gui::key::Esc);
        });
        steps.push_back([&] {
            SCOPED_TRACE(c.typed);
            EXPECT_TRUE(e.IsModal() && e.isVisible()) << "the refused close left the editor running";
            ASSERT_EQ(prompts.calls().size(), 1u);
            // This editor was not opened by APPCONFIG(), so the message ends after the range and
            // lacks the sentence about the program being unable to work.
            EXPECT_EQ(prompts.last().text,
                      cp852(std::string("Postavka nije upisana.\nVan opsega: ") + c.name + " (od 0 do 65535)"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return c.field->hasFocus(); }, 15000));
            // Neither limit may appear in the field: 99999999 cut to 65535, or -1 raised to 0,
            // would be a value the user never typed.
            EXPECT_NE(c.field->value(), 65535);
            EXPECT_NE(c.field->value(), 0);
            EXPECT_EQ(shown(e.EdtObjMesto), "Novi Sad");
            // The place typed beside the port is valid, yet it is not written either: a refused
            // close saves no part of the row.
            EXPECT_EQ(row(), before);
            // Repairs the port before the next case. Left wrong, the first device's port would
            // still be out of range when the second device's is tested.
            c.field->SetData(Value(1));
        });
    }
    steps.push_back([&] {
        prompts.clear();
        e.EdtFpPort->setFocus();
        e.EdtFpPort->selectAll();
        // 65535 is the highest value allowed, so this close is accepted and ends the modal run.
        QTest::keyClicks(e.EdtFpPort, QStringLiteral("65535"));
        test::pressKey(e.EdtFpPort, gui::key::Esc);
    });
    auto done = std::make_shared<int>(0);
    whenModal([&](QWidget *) { test::inTurn(&editor, steps, done); });
    EXPECT_EQ(editor.ShowModal(editor.EdtPosKli), 2);
    // Without this an editor that closed at the first bad port would skip the remaining steps, and
    // their checks, unnoticed.
    EXPECT_EQ(*done, static_cast<int>(steps.size())) << "the editor ended before its last close";
    EXPECT_TRUE(editor.Ok);
    editor.Destroy();
    EXPECT_TRUE(prompts.empty());
    // The accepted limit is stored. The second port is 1 from the repair in its last case, and the
    // place comes from the earlier steps.
    EXPECT_EQ(db->query("select pos_port, nfp_port, trim(obj_mesto) from postavka;"), "65535|1|Novi Sad");
}

namespace {

// Removes the blanks at the end only. For a text of blanks alone find_last_not_of() gives npos,
// and npos + 1 wraps to 0, so the whole text is erased.
std::string trimmedShown(QWidget *widget)
{
    std::string text = shown(widget);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Without KELVORA_SOURCE_DIR the path starts from the current folder, so the test program must
// then run from the top of the source tree.
std::string masterFixture(const std::string &name)
{
    const char *root = std::getenv("KELVORA_SOURCE_DIR");
    return test::readFile(std::string(root ? root : ".") + "/db/master/" + name);
}

} // namespace

TEST_F(PostavkaTest, SynchronisationFillsTheFirmAndTheOutlet)
{
    KELVORA_REQUIRE_DB();
    test::DefaultPortSocket socket;
    if (!socket.ok())
        GTEST_SKIP() << "the test cluster is not reached through a socket folder";
    start("kelvora_demo");
    // template0 is PostgreSQL's bare template; the tables and rows of the master come from the SQL
    // file alone.
    TestDatabase master("template0");
    ASSERT_TRUE(master.created());
    ASSERT_TRUE(master.exec(masterFixture("master_1500.sql")));
    // Set to false beforehand, so that the true found after the synchronisation can only have come
    // from the master database.
    ASSERT_TRUE(db->exec("update postavka set kli_obveznik=false;"));

    TPostavka editor;
    editor.Create();
    editor.ChkPosMb->SetData(true);
    editor.EdtPosKli->SetData("1");
    editor.EdtPosId->SetData("123");
    editor.EdtMbHost->SetData(socket.path());
    editor.EdtMbDb->SetData(master.name());
    editor.EdtMbUser->SetData("postgres");
    // A password of blanks counts as not filled in. Between this click and the next only the
    // password and the firm's code change.
    editor.EdtMbPass->SetData("   ");
    choose(editor.LstMbVerzija, 2); // 1.500
    // The editor is not shown modally in this test; click() runs the button's work directly, so
    // its messages are there when it returns.
    editor.BtnMbSinhro->click();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().text, "Nepotpuni podaci !");

    prompts.clear();
    // A blank and a quote in the password have to be quoted properly on their way into the
    // connection settings, or the link would fail.
    editor.EdtMbPass->SetData("a b'c");
    editor.EdtPosKli->SetData("001");
    editor.BtnMbSinhro->click();
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_EQ(trimmedShown(editor.EdtFrmNaziv), "Ugostiteljstvo Sever");
    EXPECT_EQ(trimmedShown(editor.EdtFrmPib), "100200300");
    EXPECT_EQ(trimmedShown(editor.EdtObjId), "12");
    EXPECT_EQ(trimmedShown(editor.EdtObjNaziv), "Kafe Centar");
    EXPECT_EQ(trimmedShown(editor.EdtObjSifarnik), "XXXXX");
    EXPECT_TRUE(editor.ChkFrmPdv->GetData());
    EXPECT_EQ(shown(editor.ChkFrmPdv), "Obveznik PDV-a");
    // The row is already written although the editor has not been closed: the synchronisation
    // saves on its own. "12 " and "XXXXX " show the padding to 3 and 6 characters.
    EXPECT_EQ(db->query("select kli_sifra, obj_sifra, obj_maska, kli_obveznik from postavka;"), "001|12 |XXXXX |t");

    // A firm missing in the master: a message, and neither the row nor the fields change.
    const std::string before = row();
    editor.EdtPosKli->SetData("002");
    editor.EdtPosId->SetData("21");
    editor.BtnMbSinhro->click();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Paznja");
    EXPECT_EQ(prompts.last().text, cp852("Firma nije pronađena u matičnoj bazi !"));
    EXPECT_EQ(trimmedShown(editor.EdtObjNaziv), "Kafe Centar");
    EXPECT_EQ(row(), before);

    prompts.clear();
    // The version is chosen by its place in the list: 2 was 1.500 above, 1 is 1.000. A new entry
    // placed before them would shift both.
    choose(editor.LstMbVerzija, 1); // 1.000: no lookup for it
    editor.BtnMbSinhro->click();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().text, cp852("Verzija matične baze nije podržana !"));
    EXPECT_EQ(row(), before);
    editor.Destroy();
}

namespace {

// A small picture file of the given format ("PNG", "JPG", "BMP").
std::string pictureFile(const test::TempFolder &folder, const char *name, const char *format, QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::red);
    const std::string path = folder.file(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
}

} // namespace

TEST_F(PostavkaTest, LogoAndStampAreStoredCheckedAndShownAgain)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    ASSERT_TRUE(db->exec("delete from postavka_img;"));
    test::TempFolder folder;
    const std::string png = pictureFile(folder, "logo.png", "PNG", {130, 35});
    const std::string bmp = pictureFile(folder, "pecat.bmp", "BMP", {100, 100});
    const std::string jpg = pictureFile(folder, "logo.jpg", "JPG", {20, 20});
    const std::string fake = folder.file("logo.bmp");
    // Starts with the two letters of a bitmap and has its file ending, so neither is enough to
    // pass as a picture.
    ASSERT_TRUE(FILESAVE(fake, "BM this is no picture"));
    const std::string large = folder.file("veliki.bmp");
    // One byte over the limit: 1024 * 1024 + 1 = 1048577.
    ASSERT_TRUE(FILESAVE(large, std::string(1024 * 1024 + 1, 'B')));
    // The server computes the checksum of the stored bytes, and "-" stands for an empty column.
    // Compared with hexMd5() of the file, it shows that the picture was stored byte for byte and
    // not encoded again.
    const auto stored = [&](const char *column) {
        return db->query(std::string("select coalesce(md5(") + column + "),'-') from postavka_img;");
    };
    const auto hexMd5 = [&](const std::string &path) {
        return QCryptographicHash::hash(QByteArray::fromStdString(FILELOAD(path)), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    };

    {
        TPostavka editor;
        editor.Create();
        const std::string unreadable = cp852("Fajl nije moguće pročitati.");
        // One row for each way through the dialog. The method is a member pointer, so the logo and
        // the stamp share the loop; a file of nullopt is a file choice that was cancelled, which
        // ends without a message.
        struct Case
        {
            void (TPostavka::*method)();
            const char *answer;
            std::optional<std::string> file;
            const char *message; // none: nothing shown after the question
        } cases[] = {
            {&TPostavka::LoadLogo, "Ucitaj", png, "Logo uspesno upisan."},
            {&TPostavka::LoadPecat, "Ucitaj", bmp, "Pecat uspesno upisan."},
            {&TPostavka::LoadLogo, "Ucitaj", std::nullopt, nullptr},
            {&TPostavka::LoadLogo, "Ucitaj", fake, "Fajl nije slika (PNG, JPEG ili BMP)."},
            {&TPostavka::LoadLogo, "Ucitaj", large, "Slika je veca od 1 MB."},
            {&TPostavka::LoadLogo, "Ucitaj", folder.file("nema.png"), unreadable.c_str()},
            {&TPostavka::LoadLogo, "Odustani", std::nullopt, nullptr},
        };
        // The good pictures come first. The refused and cancelled cases that follow must leave
        // them in place, which the checksums after the loop confirm.
        for (const Case &c : cases) {
            prompts.clear();
            prompts.answer(c.answer);
            // A file is queued only when the answer leads to the file choice. Queued for
            // "Odustani" it would stay unused, and the count of pending answers would not be 0.
            if (std::string(c.answer) == "Ucitaj")
                prompts.chooseFile(c.file);
            (editor.*c.method)();
            EXPECT_EQ(prompts.calls()[0].title, "Paznja");
            EXPECT_EQ(prompts.calls()[0].buttons, (std::vector<std::string>{"Ucitaj", "Ponisti", "Odustani"}));
            const Kind last = prompts.last().kind;
            if (c.message) {
                EXPECT_EQ(last, Kind::Message);
                EXPECT_EQ(prompts.last().text, c.message);
            } else {
                EXPECT_NE(last, Kind::Message) << prompts.last().text;
            }
            EXPECT_EQ(prompts.pendingAnswers(), 0u);
        }
        // The prompts are cleared for each case, so this is the question of the last one.
        EXPECT_EQ(prompts.calls()[0].text, "Logo firme ...");
        // The table was empty at the start, so the first store had to create a row and the second
        // had to reuse it: logo and stamp share one.
        EXPECT_EQ(db->query("select count(*) from postavka_img;"), "1");
        EXPECT_EQ(stored("logo"), hexMd5(png));
        EXPECT_EQ(stored("pecat"), hexMd5(bmp));
        editor.Destroy();
    }

    // After a restart the stored logo is shown beside the question.
    APPEXIT();
    ASSERT_TRUE(SessionSetUp(db->conninfo()));
    TPostavka editor;
    editor.Create();
    prompts.clear();
    QSize shownSize;
    // Runs while the question is open, the only time the preview is on the screen. Other kinds of
    // call are passed over, since the preview belongs to the question.
    prompts.onCall([&](const gui::ScriptedPrompt::Call &call) {
        if (call.kind != Kind::Question)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("PicturePreview") && w->isVisible())
                shownSize = static_cast<QLabel *>(w)->pixmap().size();
        }
    });
    prompts.answer("Ucitaj");
    prompts.chooseFile(jpg);
    editor.LoadLogo();
    // 130 x 35 is the size of the PNG stored before the restart, not of the 20 x 20 JPEG chosen in
    // this call, so the preview came from the database.
    EXPECT_EQ(shownSize, QSize(130, 35));
    EXPECT_EQ(prompts.last().text, "Logo uspesno upisan.");
    EXPECT_EQ(stored("logo"), hexMd5(jpg));

    // Removing, also a picture already removed.
    for (int i = 0; i < 2; ++i) {
        prompts.answer("Ponisti");
        editor.LoadPecat();
        EXPECT_EQ(prompts.last().text, "Pecat uspesno uklonjen.");
        EXPECT_EQ(stored("pecat"), "-");
    }
    EXPECT_EQ(stored("logo"), hexMd5(jpg));
    // The callback holds a reference to the local shownSize, so it is removed before that variable
    // goes out of scope.
    prompts.onCall({});
    editor.Destroy();
}

TEST_F(PostavkaTest, AFailedPictureStoreShowsNoBytes)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // The trigger fires for an existing row only, so one is inserted when the table is empty; an
    // update that meets no row would not fail.
    ASSERT_TRUE(db->exec("create function refuse() returns trigger language plpgsql as"
                         " $$ begin raise exception 'slike su zakljucane'; end $$;"
                         "create trigger refuse before update on postavka_img for each row execute function refuse();"
                         "insert into postavka_img (logo, pecat) select null, null where not exists "
                         "(select 1 from postavka_img);"));
    test::TempFolder folder;
    const std::string png = pictureFile(folder, "logo.png", "PNG", {40, 40});
    TPostavka editor;
    editor.Create();
    dravlink::host::MessageRecorder libraryBoxes;
    prompts.answer("Ucitaj");
    prompts.chooseFile(png);
    editor.LoadLogo();
    EXPECT_EQ(prompts.last().text, "Greska pri upisu Logo-a.");
    ASSERT_EQ(libraryBoxes.count(), 1u);
    const std::string box = libraryBoxes.messages()[0].text;
    EXPECT_NE(box.find("slike su zakljucane"), std::string::npos);
    // The box shows the statement with its parameter $1 in place of the picture, so its length
    // does not grow with the file.
    EXPECT_NE(box.find("update postavka_img set logo=$1;"), std::string::npos);
    EXPECT_LT(box.size(), 300u) << "no picture bytes in the box";
    // Removing a picture is an update as well, so the same trigger refuses it and the message for
    // a failed removal appears.
    prompts.answer("Ponisti");
    editor.LoadLogo();
    EXPECT_EQ(prompts.last().text, "Greska pri klanjanju Logo-a.");
    editor.Destroy();
}

// A second station on the database: its first start opens the editor on its own row, the
// firm and outlet already there and its till code fixed; what it saves is its own device,
// and the first till's device stays as it was.
TEST_F(PostavkaTest, ASecondStationIsSetUpAtItsFirstStartThroughTheEditor)
{
    KELVORA_REQUIRE_DB();
    kelvora::test::TempFolder folder;
    kelvora::test::EnvVar station("KELVORA_STATION", folder.file("station.conf"));
    // The station file is written before start(), so that the session finds till code 002 in it;
    // the demo database has a row for 001 only.
    std::ofstream(folder.file("station.conf")) << "kasa=002\n";
    start("kelvora_demo");
    ModalWatchdog watchdog(20);
    whenModal([&](QWidget *modal) {
        auto *editor = dynamic_cast<TPostavka *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(shown(editor->EdtPosId), "002");
        EXPECT_FALSE(editor->EdtPosId->isEnabled());
        EXPECT_EQ(std::string(trimBlanks(shown(editor->EdtFrmNaziv))), "Restoran Kelvora");
        // The firm comes from what the database already holds, but the device is empty: it belongs
        // to the station and must not be copied from the first till.
        EXPECT_EQ(shown(editor->EdtFpIbfm), "");
        editor->EdtFpIbfm->SetData("TE000002");
        editor->EdtFrmNaziv->SetData("Restoran Kelvora 2");
        choose(editor->LstFpDriver, 0);
        choose(editor->LstFpType, 0);
        editor->close();
    });
    EXPECT_TRUE(APPCONFIG());
    EXPECT_TRUE(prompts.empty()) << prompts.last().text;
    EXPECT_EQ(SysPos()->get("Pos_Sifra"), Value("002"));
    // The new firm name appears in both rows because the stations share it, while TE000001 stays
    // with the first till and TE000002 goes to the second.
    EXPECT_EQ(db->query("select pos_sifra, trim(kli_naziv), pos_ibfm from postavka order by pos_sifra;"),
              "001|Restoran Kelvora 2|TE000001\n002|Restoran Kelvora 2|TE000002");
}
