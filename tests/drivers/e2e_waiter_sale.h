#pragma once

// A waiter's sale in the built program on a real X display (Xvfb), shared by the
// end-to-end tests of the fiscal drivers: the program started on the demo
// database, the waiter's log-in, one Espresso (150.00) at table 1 paid in cash,
// and the way out. Each test checks its own device in between.

#include "e2e_waiter_places.h"
#include "support/test_database.h"
#include "support/x_program.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace kelvora::test {

class WaiterSaleOnX : public ProgramOnX
{
protected:
    WaiterSaleOnX() : ProgramOnX(waiter_places::Screen) {}

    bool waitForQuery(const std::string &sql, const std::string &expected)
    {
        return waitWhileRunning([&] { return db.query(sql) == expected; }, 15000);
    }

    // Tickets go to a file standing for parallel port 1; env adds to the program's environment.
    void startTill(std::map<std::string, std::string> env = {})
    {
        env["XDG_RUNTIME_DIR"] = folder.path().string();
        env["KELVORA_LPT1"] = folder.file("lpt1.txt");
        start(db.conninfo("tovik"), env);
    }

    // From the main window to the waiter panel, log-in 1111.
    void openPanel()
    {
        using namespace waiter_places;
        mainWindow = waitForWindow("^Zentaro");
        ASSERT_FALSE(mainWindow.empty()) << "no main window; " << windowList();
        ASSERT_TRUE(waitForFocus(mainWindow)) << windowList();
        ASSERT_TRUE(click(mainWindow, MainProdaja));
        const std::string login = waitForWindow("^Prijava Korisnika$");
        ASSERT_FALSE(login.empty()) << "no log-in; " << windowList() << log();
        ASSERT_TRUE(waitForFocus(login)) << windowList();
        ASSERT_TRUE(type("1111"));
        ASSERT_TRUE(key("Return"));
        panel = waitForWindow("^Radni panel konobara$");
        ASSERT_FALSE(panel.empty()) << "no waiter panel; " << windowList() << log();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();
    }

    // Table 1, a new order, Espresso from the quick panel, End; then paid in cash,
    // which sends the fiscal receipt.
    void sellEspressoInCash()
    {
        using namespace waiter_places;
        ASSERT_TRUE(click(panel, table1Button()));
        ASSERT_TRUE(click(panel, PanelAdd));
        const std::string order = waitForWindow("^Prodaja$");
        ASSERT_FALSE(order.empty()) << "no order screen; " << windowList();
        ASSERT_TRUE(waitForFocus(order)) << windowList();
        ASSERT_TRUE(click(order, quickPanelButton(gui::qtRect({4, 324}, {528, 184}, 512), {4, 108})));
        ASSERT_TRUE(click(order, quickPanelButton(gui::qtRect({4, 4}, {528, 292}, 512), {4, 244})));
        ASSERT_TRUE(waitForQuery("select count(*) from kasa_stav;", "1")) << windowList();
        ASSERT_TRUE(key("End"));
        ASSERT_TRUE(waitForWindowGone("^Prodaja$")) << windowList();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();

        ASSERT_TRUE(click(panel, PanelPay));
        const std::string payment = waitForWindow("^Naplata ra");
        ASSERT_FALSE(payment.empty()) << "no payment dialog; " << windowList();
        ASSERT_TRUE(waitForFocus(payment)) << windowList();
        ASSERT_TRUE(key("End"));
        ASSERT_TRUE(waitForWindowGone("^Naplata ra")) << windowList();
        ASSERT_TRUE(waitForQuery("select plu, cena from fp_artikli;", "1|150.00")) << windowList();
    }

    // The panel closed, the log-in left, the program ended with status 0 and one receipt.
    void leaveAndExit()
    {
        using namespace waiter_places;
        ASSERT_TRUE(click(panel, PanelZavrsi));
        ASSERT_TRUE(waitForWindowGone("^Radni panel konobara$")) << windowList();
        const std::string again = waitForWindow("^Prijava Korisnika$");
        ASSERT_FALSE(again.empty()) << windowList();
        ASSERT_TRUE(waitForFocus(again)) << windowList();
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(waitForWindowGone("^Prijava Korisnika$")) << windowList();
        ASSERT_TRUE(waitForFocus(mainWindow)) << windowList();
        ASSERT_TRUE(click(mainWindow, MainIzlaz));
        const std::optional<int> status = waitForProgramExit(15000);
        ASSERT_TRUE(status.has_value()) << "the program did not end; " << windowList();
        EXPECT_EQ(*status, 0) << log();
        EXPECT_EQ(db.query("select count(*) from kasa_dok where vd='255';"), "1");
    }

    TestDatabase db{"kelvora_demo"};
    std::string mainWindow;
    std::string panel;
};

} // namespace kelvora::test
