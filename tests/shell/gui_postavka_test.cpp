// The settings editor against a real database: what it shows of the row, how it switches
// its groups, and what it writes when it closes.

#include "shell/postavka.h"

#include "core/codepage.h"
#include "dravlink/host.h"
#include "dravlink/tdravlink.h"
#include "gui/gui_harness.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "shell/appconfig.h"
#include "app/appsys.h"
#include "shell/session.h"
#include "support/test_database.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::ModalWatchdog;
using kelvora::test::TestDatabase;
using kelvora::test::whenModal;

namespace {

// The user picks entry `index` (from 0) of a drop-down list.
void choose(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

std::string shown(QWidget *widget)
{
    if (auto *entry = dynamic_cast<QLineEdit *>(widget))
        return gui::qStringToCp852(entry->text());
    if (auto *check = dynamic_cast<QAbstractButton *>(widget))
        return gui::qStringToCp852(check->text());
    return {};
}

class PostavkaTest : public ::testing::Test
{
protected:
    void start(const char *templateName)
    {
        db = std::make_unique<TestDatabase>(templateName);
        ASSERT_TRUE(db->created());
        APPSYS();
        DBESYS();
        ASSERT_TRUE(SessionSetUp(db->conninfo()));
    }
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
        whenModal([&](QWidget *modal) {
            EXPECT_EQ(modal, &editor);
            if (whileOpen)
                whileOpen(editor);
            editor.close();
        });
        EXPECT_EQ(editor.ShowModal(editor.EdtPosKli), 2);
        const bool ok = editor.Ok;
        editor.Destroy();
        return ok;
    }

    // The row without its time stamp.
    std::string row() { return db->query("select (row_to_json(p)::jsonb - 'stamp')::text from postavka p;"); }

    std::unique_ptr<TestDatabase> db;
    gui::ScriptedPrompt prompts;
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
        for (QWidget *code : {static_cast<QWidget *>(editor->EdtPosKli), static_cast<QWidget *>(editor->EdtPosId),
                              static_cast<QWidget *>(editor->EdtObjId)})
            EXPECT_EQ(shown(code), "***");
        for (gui::TDsListBox *list : {editor->LstFpDriver, editor->LstFpType, editor->LstFpSpeed, editor->LstNfDriver,
                                      editor->LstNfType, editor->LstNfSpeed}) {
            EXPECT_GT(list->count(), 0);
            EXPECT_EQ(list->currentIndex(), -1);
            EXPECT_TRUE(list->GetData().isNil());
        }
        EXPECT_TRUE(editor->LstMbVerzija->GetData().isNil());

        editor->EdtPosKli->SetData("001");
        editor->EdtPosId->SetData("002");
        editor->EdtObjId->SetData("003");
        editor->EdtFpIbfm->SetData("AB123456");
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
    EXPECT_EQ(SysPos()->GetData().size(), 35u);
    EXPECT_EQ(db->query("select trim(pos_type), pos_ibfm from postavka;"), "COM|AB123456");
}

TEST_F(PostavkaTest, AnIncompleteSaveAtStartUpEndsTheRun)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_empty");
    ModalWatchdog watchdog(20);
    whenModal([](QWidget *modal) { modal->close(); });
    EXPECT_FALSE(APPCONFIG());
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Paznja");
    EXPECT_EQ(prompts.last().text, "Konfiguracioni podaci nisu kompletni !");
    EXPECT_TRUE(SysPos()->GetData().empty());
    EXPECT_EQ(db->query("select kli_sifra, pos_driver is null from postavka;"), "***|t");
}

TEST_F(PostavkaTest, TheRowIsShownAsStored)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    ASSERT_TRUE(db->exec("update postavka set pos_cp_latin=false, kli_obveznik=false, master_persist=false,"
                         " master_present=false, master_pass='tajna', pos_speed=19200;"));
    runEditor([](TPostavka &e) {
        EXPECT_EQ(shown(e.EdtPosKli), "001");
        EXPECT_EQ(shown(e.EdtFrmNaziv).substr(0, 16), "Restoran Kelvora");
        EXPECT_EQ(e.LstFpDriver->GetData().toText().substr(0, 6), "FpTest");
        EXPECT_EQ(gui::qStringToCp852(e.LstFpDriver->currentText()), cp852("Simulirani fiskalni uređaj"));
        EXPECT_EQ(e.LstFpSpeed->GetData(), Value(19200));
        EXPECT_EQ(e.LstNfDriver->GetData().toText().substr(0, 6), "NFTEST");
        EXPECT_EQ(e.LstMbVerzija->GetData(), Value("0.000     "));
        EXPECT_EQ(e.EdtFpPort->value(), 1);
        EXPECT_EQ(e.EdtNfPort->value(), 1);

        EXPECT_FALSE(e.ChkFpCp->isChecked());
        EXPECT_EQ(shown(e.ChkFpCp), cp852("Ćirilica"));
        EXPECT_EQ(shown(e.ChkFrmPdv), "Van PDV-a");
        EXPECT_EQ(shown(e.ChkPosPers), "");
        EXPECT_EQ(shown(e.ChkPosMb), cp852("Bez matične baze"));

        EXPECT_EQ(e.EdtMbPass->echoMode(), QLineEdit::Password);
        EXPECT_NE(e.EdtMbPass->displayText(), QStringLiteral("tajna"));
    });
}

TEST_F(PostavkaTest, CaptionsFollowTheBoxesWhoeverChangesThem)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    runEditor([](TPostavka &e) {
        const struct
        {
            shell::CheckBox *box;
            const char *ticked;
            const char *notTicked;
        } boxes[] = {{e.ChkPosPers, "Prisutna", ""},
                     {e.ChkFrmPdv, "Obveznik PDV-a", "Van PDV-a"},
                     {e.ChkFpCp, "Latinica", "Ćirilica"}};
        for (const auto &b : boxes) {
            for (bool state : {true, false, true}) {
                b.box->setEnabled(true);
                if (b.box->isChecked() != state)
                    QTest::mouseClick(b.box, Qt::LeftButton, {}, QPoint(4, b.box->height() / 2));
                EXPECT_EQ(b.box->isChecked(), state);
                EXPECT_EQ(shown(b.box), cp852(state ? b.ticked : b.notTicked));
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
        e.EdtMbHost->SetData("master.lokal");
        QTest::mouseClick(e.ChkPosMb, Qt::LeftButton, {}, QPoint(4, e.ChkPosMb->height() / 2));
        expectMaster(true);
        e.EdtFrmNaziv->SetData("Nova firma");
        QTest::mouseClick(e.ChkPosMb, Qt::LeftButton, {}, QPoint(4, e.ChkPosMb->height() / 2));
        expectMaster(false);
        EXPECT_TRUE(e.ChkPosPers->isChecked()) << "a disabled box keeps its tick";
        QTest::mouseClick(e.ChkPosMb, Qt::LeftButton, {}, QPoint(4, e.ChkPosMb->height() / 2));
    }));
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
    const std::string before = row();
    for (int save = 1; save <= 2; ++save) {
        EXPECT_TRUE(runEditor()) << save;
        EXPECT_EQ(row(), before) << "save " << save;
    }
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(db->query("select pos_file, stamp > '2001-01-02' from postavka;"), "C:\\Fiskal\\Razmena|t");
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
    EXPECT_EQ(db->query("select '[' || kli_mesto::text || ']', length(kli_mesto::text), '[' || pos_file || ']',"
                        " pos_port, nfp_speed from postavka;"),
              "[Novi Sad]|8|[D:\\a\\b]|3535|1200");
    EXPECT_EQ(SysPos()->get("Kli_Mesto").toText(), "Novi Sad" + std::string(32, ' '));
}

TEST_F(PostavkaTest, AnIncompleteRowIsWrittenButNotLoaded)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    SysPos()->set("Kli_Sifra", "old");
    for (const char *incomplete : {"pos_ibfm=''", "pos_type=null", "obj_sifra='***'"}) {
        ASSERT_TRUE(db->exec(std::string("update postavka set kli_naziv='X', ") + incomplete + ";"));
        prompts.clear();
        EXPECT_FALSE(runEditor([](TPostavka &e) { e.EdtFrmNaziv->SetData("Y"); })) << incomplete;
        ASSERT_EQ(prompts.calls().size(), 1u) << incomplete;
        EXPECT_EQ(prompts.last().text, "Konfiguracioni podaci nisu kompletni !");
        EXPECT_EQ(db->query("select trim(kli_naziv) from postavka;"), "Y") << "the row is written all the same";
        EXPECT_EQ(SysPos()->GetData().size(), 1u) << "SysPos keeps what it had";
    }
}

TEST_F(PostavkaTest, AFailedSaveIsReported)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    ASSERT_TRUE(db->exec("create function refuse() returns trigger language plpgsql as"
                         " $$ begin raise exception 'postavka je zakljucana'; end $$;"
                         "create trigger refuse before update on postavka for each row execute function refuse();"));
    dravlink::host::MessageRecorder libraryBoxes;
    EXPECT_FALSE(runEditor());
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
    ASSERT_TRUE(db->exec("update postavka set pos_ibfm='', stamp='2001-01-01';"));
    ModalWatchdog watchdog(20);
    TPostavka editor;
    editor.Create();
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
        for (int key : {'a', '*', '4', '2', '7', '9'})
            test::pressKey(e.EdtPosKli, key);
        EXPECT_EQ(shown(e.EdtPosKli), "427");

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
        e.EdtPosKli->SetData("001");
    });
}
