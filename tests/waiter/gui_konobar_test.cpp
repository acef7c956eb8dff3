// The waiter station and its panel over the demo database, offscreen: the
// log-in loop inside a fiscal session, the areas and tables of the panel, the
// table states and the chosen table, and the panel's buttons for settling,
// moving orders and orders on the house.

#include "waiter/kasadisp.h"
#include "waiter/konobar.h"
#include "waiter/konobar_login.h"
#include "waiter/prodaja.h"
#include "waiter/table_states.h"

#include "core/codepage.h"
#include "fiscal/fptest.h"
#include "fiscal/kasainit.h"
#include "fiscal/screens/naplata.h"
#include "grid/dsbrowse.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/geometry.h"
#include "gui/gui_harness.h"
#include "gui/icon.h"
#include "gui/image.h"
#include "gui/img_button.h"
#include "gui/keys.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "gui/form_controls.h"
#include "waiter/settle_test_session.h"
#include "support/when_shown.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using kelvora::test::pressKeyOnFocus;
using kelvora::test::whenActive;

namespace {

// Bytes as hexadecimal digits, two per byte, as decode(..., 'hex') reads them.
std::string hexText(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The loop variable is unsigned so that a byte of 0x80 or more shifts to 8..15 and cannot
    // become a negative index. Byte 0x1E gives '1' from the high half, then 'e' from the low half.
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// Every character goes to the widget that has the focus at that moment, so the edit line must
// already hold it. The cast keeps code page letters above 127 as positive key codes.
void type(const std::string &text)
{
    for (char c : text)
        pressKeyOnFocus(static_cast<unsigned char>(c));
}

// The text comes back in the program's code page, so tests compare non-ASCII captions with
// cp852(...) and not with a plain literal.
std::string caption(const gui::Label *label)
{
    return label->caption();
}

// Reads the colour set in the palette, not the painted pixels, so it needs no repaint first.
QColor background(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

// The fixture stands in for what the station would reach outside: the driver records its calls and
// the prompt answers from a script. Panels are locals of the test bodies, so they are gone before
// the members they point to.
class GuiKonobar : public test::SettleSession
{
protected:
    // A panel as the station makes it, for the waiter logged in (SysUsr).
    std::unique_ptr<TKonobar> makePanel()
    {
        auto panel = std::make_unique<TKonobar>();
        panel->Fp = &driver;
        panel->Create();
        // Binds the list of orders to the waiter logged in, so SysUsr must be filled before
        // makePanel is called. The item list starts with no order key; choosing a table with
        // orders fills it in.
        panel->QryPor->set("KONOBAR", SysUsr()->get("Sifra"));
        panel->QryStv->set("DOKID", "");
        return panel;
    }

    // Runs the panel while `work` acts on it; "Završi" ends it unless work did.
    int runPanel(TKonobar &panel, std::function<void(TKonobar &)> work)
    {
        // If the panel hangs, the failure is recorded first and the panel is then hidden, so that
        // RunForm can return and the remaining tests still run.
        test::ModalWatchdog watchdog(20, [&panel](const QString &what) {
            ADD_FAILURE() << "the panel ran too long: " << what.toStdString();
            panel.hide();
        });
        // Registered before RunForm, which does not return until the panel is finished. A failed
        // ASSERT inside `work` leaves just that lambda, so the visibility check below still
        // presses Btn4 and the panel ends. When `work` has closed the panel itself, the click is
        // skipped.
        whenActive<TKonobar>([work](TKonobar &p) {
            work(p);
            if (p.isVisible())
                p.Btn4->click();
        });
        // The result is the same 2 whether the panel ends through Btn4 or is closed; the tests
        // below check both ways.
        return panel.RunForm();
    }

    test::RecordingFpDriver driver;
    // Declared before the ScopedPrompt that refers to it, because members are built in this order
    // and destroyed in reverse.
    gui::ScriptedPrompt answers;
    gui::ScopedPrompt useAnswers{answers};
};

} // namespace

TEST_F(GuiKonobar, CancellingTheFirstLogInEndsTheStationAndTheSession)
{
    // This test goes through KASAINIT and so does not use the fixture's `driver`; the calls of the
    // session are read from fake.script instead.
    test::FakeFpClass fake;
    SysPos()->set("Pos_Driver", "FpRecording");
    bool panelSeen = false;
    // The search for a panel runs while the log-in is still open, because a panel shown and hidden
    // again would leave no trace after KASAINIT returns.
    whenActive<TKonobarLogIn>([&](TKonobarLogIn &) {
        for (QWidget *w : QApplication::topLevelWidgets())
            panelSeen = panelSeen || (dynamic_cast<TKonobar *>(w) && w->isVisible());
        EXPECT_TRUE(SysUsr()->GetData().empty());
        pressKeyOnFocus(gui::key::Esc);
    });
    test::ModalWatchdog watchdog(20);
    fiscal::KASAINIT(nullptr, &KASADISP);

    EXPECT_FALSE(panelSeen);
    EXPECT_TRUE(SysUsr()->GetData().empty());
    // An ASSERT, because the next line indexes size() - 2, which would wrap to a huge index with
    // fewer than two calls.
    ASSERT_GE(fake.script->calls.size(), 2u);
    // Counted from the end, so the calls made while the session opens do not matter: Close must
    // come just before Destroy.
    EXPECT_EQ(fake.script->calls[fake.script->calls.size() - 2], "Close");
    EXPECT_EQ(fake.script->calls.back(), "Destroy");
}

TEST_F(GuiKonobar, StationRunsOneWaiterAfterAnotherOnOnePanel)
{
    // Waiter 01 gets a photo and waiter 02 has none, so a picture left over from the first log-in
    // would show up on the second.
    QImage photo(6, 4, QImage::Format_RGB888);
    photo.fill(QColor(30, 160, 30));
    ASSERT_TRUE(exec("update korisnik set foto=decode('" + hexText(gui::encodeBmp24(photo))
                     + "','hex') where sifra='01';"));
    // The order belongs to waiter 01, so the same table can be checked twice: as an own table now,
    // and as another waiter's after the second log-in.
    addOrder(1, 2, "01", {{"000001", 1, "2", "150.00"}});

    TKonobar *firstPanel = nullptr;
    bool sawSecondPanel = false;
    // The handlers are nested in the order the windows appear. Each one registers the handler for
    // the next window before it sends the key or click that opens it, since that call may not
    // return until the new window is done. Capturing by reference works because KASADISP runs to
    // its end inside this test body.
    whenActive<TKonobarLogIn>([&](TKonobarLogIn &) {
        whenActive<TKonobar>([&](TKonobar &panel) {
            firstPanel = &panel;
            EXPECT_EQ(panel.windowTitle(), QStringLiteral("Radni panel konobara"));
            EXPECT_EQ(panel.Fp, &driver);
            EXPECT_TRUE(panel.isMaximized());
            // The code is padded to six characters, hence the four spaces after "01"; a comparison
            // with the bare code would fail.
            EXPECT_EQ(SysUsr()->get("Sifra").toText(), "01    ");
            EXPECT_EQ(caption(panel.LblKonobar), cp852("Marko Petrović"));
            EXPECT_FALSE(panel.Foto->Empty);
            EXPECT_EQ(panel.QryPor->get("KONOBAR").toText(), "01    ");

            // The areas in ascending code, each with its tables at their stored places.
            ASSERT_EQ(panel.aTab.size(), 2u);
            EXPECT_EQ(panel.aTab[0]->Caption, "Sala");
            EXPECT_EQ(panel.aTab[1]->Caption, cp852("Bašta"));
            EXPECT_EQ(panel.aTab[0]->Cargo.toInt(), 1);
            EXPECT_EQ(panel.aTab[1]->Cargo.toInt(), 2);
            EXPECT_EQ(panel.aTab[0]->Tables.size(), 6u);
            EXPECT_EQ(panel.aTab[1]->Tables.size(), 4u);
            EXPECT_FALSE(panel.aTab[0]->IsMinimized());
            EXPECT_TRUE(panel.aTab[1]->IsMinimized());
            EXPECT_EQ(QApplication::focusWidget(), panel.aTab[0]);
            gui::TImgButton *table = panel.tableButton(2, 4);
            ASSERT_NE(table, nullptr);
            const QWidget *plan = panel.aTab[1]->Picture;
            // Table places are stored for a plan of 512 by 384 and scaled to the picture's real
            // size. On a picture 1024 wide sx is 2, so the stored x of 352 lands at 704. The y is
            // measured from the bottom edge, which is why bottomLeftPos is used, and 1.5 pixels
            // allow for rounding.
            const double sx = plan->width() / 512.0;
            const double sy = plan->height() / 384.0;
            const QPoint at = gui::bottomLeftPos(table);
            EXPECT_NEAR(at.x(), 352 * sx, 1.5);
            EXPECT_NEAR(at.y(), 80 * sy, 1.5);
            EXPECT_NEAR(table->width(), 80 * sx, 1.5);
            EXPECT_NEAR(table->height(), 48 * sy, 1.5);

            // Besides checking the lists, this leaves a chosen table, an order and an item on the
            // panel, so that the next waiter's checks prove they were cleared.
            panel.tableButton(1, 2)->click();
            EXPECT_EQ(panel.DsPor->RowCount(), 1);
            EXPECT_EQ(panel.DsStv->RowCount(), 1);

            whenActive<TKonobarLogIn>([&](TKonobarLogIn &second) {
                EXPECT_TRUE(SysUsr()->GetData().empty());
                EXPECT_EQ(gui::qStringToCp852(second.EdtLogIn->text()), "");
                whenActive<TKonobar>([&](TKonobar &again) {
                    sawSecondPanel = true;
                    // The same object serves both waiters, so whatever the first one left on it
                    // has to be reset by the next run and not by a new construction.
                    EXPECT_EQ(&again, firstPanel);
                    EXPECT_EQ(caption(again.LblKonobar), cp852("Jelena Đorđević"));
                    EXPECT_TRUE(again.Foto->Empty); // no photo: not the first waiter's
                    EXPECT_EQ(again.QryPor->get("KONOBAR").toText(), "02    ");
                    EXPECT_TRUE(TableRecord::isEmpty(again.StoInfo->Cargo));
                    EXPECT_TRUE(again.DsPor->Empty());
                    EXPECT_TRUE(again.DsStv->Empty());
                    EXPECT_EQ(caption(again.InfIznos), "");
                    // Table 1/2 is Marko's: another waiter's for Jelena.
                    EXPECT_EQ(TableRecord(again.tableButton(1, 2)->Cargo).state(), "Z");
                    // After "Završi" the log-in has the focus, and Esc ends the station.
                    whenActive<TKonobarLogIn>([](TKonobarLogIn &third) {
                        EXPECT_EQ(QApplication::focusWidget(), third.EdtLogIn);
                        pressKeyOnFocus(gui::key::Esc);
                    });
                    again.Btn4->click();
                });
                // Sent only after the handler for the next panel is registered; the Enter is what
                // opens that panel.
                type("2222");
                pressKeyOnFocus(gui::key::Enter);
            });
            panel.close(); // closing the panel also brings the log-in back
        });
        type("1111");
        pressKeyOnFocus(gui::key::Enter);
    });

    test::ModalWatchdog watchdog(30);
    QWidget owner;
    // Returns when the third log-in is cancelled, so one call covers the whole chain of handlers
    // above.
    KASADISP(&owner, driver);

    // Expectations inside a handler that never ran would pass unnoticed; this flag proves the
    // chain got as far as the second waiter's panel.
    EXPECT_TRUE(sawSecondPanel);
    EXPECT_TRUE(SysUsr()->GetData().empty());
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(GuiKonobar, TableButtonsShowTheStateOfEveryTable)
{
    // Two orders on one table give the button its count and its sum: 750.00 + 500.50 = 1,250.50
    // with Por:2.
    addOrder(1, 5, "01", {{"000015", 1, "1", "750.00"}});
    addOrder(1, 5, "01", {{"000002", 1, "1", "500.50"}});
    addOrder(1, 3, "02", {{"000001", 1, "1", "150.00"}});
    std::unique_ptr<TKonobar> panel = makePanel();
    // Deleted after the panel was built: its button has no row any more.
    ASSERT_TRUE(exec("delete from stolovi where reon=1 and sifra=6;"));

    const int result = runPanel(*panel, [](TKonobar &p) {
        // One row for each state a button can show: A is the waiter's own table with orders, S a
        // free one, Z another waiter's, and N a button whose table row is gone. The N caption has
        // no order count or amount.
        struct Case
        {
            int sto;
            const char *state;
            int fill;
            int text;
            const char *caption;
        };
        using namespace gui::color;
        const Case cases[] = {
            {5, "A", Neutral, Blue, "Sto:5 Por:2\r\n1,250.50"},
            {1, "S", Cyan, Blue, "Sto:1 Por:0\r\n0.00"},
            {3, "Z", Pink, Background, "Sto:3 Por:1\r\n150.00"},
            {6, "N", Blue, Background, "Sto:6"},
        };
        for (const Case &c : cases) {
            gui::TImgButton *button = p.tableButton(1, c.sto);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(TableRecord(button->Cargo).state(), c.state) << c.sto;
            EXPECT_EQ(button->BorderFillColor, c.fill) << c.sto;
            EXPECT_EQ(button->CaptionColor, c.text) << c.sto;
            EXPECT_EQ(button->Caption, c.caption) << c.sto;
        }

        // The own table becomes the chosen one, with its orders, highest number first.
        gui::TImgButton *own = p.tableButton(1, 5);
        own->click();
        EXPECT_TRUE(p.StoInfo->Cargo == own->Cargo); // the very array
        EXPECT_EQ(caption(p.InfReon), "1");
        EXPECT_EQ(caption(p.InfSto), "5");
        // The amount is right-aligned in ten characters: "1,250.50" has eight, so two spaces come
        // first.
        EXPECT_EQ(caption(p.InfIznos), "  1,250.50");
        EXPECT_EQ(background(p.InfIznos), gui::toQColor(gui::color::Neutral));
        ASSERT_EQ(p.DsPor->RowCount(), 2);
        p.DsPor->GoTop();
        EXPECT_EQ(p.DsPor->Get(Value("broj")).toText(), "000002");
        // The item list follows the current order. The key ends in the order's number, 000002, so
        // the single item below is the 500.50 one and not the 750.00 one.
        EXPECT_EQ(p.QryStv->get("DOKID").toText(), "001258000002");
        ASSERT_EQ(p.DsStv->RowCount(), 1);
        EXPECT_EQ(p.DsStv->Get(Value("iznos")).toNumber(), Decimal::parse("500.50"));

        // Another waiter's table shows its figures in pink and chooses nothing.
        p.tableButton(1, 3)->click();
        EXPECT_TRUE(TableRecord::isEmpty(p.StoInfo->Cargo));
        EXPECT_EQ(caption(p.InfIznos), "    150.00");
        EXPECT_EQ(background(p.InfReon), gui::toQColor(gui::color::Pink));
        EXPECT_TRUE(p.DsPor->Empty());
        EXPECT_TRUE(p.DsStv->Empty());

        // A table without a row: its codes and 0.00, nothing chosen.
        p.tableButton(1, 6)->click();
        EXPECT_TRUE(TableRecord::isEmpty(p.StoInfo->Cargo));
        EXPECT_EQ(caption(p.InfSto), "6");
        EXPECT_EQ(caption(p.InfIznos), "      0.00");
        EXPECT_EQ(background(p.InfSto), gui::toQColor(gui::color::Blue));

        // A free table is chosen; it has no orders.
        p.tableButton(1, 1)->click();
        EXPECT_FALSE(TableRecord::isEmpty(p.StoInfo->Cargo));
        EXPECT_TRUE(p.DsPor->Empty());
    });
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(GuiKonobar, AreasShareTheTabRowInAscendingCode)
{
    // The new name sorts before the others and starts with a space, so the test tells ordering by
    // code from ordering by name and shows that the caption is trimmed. Table 3/2 is stored at
    // 600, 500, beyond the 512 by 384 plan.
    ASSERT_TRUE(exec("insert into reoni (sifra, naziv) values (3, ' Aaa terasa ');"
                     "insert into stolovi (reon, sifra, naziv, pozicija, velicina) values"
                     " (3, 1, '1', array[40, 40], array[80, 48]), (3, 2, '2', array[600, 500], array[80, 48]);"));
    std::unique_ptr<TKonobar> panel = makePanel();

    ASSERT_EQ(panel->aTab.size(), 3u);
    // Percentages of the row left free before and after each tab. With three areas tab i has 100 *
    // i / 3 before it and 100 * (2 - i) / 3 after it; the middle one has 33.33 on both sides and
    // so keeps a third for itself.
    const double expected[3][2] = {{0, 66.67}, {33.33, 33.33}, {66.67, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(panel->aTab[i]->Cargo.toInt(), i + 1);
        EXPECT_NEAR(panel->aTab[i]->PreOffset, expected[i][0], 0.01) << i;
        EXPECT_NEAR(panel->aTab[i]->PostOffset, expected[i][1], 0.01) << i;
    }
    EXPECT_EQ(panel->aTab[2]->Caption, "Aaa terasa");

    runPanel(*panel, [](TKonobar &p) {
        // Each tab a third of the row, side by side.
        const int width = p.aTab[0]->width();
        for (int i = 0; i < 3; ++i) {
            const QRect tab = p.aTab[i]->tabRect();
            EXPECT_NEAR(tab.left(), width * i / 3.0, 1.0) << i;
            EXPECT_NEAR(tab.width(), width / 3.0, 1.0) << i;
        }
        // A table placed beyond the picture exists but lies outside it.
        gui::TImgButton *outside = p.tableButton(3, 2);
        ASSERT_NE(outside, nullptr);
        EXPECT_FALSE(p.aTab[2]->Picture->rect().intersects(outside->geometry()));

        // Another area comes forward; the chosen table and its orders stay.
        p.tableButton(1, 1)->click();
        // Kept from before the click on the other tab, so the later comparison shows that the
        // choice survived and was not made again.
        const Value chosen = p.StoInfo->Cargo;
        // The click aims at the middle of the tab's own rectangle, because the three tab widgets
        // share one row and each has its tab in a different part of it.
        QTest::mouseClick(p.aTab[2], Qt::LeftButton, {}, p.aTab[2]->tabRect().center());
        EXPECT_FALSE(p.aTab[2]->IsMinimized());
        EXPECT_TRUE(p.aTab[0]->IsMinimized());
        EXPECT_TRUE(p.aTab[1]->IsMinimized());
        EXPECT_TRUE(p.aTab[2]->Picture->isVisible());
        EXPECT_FALSE(p.aTab[0]->Picture->isVisible());
        EXPECT_TRUE(p.StoInfo->Cargo == chosen);
        EXPECT_EQ(caption(p.InfSto), "1");
    });
}

TEST_F(GuiKonobar, EveryRunShowsThePanelAfreshUntilFinishedOrClosed)
{
    std::unique_ptr<TKonobar> panel = makePanel();
    // Leaves another area in front and a table of that area chosen, the two things the second run
    // must not inherit.
    const int first = runPanel(*panel, [](TKonobar &p) {
        p.aTab[1]->setFocus();
        QTest::mouseClick(p.aTab[1], Qt::LeftButton, {}, p.aTab[1]->tabRect().center());
        p.tableButton(2, 1)->click();
    });
    EXPECT_EQ(first, 2);
    EXPECT_FALSE(panel->isVisible());

    // Another till takes table 1/1 meanwhile, and the station asks for the next log-in.
    ASSERT_TRUE(exec("update stolovi set konobar='02' where reon=1 and sifra=1;"));
    {
        TKonobarLogIn login;
        login.Create();
        // Must come before ShowModal, which blocks until the log-in is cancelled by this very Esc.
        whenActive<TKonobarLogIn>([](TKonobarLogIn &) { pressKeyOnFocus(gui::key::Esc); });
        login.ShowModal(login.EdtLogIn);
    }
    bool checked = false;
    const int second = runPanel(*panel, [&checked](TKonobar &p) {
        checked = true;
        EXPECT_TRUE(p.isMaximized());
        EXPECT_EQ(QApplication::focusWidget(), p.aTab[0]);
        EXPECT_FALSE(p.aTab[0]->IsMinimized());
        EXPECT_TRUE(TableRecord::isEmpty(p.StoInfo->Cargo));
        EXPECT_EQ(caption(p.InfSto), "");
        EXPECT_EQ(background(p.InfSto), gui::toQColor(gui::color::PaleGray));
        // The waiter logged in is 01 and the row now says 02, so the button has to turn to Z
        // although its table had no orders.
        EXPECT_EQ(TableRecord(p.tableButton(1, 1)->Cargo).state(), "Z");
        // Ends this run by closing instead of through Btn4, and the result below must still be 2.
        p.close();
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(GuiKonobar, DatabaseWithoutAreasShowsAnEmptyPanel)
{
    // Tables go first because their rows name an area by its code.
    ASSERT_TRUE(exec("delete from stolovi; delete from reoni;"));
    std::unique_ptr<TKonobar> panel = makePanel();
    EXPECT_TRUE(panel->aTab.empty());
    bool ran = false;
    const int result = runPanel(*panel, [&ran](TKonobar &p) {
        ran = true;
        EXPECT_EQ(QApplication::focusWidget(), p.Btn4);
        // With no areas there can be no chosen table, so each of these calls has to do nothing.
        // The checks after the run confirm it: no message box was shown and no prompt was asked.
        p.BtnPay->Activate({}, *p.BtnPay);
        p.BtnAdd->Activate({}, *p.BtnAdd);
        p.PorKey(gui::key::CtrlA);
        p.StoProperty(1, 1, 1, Decimal(10), "A");
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
    EXPECT_TRUE(answers.empty());
}

TEST_F(GuiKonobar, NewOrderOnTheChosenTableShowsOnItsButton)
{
    std::unique_ptr<TKonobar> panel = makePanel();
    runPanel(*panel, [](TKonobar &p) {
        gui::TImgButton *table = p.tableButton(2, 2);
        table->click();

        // Left with an empty order: the table stays as it was.
        whenActive<TProdaja>([](TProdaja &screen) { screen.close(); });
        // Activate returns after the sale screen has ended, so the button can be checked on the
        // next line without waiting.
        p.BtnAdd->Activate({}, *p.BtnAdd);
        EXPECT_EQ(TableRecord(table->Cargo).state(), "S");
        EXPECT_EQ(table->Caption, "Sto:2 Por:0\r\n0.00");

        std::string key;
        whenActive<TProdaja>([&key](TProdaja &screen) {
            // The key is taken while the screen exists, to prove later that the order listed on
            // the panel is the one entered here.
            key = screen.DokId;
            EXPECT_EQ(screen.InpParam->get("Reon").toInt(), 2);
            EXPECT_EQ(screen.InpParam->get("Sto").toInt(), 2);
            // The article button's choice reaches the search line as a posted Enter.
            screen.ArtSelect(Value("000001"));
            (void)QTest::qWaitFor([&screen] { return !screen.Ds()->Empty(); }, 15000);
            screen.Racun();
        });
        p.BtnAdd->Activate({}, *p.BtnAdd);
        EXPECT_EQ(TableRecord(table->Cargo).state(), "A");
        EXPECT_EQ(table->Caption, "Sto:2 Por:1\r\n150.00");
        EXPECT_TRUE(p.StoInfo->Cargo == table->Cargo);
        ASSERT_EQ(p.DsPor->RowCount(), 1);
        EXPECT_EQ(p.DsPor->Get(Value("dokid")).toText(), key);
        EXPECT_EQ(caption(p.InfIznos), "    150.00");
    });
    // The query joins its columns with bars: one order, waiter 01, 150.00. The table's row must
    // agree with what the button shows.
    EXPECT_EQ(query("select porudzbina, konobar, iznos from stolovi where reon=2 and sifra=2;"), "1|01|150.00");
}

TEST_F(GuiKonobar, PayButtonSettlesTheMarkedOrdersOrAllOfThem)
{
    // Two pieces at 220.00 make 440.00, against 280.00 for the other order, so each amount seen
    // later tells which order it came from.
    const std::string first = addOrder(2, 3, "01", {{"000005", 1, "2", "220.00"}});
    const std::string second = addOrder(2, 3, "01", {{"000009", 1, "1", "280.00"}});
    std::unique_ptr<TKonobar> panel = makePanel();

    runPanel(*panel, [&](TKonobar &p) {
        p.tableButton(2, 3)->click();
        ASSERT_EQ(p.DsPor->RowCount(), 2);
        // The second order (280.00) is current: mark it only.
        p.DsPor->GoTop();
        // The cursor was moved on the dataset and not through the browser, so the browser is
        // refreshed before Space marks the current row.
        p.BrwPor->RefreshAll();
        p.PorKey(gui::key::Space);

        Decimal offered;
        // The amount is read before End is pressed, because End completes the payment and closes
        // the window.
        whenActive<fiscal::TNaplata>([&offered](fiscal::TNaplata &pay) {
            offered = pay.InpParam->get("Izn").toNumber();
            pressKeyOnFocus(gui::key::End);
        });
        p.BtnPay->Activate({}, *p.BtnPay);
        EXPECT_EQ(offered, Decimal::parse("280.00"));
        EXPECT_EQ(TableRecord(p.tableButton(2, 3)->Cargo).state(), "A");
        // The unmarked order is left: 2 x 220.00 = 440.00, and the count drops from 2 to 1.
        EXPECT_EQ(p.tableButton(2, 3)->Caption, "Sto:3 Por:1\r\n440.00");
        ASSERT_EQ(p.DsPor->RowCount(), 1);
        EXPECT_EQ(p.DsPor->Get(Value("dokid")).toText(), first);

        // Nothing marked: the rest goes, and the table is free.
        whenActive<fiscal::TNaplata>([](fiscal::TNaplata &) { pressKeyOnFocus(gui::key::End); });
        p.BtnPay->Activate({}, *p.BtnPay);
        EXPECT_EQ(TableRecord(p.tableButton(2, 3)->Cargo).state(), "S");
        EXPECT_EQ(p.tableButton(2, 3)->Caption, "Sto:3 Por:0\r\n0.00");
        EXPECT_TRUE(p.DsPor->Empty());
    });

    ASSERT_EQ(driver.calls.size(), 2u);
    EXPECT_EQ(driver.calls[0].operation, "Racun");
    // The first driver call carries the key of the receipt that the marked order was linked to,
    // which ties the printed receipt to that order.
    EXPECT_EQ(query("select lnk_dokid from kasa_dok where dokid='" + second + "';"), driver.calls[0].argument);
    // Nothing stands between the two bars: settling the last order also releases the table from
    // its waiter.
    EXPECT_EQ(query("select porudzbina, konobar, iznos from stolovi where reon=2 and sifra=3;"), "0||0.00");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(GuiKonobar, OrdersGoOnTheHouseAfterDa)
{
    addOrder(1, 4, "01", {{"000001", 1, "1", "150.00"}});
    addOrder(1, 4, "01", {{"000002", 1, "1", "180.00"}});
    std::unique_ptr<TKonobar> panel = makePanel();

    runPanel(*panel, [this](TKonobar &p) {
        p.tableButton(1, 4)->click();
        // Queued before the click, since the question is asked and answered while click() runs.
        // After "Ne" both orders must still be there.
        answers.answer("Ne");
        p.BtnRk->click();
        EXPECT_EQ(p.DsPor->RowCount(), 2);

        answers.answer("Da");
        p.BtnRk->click();
        EXPECT_EQ(answers.last().title, cp852("Pažnja"));
        EXPECT_EQ(answers.last().text, cp852("Staviti na račun kuće"));
        EXPECT_TRUE(p.DsPor->Empty());
        EXPECT_EQ(TableRecord(p.tableButton(1, 4)->Cargo).state(), "S");
    });
    // Both orders end up in one document: 150.00 + 180.00 = 330.00, with nothing in pl_got, the
    // full amount in pl_ost and stt_fp false. That fits the check below that the driver was never
    // called.
    EXPECT_EQ(query("select iznos, pl_got, pl_ost, stt_fp from kasa_dok where vd='255';"), "330.00|0.00|330.00|f");
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(GuiKonobar, MarkedOrdersMoveToAnotherAreasTable)
{
    const std::string moved = addOrder(1, 2, "01", {{"000001", 1, "1", "150.00"}});
    addOrder(1, 3, "02", {{"000002", 1, "1", "180.00"}});
    std::unique_ptr<TKonobar> panel = makePanel();

    runPanel(*panel, [](TKonobar &p) {
        p.tableButton(1, 2)->click();
        p.PorKey(gui::key::CtrlA);
        // The click returns with the menu still open, so it can be picked up as the active popup
        // and its entries read.
        p.BtnPrenesi->click();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList offered;
        QAction *target = nullptr;
        for (QAction *entry : menu->actions()) {
            offered << entry->text();
            if (entry->text() == QStringLiteral("Reon 2 Sto 1 Iznos 0.00"))
                target = entry;
        }
        // Neither the table itself nor another waiter's table is offered.
        EXPECT_FALSE(offered.contains(QStringLiteral("Reon 1 Sto 2 Iznos 150.00")));
        EXPECT_FALSE(offered.contains(QStringLiteral("Reon 1 Sto 3 Iznos 180.00")));
        // The two areas have 6 + 4 = 10 tables; without the source table and the one held by
        // waiter 02, eight are left.
        EXPECT_EQ(offered.size(), 8);
        ASSERT_NE(target, nullptr);
        target->trigger();
        // Triggering an action from code does not close its menu as a mouse click would, so the
        // popup is closed by hand.
        menu->close();

        EXPECT_EQ(TableRecord(p.tableButton(1, 2)->Cargo).state(), "S");
        EXPECT_EQ(p.tableButton(1, 2)->Caption, "Sto:2 Por:0\r\n0.00");
        EXPECT_EQ(TableRecord(p.tableButton(2, 1)->Cargo).state(), "A");
        // The choice follows the orders to the target table, even though that table's area is not
        // the one in front.
        EXPECT_TRUE(p.StoInfo->Cargo == p.tableButton(2, 1)->Cargo);
        EXPECT_EQ(p.DsPor->RowCount(), 1);
        EXPECT_FALSE(p.aTab[0]->IsMinimized()); // the source area stays in front
    });
    // The order keeps its key and gets a new area and table; it is not copied into a new document.
    EXPECT_EQ(query("select reon, sto from kasa_dok where dokid='" + moved + "';"), "2|1");
    EXPECT_EQ(query("select konobar from stolovi where reon=2 and sifra=1;"), "01");
}

// Another till settled the marked orders while the menu was open: the move says that
// no order was moved, and the list shows what is left.
TEST_F(GuiKonobar, AMoveThatFindsNoOrderLeftSaysSo)
{
    const std::string order = addOrder(1, 2, "01", {{"000001", 1, "1", "150.00"}});
    std::unique_ptr<TKonobar> panel = makePanel();

    runPanel(*panel, [&](TKonobar &p) {
        p.tableButton(1, 2)->click();
        p.PorKey(gui::key::CtrlA);
        p.BtnPrenesi->click();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Guards the front() below, which needs at least one entry. Which table it names does not
        // matter, as no order is left to move.
        ASSERT_FALSE(menu->actions().isEmpty());
        // Settles the order behind the panel's back: the panel still has it marked and the open
        // menu was built before the receipt existed.
        ASSERT_FALSE(addReceipt(1, 2, "01", {order}, "150", "0", "0", "0", false).empty());
        // Forgets earlier prompts, so that the count of one below covers just what the move itself
        // says.
        answers.clear();
        menu->actions().front()->trigger();
        menu->close();

        ASSERT_EQ(answers.calls().size(), 1u);
        EXPECT_EQ(answers.last().kind, gui::ScriptedPrompt::Kind::Message);
        EXPECT_EQ(answers.last().text, cp852("Nijedna porudžbina nije prebačena: označene porudžbine više nisu "
                                             "otvorene na ovom stolu."));
        EXPECT_EQ(p.DsPor->RowCount(), 0);
    });
    // The settled order must stay at table 1/2; a move that ignored the receipt would have changed
    // these columns.
    EXPECT_EQ(query("select reon, sto from kasa_dok where dokid='" + order + "';"), "1|2");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}


TEST_F(GuiKonobar, ReceiptsWithoutAFiscalReceiptAreListedAndPrintedFromTheirButton)
{
    const std::string order = addOrder(1, 4, "01", {{"000001", 1, "2", "150.00"}});
    // With true as the last argument the receipt is left in state C, which the next line makes
    // sure of, since the button's list depends on it.
    const std::string key = addReceipt(1, 4, "01", {order}, "300.00", "0", "0", "0", true);
    ASSERT_EQ(query("select fp_stanje from kasa_dok where dokid='" + key + "';"), "C");
    // Declared before the panel, so it is destroyed after the panel that points to it.
    fiscal::TFpTest device;
    device.Init({});
    device.Create();
    std::unique_ptr<TKonobar> panel = makePanel();
    // makePanel has set the recording driver; it is replaced before the run, so that the button
    // issues the receipt through this device.
    panel->Fp = &device;

    runPanel(*panel, [&](TKonobar &p) {
        ASSERT_TRUE(p.BtnFp->isVisible());
        EXPECT_EQ(gui::qStringToCp852(p.BtnFp->text()), cp852("Bez fiskalnog isečka"));
        EXPECT_EQ(p.BtnFp->font().bold(), p.Btn1->font().bold());

        // Refusing must leave the receipt in state C, so that the same question can be answered
        // with "Da" afterwards.
        answers.answer("Ne");
        p.BtnFp->click();
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.last().kind, gui::ScriptedPrompt::Kind::Question);
        EXPECT_EQ(answers.last().text,
                  cp852("Računi bez fiskalnog isečka:;") + key + cp852("  300.00;;Izdati fiskalne isečke sada ?"));
        EXPECT_EQ(query("select fp_stanje from kasa_dok where dokid='" + key + "';"), "C");

        answers.answer("Da");
        p.BtnFp->click();
        // The state goes from C to S once the device has issued the receipt, and the next press
        // then finds nothing waiting.
        EXPECT_EQ(query("select fp_stanje from kasa_dok where dokid='" + key + "';"), "S");

        answers.clear();
        p.BtnFp->click();
        // A single call of kind Message shows that no question is asked when there is nothing to
        // issue.
        ASSERT_EQ(answers.calls().size(), 1u);
        EXPECT_EQ(answers.last().kind, gui::ScriptedPrompt::Kind::Message);
        EXPECT_EQ(answers.last().text, cp852("Svi računi ove kase imaju fiskalni isečak."));

        // A receipt left for checking is not called one with a fiscal receipt.
        ASSERT_TRUE(exec("update kasa_dok set fp_stanje='N' where dokid='" + key + "';"));
        answers.clear();
        p.BtnFp->click();
        ASSERT_EQ(answers.calls().size(), 1u);
        EXPECT_EQ(answers.last().text, cp852("Nijedan račun ove kase ne čeka izdavanje fiskalnog isečka; "
                                             "računi označeni za proveru čekaju administratora."));
    });
    EXPECT_EQ(answers.unanswered(), 0);
}
