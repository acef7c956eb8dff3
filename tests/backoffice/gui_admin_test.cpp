// The administrator's log-in, the code change and the menu over the demo data
// (the administrator's code there is 9999, his row inactive).

#include "backoffice/admin.h"
#include "backoffice/admin_code.h"
#include "backoffice/admin_login.h"
#include "documents/goods_document.h"
#include "documents/stock_book.h"
#include "grid/dsbrowse.h"
#include "backoffice_session.h"
#include "gui/alert_box.h"
#include "gui/edit_string.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "gui/resources.h"
#include "gui/text.h"

#include <QPushButton>

using namespace kelvora;
using kelvora::test::BackOfficeSession;
using kelvora::test::pressKeyOnFocus;
using kelvora::test::typeText;

namespace {

class GuiAdmin : public BackOfficeSession
{
};

// A database made for a real installation, without demo data.
class GuiNewInstallation : public BackOfficeSession
{
protected:
    // The name has to be set in the constructor, because SetUp copies the database from
    // templateName before a test body gets to run.
    GuiNewInstallation() { templateName = "kelvora_install"; }
};

} // namespace

TEST_F(GuiAdmin, OnlyTheAdministratorsCodeOpens)
{
    struct Case
    {
        const char *typed;
        bool opens;
    };
    const Case cases[] = {
        {"9999", true}, {"0009999", true}, // compared as a number
        {"1111", false},                   // a waiter's code
        {"", false},       {"99990", false}, {"9999999999", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(adminCodeMatches(c.typed), c.opens) << c.typed;
    // A failed query would have left a box here, so zero boxes also shows that 9999999999, which
    // is beyond a 32-bit integer, is turned down by comparison and not by a database error.
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
}

// The first start asks for the settings (no row yet), then the administrator's
// first code opens the back office, whose article form offers the tax rates.
TEST_F(GuiNewInstallation, HasTheAdministratorAndTheTaxRates)
{
    EXPECT_EQ(query("select count(*) from postavka;"), "0");
    EXPECT_TRUE(adminCodeMatches("9999"));
    // An empty entry counts as zero, so this also shows that a new installation does not start
    // with zero as its stored code.
    EXPECT_FALSE(adminCodeMatches(""));
    // Row 000000 holds the administrator, and no other user may come with a new installation.
    EXPECT_EQ(query("select count(*) from korisnik where sifra<>'000000';"), "0");
    EXPECT_EQ(query("select string_agg(stopa::text || '/' || fp_tarifa, ',' order by sifra) from tarife;"),
              "20.00/3,10.00/4,0.00/0,0.00/0");
    EXPECT_EQ(query("select count(*) from moduli where tip='FP' and trim(klasa)='FpTest';"), "1");
    EXPECT_EQ(query("select count(*) from artikli;"), "0");
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
}

TEST_F(GuiAdmin, WrongCodeIsRefusedAndTheRightOneThenOpens)
{
    TAdminLogIn login;
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Prijava Administratora"));
    login.Create();
    login.centerOver();
    std::string keptText;
    bool onButton = false;
    bool masked = false;
    // The lambda runs inside the modal loop, where the dialog's state is still live. It copies
    // what it sees into the locals above, which are checked after the loop has ended.
    const int result = test::runModal(login, login.EdtLogIn, [&](TAdminLogIn &dlg) {
        typeText("12a34");
        masked = dlg.EdtLogIn->echoMode() == QLineEdit::Password;
        pressKeyOnFocus(gui::key::Enter);
        // Pending events are handled first, so that the text and the focus are read after the
        // refusal has finished its work.
        QCoreApplication::processEvents();
        keptText = dlg.EdtLogIn->GetData();
        onButton = QApplication::focusWidget() == dlg.BtnLogIn;
        // The refused text is still in the field, so it is replaced as a whole; typing would mix
        // the new digits with the old ones.
        dlg.EdtLogIn->setText(QStringLiteral("9999"));
        test::clickButton(&dlg, QStringLiteral(">>"));
    });

    // The log-in ends with 1 when the code is accepted and with 2 when it is closed or left with
    // Esc.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(masked);
    // The entry drops the letter from "12a34" and GetData pads the remaining four digits to ten
    // characters.
    EXPECT_EQ(keptText, "1234      ");
    EXPECT_TRUE(onButton);
    // Exactly one box: the wrong code raised it, and the right code that followed raised none.
    ASSERT_EQ(prompts->calls().size(), 1u) << shownPrompts();
    EXPECT_EQ(prompts->last().title, "Paznja");
    EXPECT_EQ(prompts->last().text, "Nevalidna prijava.");
    login.Destroy();
}

// "Nevalidna prijava." stands over the log-in, wherever the log-in stands, and so does
// a question over its window.
TEST_F(GuiAdmin, TheWrongCodesBoxStandsOverTheLogIn)
{
    gui::QtPrompt realBoxes;
    // This puts real boxes in place of the fixture's scripted ones, since only a real window has a
    // frame to measure. It is declared after realBoxes so that it is destroyed first, while the
    // prompt it refers to still exists.
    gui::ScopedPrompt useReal(realBoxes);
    for (const QPoint at : {QPoint(60, 400), QPoint(420, 120)}) {
        SCOPED_TRACE(at.x());
        // The two positions lie far apart, so a box centred on the screen instead of on the log-in
        // could not pass at both.
        TAdminLogIn login(nullptr, at);
        login.Create();
        QRect loginFrame;
        QRect boxFrame;
        QRect questionFrame;
        const int result = test::runModal(login, login.EdtLogIn, [&](TAdminLogIn &dlg) {
            loginFrame = dlg.frameGeometry();
            // The handler must be set before Enter is pressed, because the refusal box runs a loop
            // of its own and the key press does not come back until that box is closed.
            test::whenModal([&](QWidget *box) {
                boxFrame = box->frameGeometry();
                test::pressKey(box->focusWidget() ? box->focusWidget() : box, gui::key::Enter);
            });
            typeText("12");
            pressKeyOnFocus(gui::key::Enter);
            // The second box needs its own handler, again set before the call that blocks.
            test::whenModal([&](QWidget *box) {
                questionFrame = box->frameGeometry();
                test::pressKey(box->focusWidget() ? box->focusWidget() : box, gui::key::Enter);
            });
            gui::ALERTBOX(&dlg, "Paznja", "Da li ste sigurni ?", {"Ne", "Da"}, gui::sysicon::Question);
            dlg.close();
        });
        EXPECT_EQ(result, 2);
        for (const QRect &box : {boxFrame, questionFrame}) {
            // An empty rectangle means that the box never appeared and its handler never ran.
            ASSERT_FALSE(box.isEmpty());
            // The horizontal and vertical offsets are added together, so a box 2 pixels right and
            // 2 down still passes while 3 and 2 does not. The small allowance leaves room for
            // rounding when a window is centred.
            EXPECT_LE((box.center() - loginFrame.center()).manhattanLength(), 4)
                << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                << ", log-in at " << loginFrame.x() << "," << loginFrame.y() << " " << loginFrame.width() << "x"
                << loginFrame.height();
        }
        login.Destroy();
    }
}

TEST_F(GuiAdmin, ClosingTheLogInOrEscOpensNothing)
{
    TAdminLogIn login;
    login.Create();
    // One created window is run three times in this test, so a cancelled run must leave it fit to
    // be shown again.
    EXPECT_EQ(test::runModal(login, login.EdtLogIn, [](TAdminLogIn &dlg) { dlg.close(); }), 2);
    // Esc, from the entry with a code typed and from ">>".
    EXPECT_EQ(test::runModal(login, login.EdtLogIn, [](TAdminLogIn &) {
                  typeText("99");
                  pressKeyOnFocus(gui::key::Esc);
              }),
              2);
    // The focus starts on the button here, so Esc has to work from there as well as from the
    // entry.
    EXPECT_EQ(test::runModal(login, login.BtnLogIn, [](TAdminLogIn &) { pressKeyOnFocus(gui::key::Esc); }), 2);
    // Esc with "99" typed must not send that code to be checked, or the refusal box would be
    // counted here.
    EXPECT_EQ(prompts->calls().size(), 0u) << shownPrompts();
    login.Destroy();
}

TEST_F(GuiAdmin, AFailedCheckNeverShowsTheTypedCode)
{
    // Without the uid column the statements that use it fail, which forces the error path. The
    // change goes through db directly, so it does not run under the tovik role that the fixture's
    // exec sets.
    ASSERT_TRUE(db->exec("alter table korisnik rename column uid to uid_stari;"));
    EXPECT_FALSE(adminCodeMatches("9999"));
    EXPECT_EQ(changeAdminCode("9999", "4321", "4321"), AdminCodeChange::Refused);
    // Each of the two calls must report its failure once; with no boxes the loop below would pass
    // without checking anything.
    ASSERT_EQ(boxes->count(), 2u) << shownPrompts();
    for (const auto &m : boxes->messages()) {
        EXPECT_EQ(m.text.find("9999"), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find("4321"), std::string::npos) << m.text;
    }
}

TEST_F(GuiAdmin, CodeChangeChecksTheConfirmationAndTheCurrentCode)
{
    struct Case
    {
        const char *stari, *novi, *potvrda;
        AdminCodeChange expected;
    };
    const Case cases[] = {
        {"1111", "4321", "4321", AdminCodeChange::Refused},         // not the current code
        {"9999", "4321", "43210", AdminCodeChange::BadConfirmation}, // differs in length
        {"9999", "4321", "04321", AdminCodeChange::BadConfirmation}, // texts, not numbers
        {"9999", "4321", "4322", AdminCodeChange::BadConfirmation},
    };
    for (const Case &c : cases)
        EXPECT_EQ(changeAdminCode(c.stari, c.novi, c.potvrda), c.expected) << c.stari << "/" << c.novi;
    // None of the refused changes may have touched the stored code.
    EXPECT_TRUE(adminCodeMatches("9999"));

    // Leading zeros of the current code do not matter.
    EXPECT_EQ(changeAdminCode("009999", "4321", "4321"), AdminCodeChange::Changed);
    // The old code must stop working as soon as the new one is stored.
    EXPECT_FALSE(adminCodeMatches("9999"));
    EXPECT_TRUE(adminCodeMatches("4321"));

    // An empty new code stores zero, and an empty field then logs in.
    EXPECT_EQ(changeAdminCode("4321", "", ""), AdminCodeChange::Changed);
    // The empty entry and the stored zero meet as equal numbers, so after this change the log-in
    // opens with nothing typed.
    EXPECT_TRUE(adminCodeMatches(""));
    EXPECT_EQ(query("select uid from korisnik where sifra='000000';"), "0");
    EXPECT_EQ(boxes->count(), 0u) << shownPrompts();
}

TEST_F(GuiAdmin, CodeChangeWindowTellsWhyAndClosesOnSuccess)
{
    TAdminLozinka window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Izmena lozinke"));
    window.Create();
    std::vector<std::string> shown;
    // Three attempts run in one modal loop. 9999/55/56 fails on the confirmation, 1/55/55 on the
    // current code, and 9999/55/55 succeeds and closes the window. Enter moves the focus on to the
    // next field, so typeText fills the three fields in turn.
    const int result = test::runModal(window, window.EdtStari, [&](TAdminLozinka &dlg) {
        typeText("9999");
        pressKeyOnFocus(gui::key::Enter);
        typeText("55");
        pressKeyOnFocus(gui::key::Enter);
        typeText("56");
        test::clickButton(&dlg, QStringLiteral("Ok"));
        dlg.EdtStari->setText(QStringLiteral("1"));
        dlg.EdtPotvrdi->setText(QStringLiteral("55"));
        test::clickButton(&dlg, QStringLiteral("Ok"));
        // A result of 0 means that the window is still open after two failures.
        EXPECT_EQ(dlg.ModalResult(), 0);
        EXPECT_EQ(dlg.EdtNovi->GetData(), "55        "); // fields stay as typed
        dlg.EdtStari->setText(QStringLiteral("9999"));
        test::clickButton(&dlg, QStringLiteral("Ok"));
    });
    for (const auto &c : prompts->calls())
        shown.push_back(c.title + "|" + c.text);
    EXPECT_EQ(result, 1);
    // The comparison covers the whole list, so it also proves that the successful change shows no
    // box.
    EXPECT_EQ(shown, (std::vector<std::string>{"Paznja|Nevalidna potvrda novog UID-a.",
                                               "Paznja|Izmena starog UID-a nije uspela."}));
    EXPECT_TRUE(adminCodeMatches("55"));
    window.Destroy();
}

TEST_F(GuiAdmin, OdustaniWritesNothing)
{
    TAdminLozinka window;
    window.Create();
    // All three fields hold values that would make a valid change, so only the choice of button
    // keeps the code as it was.
    const int result = test::runModal(window, window.EdtStari, [](TAdminLozinka &dlg) {
        dlg.EdtStari->setText(QStringLiteral("9999"));
        dlg.EdtNovi->setText(QStringLiteral("1"));
        dlg.EdtPotvrdi->setText(QStringLiteral("1"));
        test::clickButton(&dlg, QStringLiteral("Odustani"));
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(adminCodeMatches("9999"));
    window.Destroy();
}

TEST_F(GuiAdmin, MenuShowsItsGridAndDisablesTheBlankButtons)
{
    TAdmin menu;
    menu.Create();
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("Administratorski meni"));
    const std::vector<std::pair<QPushButton *, const char *>> grid = {
        {menu.Btn01, "Postavka"}, {menu.Btn02, "Administrator"}, {menu.Btn03, "Prodavci"},
        {menu.Btn04, ""},         {menu.Btn05, ""},              {menu.Btn11, "Artikli"},
        {menu.Btn12, "Reoni"},    {menu.Btn13, "Brzi panel"},    {menu.Btn14, "Partneri"},
        {menu.Btn15, ""},         {menu.Btn21, "Popis"},         {menu.Btn22, "Kalkulacije"},
        {menu.Btn23, "LDPU"},     {menu.Btn24, "Lager"},         {menu.Btn25, "Racuni"},
        {menu.Btn31, "FP-Presek"}, {menu.Btn32, "FP-Dnevni"},    {menu.Btn33, "FP-Periodicni"},
        {menu.Btn34, "FP-Artikli"}, {menu.Btn35, "FP-Provera"},  {menu.BtnIzlaz, "I Z L A Z"},
    };
    // The caption decides the state: a button with an empty caption must be disabled, and one with
    // text enabled.
    for (const auto &[button, caption] : grid) {
        EXPECT_EQ(button->text().toStdString(), caption);
        EXPECT_EQ(button->isEnabled(), *caption != '\0') << caption;
    }
    // Columns from the left, rows from the top.
    EXPECT_LT(menu.Btn01->x(), menu.Btn11->x());
    EXPECT_LT(menu.Btn01->y(), menu.Btn02->y());

    menu.Lager();
    EXPECT_TRUE(prompts->empty());
    menu.Destroy();
}

TEST_F(GuiAdmin, GoodsButtonsOpenTheirScreensWithTheGridFocused)
{
    TAdmin menu;
    menu.Create();
    struct Opened
    {
        std::string title;
        std::string vd;
        bool gridFocused = false;
    };
    std::vector<Opened> opened;
    // The screens are opened by the menu itself and not through runModal, so the test has to bring
    // its own watchdog.
    test::ModalWatchdog watchdog(20);
    const auto look = [&opened](QWidget *modal) {
        QWidget *grid = nullptr;
        std::string vd;
        // The first two buttons open the same class and differ only in Vd, while the third opens a
        // class without one, so vd stays empty for it.
        if (auto *goods = dynamic_cast<TGoodsDocuments *>(modal)) {
            grid = goods->BrwDok;
            vd = goods->Vd;
        } else if (auto *book = dynamic_cast<TLdpu *>(modal)) {
            grid = book->Brw;
        }
        // On failure ASSERT_NE leaves only this lambda, before close() is reached; the screen then
        // stays open until the watchdog ends it.
        ASSERT_NE(grid, nullptr);
        // The window's focus child: the window itself may not be active yet.
        QWidget *focused = modal->focusWidget();
        // The focus sits on a widget inside the grid, and isAncestorOf is false for the grid
        // itself, so the test asks whether the focused widget lies within it.
        opened.push_back({gui::qStringToCp852(modal->windowTitle()), vd, focused && grid->isAncestorOf(focused)});
        // The click that opened the screen does not return until the screen is closed.
        modal->close();
    };
    for (QPushButton *button : {menu.Btn21, menu.Btn22, menu.Btn23}) {
        // The handler is set anew before every click, as each click opens one modal screen and
        // blocks in it.
        test::whenModal(look);
        button->click();
    }
    // This must hold before the entries are indexed below, since a screen that failed its check
    // adds none.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].title + "/" + opened[0].vd, "Popis robe/001");
    EXPECT_EQ(opened[1].title + "/" + opened[1].vd, "Kalkulacija robe/100");
    EXPECT_EQ(opened[2].title, "LDPU - Knjiga");
    for (const Opened &o : opened)
        EXPECT_TRUE(o.gridFocused) << o.title;
    EXPECT_TRUE(prompts->empty());
    menu.Destroy();
}

TEST_F(GuiAdmin, MenuOpensTheCodeChangeWithTheFocusOnTheCurrentCode)
{
    TAdmin menu;
    menu.Create();
    bool focused = false;
    test::ModalWatchdog watchdog(20);
    test::whenModal([&focused](QWidget *modal) {
        auto *window = dynamic_cast<TAdminLozinka *>(modal);
        ASSERT_NE(window, nullptr);
        // The focus is read before the window is closed, because closing it moves the focus away.
        focused = QApplication::focusWidget() == window->EdtStari;
        window->close();
    });
    menu.AdminEdit();
    EXPECT_TRUE(focused);
    menu.Destroy();
}

TEST_F(GuiAdmin, IzlazEndsTheMenu)
{
    TAdmin menu;
    menu.Create();
    // No starting focus is given, as the button is clicked directly. Leaving the menu gives 2, the
    // same result as cancelling the other windows.
    const int result = test::runModal(menu, nullptr, [](TAdmin &m) { test::clickButton(&m, QStringLiteral("I Z L A Z")); });
    EXPECT_EQ(result, 2);
    menu.Destroy();
}
