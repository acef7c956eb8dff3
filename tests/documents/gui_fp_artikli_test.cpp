// The fiscal device's article list, with a driver that keeps an article memory
// of its own. Deleting needs the demo database for fp_artikli; reading and the
// test article do not.

#include "documents/fp_artikli.h"

#include "backoffice/backoffice_session.h"
#include "core/codepage.h"
#include "core/tquery.h"
#include "fiscal/fake_fp_driver.h"
#include "fiscal/kasainit.h"
#include "grid/dsbrowse.h"
#include "gui/gui_harness.h"
#include "gui/progbar.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "gui/form_controls.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Value;

namespace {

// cena is kept as text and parsed into a Decimal only when a row is filled, so a price such as
// "150.5" reaches the list exactly.
struct DeviceArticle
{
    int plu;
    std::string naziv;
    int tarifa;
    std::string cena;
};

// A device memory read and changed as a reading driver does: the window's rows
// emptied and filled, its progress bar shown, moved and hidden.
class MemoryDriver : public fiscal::TFpDriver
{
public:
    std::string className() const override { return "TFpMemory"; }

    Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override
    {
        ++reads;
        // Emptying the rows first is what makes a second read replace the list; without it two
        // clicks on "Učitaj" would leave six rows instead of three.
        oWin->clearRows();
        // The number of articles becomes the bar's maximum, which one test still reads as 3 after
        // the bar is hidden.
        oWin->showProgress(static_cast<int>(memory.size()));
        int done = 0;
        for (const DeviceArticle &a : memory) {
            std::string naziv = a.naziv;
            // Names go out padded to 30 characters, and a longer one would be cut. The prompts are
            // expected to quote the bare name, so the padding must not reach them.
            naziv.resize(30, ' ');
            oWin->appendRow({{"sifra", Value(a.plu)}, {"naziv", Value(naziv)}, {"tarifa", Value(a.tarifa)},
                             {"cena", Value(dravlink::Decimal::parse(a.cena))}});
            oWin->setProgress(++done);
        }
        oWin->hideProgress();
        return {};
    }

    bool ArtikalBrisi(int64_t nPlu) override
    {
        // Noted before the refusal is decided, so deleted lists attempts, not successes: a PLU
        // refused once and accepted later appears twice.
        deleted.push_back(static_cast<int>(nPlu));
        // The bar is sampled during the device call, the one moment at which its position for this
        // article can be seen. Without a screen nothing is noted.
        if (screen)
            progressSeen.push_back(!screen->ProgBar->isHidden() ? screen->ProgBar->EditBuffer() : -1);
        // A refusal leaves the memory as it was, so the article comes back at the next read.
        if (refused.count(static_cast<int>(nPlu)))
            return false;
        // A PLU that is not in the memory removes nothing and still counts as deleted, since only
        // refused decides the answer.
        std::erase_if(memory, [nPlu](const DeviceArticle &a) { return a.plu == nPlu; });
        return true;
    }

    bool ArtikalTest() override
    {
        ++tests;
        // The article goes into the device memory alone. The window is not told, so the list shows
        // it only after another ArtikleCitaj.
        if (testAccepted)
            memory.push_back({65000, "**** TEST ARTIKAL ****", 3, "1"});
        return testAccepted;
    }

    // The third article has PLU 7, not 3, so a row position used in place of a PLU would show up
    // in the results.
    std::vector<DeviceArticle> memory{{1, "Espresso", 3, "120"}, {2, "Kisela voda", 3, "150.5"}, {7, "Pivo", 4, "250"}};
    // PLUs that ArtikalBrisi turns down; a test changes the set between attempts.
    std::set<int> refused;
    bool testAccepted = true;
    int reads = 0;
    int tests = 0;
    std::vector<int> deleted;
    std::vector<int> progressSeen; // the bar's position at each delete, -1 while hidden
    // Not owned. The fixtures point it at their own screen, and ArtikalBrisi uses it only to look
    // at the progress bar.
    TFpArtikli *screen = nullptr;
};

// A driver that cannot read its device's article memory or delete from it.
class PlainDriver : public fiscal::TFpDriver
{
public:
    // Nothing but the name is overridden, so reading and deleting fall through to what TFpDriver
    // itself does.
    std::string className() const override { return "TFpPlain"; }
};

// Rows are counted from 1, and the walk leaves the dataset on its last row, so a caller that needs
// a certain row must call GoTo afterwards. Values that are not text are compared as displayed: PLU
// 7 becomes "7".
std::vector<std::string> columnText(dravlink::DataSet &ds, const char *name)
{
    std::vector<std::string> values;
    for (int i = 1; i <= ds.RowCount(); ++i) {
        ds.GoTo(i);
        const Value v = ds.get(name);
        values.push_back(v.isText() ? v.toText() : v.toDisplay());
    }
    return values;
}

// Strips the padding the driver adds. For a name of blanks only, find_last_not_of returns npos,
// which plus one is 0, so the whole text is erased.
std::vector<std::string> names(dravlink::DataSet &ds)
{
    std::vector<std::string> values = columnText(ds, "naziv");
    for (std::string &v : values)
        v.erase(v.find_last_not_of(' ') + 1);
    return values;
}

// Needs no database: the screen is created but not read, so a test starts with an empty list and
// fp.reads at 0.
class GuiFpArtikliScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Screen and driver point at each other: the screen calls the device through Fp, the
        // driver watches the screen's bar.
        screen.Fp = &fp;
        fp.screen = &screen;
        screen.Create();
    }
    void TearDown() override { screen.Destroy(); }

    gui::ScriptedPrompt prompts;
    // Declared after prompts because it holds a reference to it; members are destroyed in reverse
    // order, so it goes first.
    gui::ScopedPrompt usePrompts{prompts};
    MemoryDriver fp;
    TFpArtikli screen;
};

// Adds the database mirror to the device and the list, so a deletion can be checked in all three
// places.
class GuiFpArtikliDelete : public test::BackOfficeSession
{
protected:
    void SetUp() override
    {
        test::BackOfficeSession::SetUp();
        // A failed or skipped base SetUp leaves screen null, which TearDown allows for.
        if (IsSkipped() || HasFatalFailure())
            return;
        // PLU 9 is in the mirror but not in the device, and Pivo has code 000003 but PLU 7, so
        // rows removed by the wrong column or too freely would be noticed.
        ASSERT_TRUE(exec("delete from fp_artikli;"
                         "insert into fp_artikli (naziv,sifra,plu,tarifa) values "
                         "('Espresso','000001',1,3),('Kisela voda','000002',2,3),('Pivo','000003',7,4),"
                         "('Sok','000004',9,3);"));
        screen = std::make_unique<TFpArtikli>();
        screen->Fp = &fp;
        fp.screen = screen.get();
        screen->Create();
        // The list is read here, so the tests start with fp.reads at 1 and three rows.
        screen->Ucitaj();
        prompts->clear();
    }
    void TearDown() override
    {
        if (screen)
            screen->Destroy();
        // The screen goes while the session it was opened in still exists; the base class ends
        // that afterwards.
        screen.reset();
        test::BackOfficeSession::TearDown();
    }

    // The remaining PLUs in ascending order, "1,2,7,9" after SetUp, so one comparison covers the
    // whole table.
    std::string mirror() const { return query("select string_agg(plu::text, ',' order by plu) from fp_artikli;"); }

    MemoryDriver fp;
    std::unique_ptr<TFpArtikli> screen;
};

} // namespace

// Checks the text only, with 12 put in for the Plu variable; the line ends are part of what is
// compared.
TEST(FpArtikliStatement, DeletesTheMirrorRowByPlu)
{
    TQuery qry;
    qry.Query = fpArtikliDeleteStatement();
    qry.SetNoIVar("Plu", 12);
    EXPECT_EQ(qry.Result(), "delete from fp_artikli\r\nwhere plu=12;\r\n");
}

TEST_F(GuiFpArtikliScreen, OpensEmptyWithoutAskingTheDevice)
{
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("FP Artikli"));
    EXPECT_TRUE(screen.Hs->Empty());
    EXPECT_TRUE(screen.ProgBar->isHidden());
    EXPECT_EQ(fp.reads, 0);
    // Captions with Croatian letters are held in code page 852 and converted to Qt's strings for
    // the comparison.
    const std::vector<std::string> captions = {cp852("Učitaj"), cp852("Obriši"), cp852("Obriši sve"),
                                               "Dodaj test artikal", "Izvezi"};
    const std::vector<gui::PushButton *> buttons = {screen.BtnUcitaj, screen.BtnBrisi, screen.BtnBrisiSve,
                                                      screen.BtnTest, screen.BtnIzvezi};
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->text(), gui::cp852ToQString(captions[i]));
    // Each button is compared with its left neighbour, which fixes the order on screen without
    // fixing pixel positions.
    for (size_t i = 1; i < buttons.size(); ++i)
        EXPECT_LT(buttons[i - 1]->x(), buttons[i]->x());
    // Columns count from 1, so 5 is the last one.
    ASSERT_EQ(screen.Brw->columnCount(), 5);
    EXPECT_EQ(screen.Brw->headingCaption(1), "Sifra");
    EXPECT_EQ(screen.Brw->headingCaption(5), "Stt");

    // Nothing to delete: no question, no device call; "Izvezi" does nothing at all.
    screen.BtnBrisi->click();
    screen.BtnBrisiSve->click();
    screen.BtnIzvezi->click();
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(fp.deleted.empty());
    EXPECT_EQ(fp.reads, 0);
    EXPECT_TRUE(screen.Hs->Empty());
}

TEST_F(GuiFpArtikliScreen, ReadingReplacesTheListInTheDevicesOrder)
{
    screen.BtnUcitaj->click();
    screen.BtnUcitaj->click();
    EXPECT_EQ(fp.reads, 2);
    EXPECT_EQ(columnText(*screen.Hs, "sifra"), (std::vector<std::string>{"1", "2", "7"}));
    EXPECT_EQ(names(*screen.Hs), (std::vector<std::string>{"Espresso", "Kisela voda", "Pivo"}));
    screen.Hs->GoTo(2);
    // The driver filled the rows under lower-case names; the upper-case ones must find the same
    // columns.
    EXPECT_EQ(screen.Hs->Get(Value("CENA")).toNumber(), dravlink::Decimal::parse("150.5"));
    EXPECT_EQ(screen.Hs->Get(Value("TARIFA")).toInt(), 3);
    // The driver supplies no stt, so a row it appends has to come out as false.
    EXPECT_FALSE(screen.Hs->Get(Value("STT")).toBool());
    EXPECT_TRUE(screen.ProgBar->isHidden());
    EXPECT_EQ(screen.ProgBar->GetMax(), 3);

    // A device that has lost its articles empties the list.
    fp.memory.clear();
    screen.Ucitaj();
    EXPECT_TRUE(screen.Hs->Empty());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GuiFpArtikliScreen, TestArticleIsReportedButNotListedUntilRead)
{
    screen.Ucitaj();
    // The accepted round runs first, so the device already holds four articles while the list must
    // still show three in both rounds.
    for (const bool accepted : {true, false}) {
        fp.testAccepted = accepted;
        prompts.clear();
        screen.BtnTest->click();
        ASSERT_EQ(prompts.calls().size(), 1u);
        EXPECT_EQ(prompts.last().title, "Paznja");
        EXPECT_EQ(prompts.last().text, accepted ? "Test artikal uspesno unesen." : "Neuspesan unos test artikla.");
        EXPECT_EQ(screen.Hs->RowCount(), 3);
    }
    EXPECT_EQ(fp.tests, 2);
    screen.Ucitaj();
    // Three articles and the one accepted test article; the refused attempt added nothing.
    EXPECT_EQ(screen.Hs->RowCount(), 4);
}

TEST(GuiFpArtikliPlainDriver, ADriverThatCannotReadOrDeleteLeavesTheListAlone)
{
    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt usePrompts(prompts);
    PlainDriver fp;
    TFpArtikli screen;
    screen.Fp = &fp;
    screen.Create();
    // The row is put in by hand, since this driver cannot supply one, and it must survive the read
    // that follows.
    screen.appendRow({{"sifra", Value(5)}, {"naziv", Value("Kafa")}});
    screen.BtnUcitaj->click();
    EXPECT_EQ(screen.Hs->RowCount(), 1);

    // Its missing delete counts as a refusal; nothing is removed.
    prompts.answer(cp852("Da"));
    screen.Brisi();
    // One call is the question, the other the message about the refusal.
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.last().text, "Artikal Kafa nije obrisan ?");
    EXPECT_EQ(screen.Hs->RowCount(), 1);
    screen.Destroy();
}

TEST_F(GuiFpArtikliDelete, OneArticleLeavesDeviceListAndMirrorTogether)
{
    // Row 2 is Kisela voda, PLU 2, the article all the prompts below name.
    screen->Hs->GoTo(2);
    // "Ne" and closing the question change nothing anywhere.
    for (const int answer : {1, 0}) {
        // Answers may be given by position: 1 stands for "Ne", 0 for closing the question without
        // a choice.
        prompts->answer(answer);
        screen->BtnBrisi->click();
        ASSERT_EQ(prompts->calls().size(), 1u);
        EXPECT_EQ(prompts->last().title, "Paznja");
        EXPECT_EQ(prompts->last().text, "Obrisati artikal Kisela voda ?");
        prompts->clear();
    }
    EXPECT_TRUE(fp.deleted.empty());
    EXPECT_EQ(mirror(), "1,2,7,9");

    // The device is asked first and its refusal must stop the rest: the row stays in the list and
    // in the mirror.
    fp.refused = {2};
    prompts->answer(cp852("Da"));
    screen->Brisi();
    ASSERT_EQ(prompts->calls().size(), 2u) << shownPrompts();
    EXPECT_EQ(prompts->last().text, "Artikal Kisela voda nije obrisan ?");
    EXPECT_EQ(screen->Hs->RowCount(), 3);
    EXPECT_EQ(mirror(), "1,2,7,9");

    fp.refused.clear();
    prompts->clear();
    screen->Hs->GoTo(2);
    prompts->answer(cp852("Da"));
    screen->Brisi();
    EXPECT_EQ(prompts->calls().size(), 1u) << shownPrompts();
    // The first 2 is the refused attempt, the second the accepted one; the unanswered questions
    // never reached the driver.
    EXPECT_EQ(fp.deleted, (std::vector<int>{2, 2}));
    EXPECT_EQ(names(*screen->Hs), (std::vector<std::string>{"Espresso", "Pivo"}));
    EXPECT_EQ(mirror(), "1,7,9");
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
}

TEST_F(GuiFpArtikliDelete, AllArticlesGoOnPastARefusalAndReadTheDeviceAgain)
{
    // Closing the question ends the whole run: no delete, and the only read is the one made in
    // SetUp.
    prompts->answer(0);
    screen->BrisiSve();
    EXPECT_TRUE(fp.deleted.empty());
    EXPECT_EQ(fp.reads, 1);

    fp.refused = {2};
    prompts->clear();
    prompts->answer(cp852("Da"));
    screen->BtnBrisiSve->click();
    ASSERT_EQ(prompts->calls().size(), 2u) << shownPrompts();
    EXPECT_EQ(prompts->calls()[0].text, "Obrisati sve artikle ?");
    EXPECT_EQ(prompts->calls()[1].title, "Paznja");
    EXPECT_EQ(prompts->calls()[1].text, "Artikal Kisela voda nije obrisan ?");
    // PLU 7 after the refused 2 shows that the loop carries on.
    EXPECT_EQ(fp.deleted, (std::vector<int>{1, 2, 7}));
    // The bar counts articles, not PLUs, and has already moved when the device is called: 3 is
    // seen while PLU 7 is deleted.
    EXPECT_EQ(fp.progressSeen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(screen->ProgBar->isHidden());
    // Only the device's articles lose their mirror rows; 9 was never in the device.
    EXPECT_EQ(mirror(), "2,9");
    // One read from SetUp and one after the loop, which is why the list ends up with exactly what
    // the device still holds.
    EXPECT_EQ(fp.reads, 2);
    EXPECT_EQ(names(*screen->Hs), std::vector<std::string>{"Kisela voda"});
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
}

TEST_F(GuiFpArtikliDelete, OpensInsideAFiscalSessionWithItsDriver)
{
    test::FakeFpClass fake;
    // The setting picks the driver the session creates; the class name checked inside the list
    // proves that this one arrived.
    SysPos()->set("Pos_Driver", "FpRecording");
    QWidget menu;
    bool shown = false;
    test::ModalWatchdog watchdog(20);
    // Registered before KASAINIT, because that call does not return until the list shown within it
    // has been closed.
    test::whenModal([&](QWidget *modal) {
        auto *list = dynamic_cast<TFpArtikli *>(modal);
        ASSERT_NE(list, nullptr) << test::describeWidget(modal).toStdString();
        shown = true;
        EXPECT_NE(list->Fp, nullptr);
        EXPECT_EQ(list->Fp->className(), "TFpRecording");
        EXPECT_TRUE(list->Hs->Empty());
        // A marker in the driver's own call log, so that the order of the list and the driver's
        // closing can be read from one sequence.
        fake.script->calls.emplace_back("list");
        list->close();
    });
    fiscal::KASAINIT(&menu, [&menu](QWidget *, fiscal::TFpDriver &fp) { openFpArtikli(&menu, fp); });
    EXPECT_TRUE(shown) << shownPrompts();
    const auto &calls = fake.script->calls;
    // Searching for "Close" from the marker onwards ignores one that came before it.
    const auto list = std::find(calls.begin(), calls.end(), "list");
    ASSERT_NE(list, calls.end());
    // The session closes and releases the driver only after the list has closed.
    EXPECT_NE(std::find(list, calls.end(), "Close"), calls.end());
    EXPECT_EQ(calls.back(), "Destroy");
}
