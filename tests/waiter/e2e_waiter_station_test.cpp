// The waiter station of the built program on a real X display (Xvfb), driven by its
// keys and by clicks at the places the screens give their controls: the main
// window's "Prodaja" opens the fiscal session on the simulated device, the waiter's
// log-in and his panel; an order is taken on a table; and, the acceptance test, a
// whole sale from the log-in to the fiscal receipt, checked in the database.
// Screenshots go to the build tree next to this test program.

#include "gui/geometry.h"
#include "support/test_database.h"
#include "support/x_program.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using kelvora::gui::qtRect;
using kelvora::test::TestDatabase;
using kelvora::test::WindowGeometry;

namespace {

// The screen of a small till. There is no window manager: the panel fills the
// screen by itself, and the other screens are moved onto it.
constexpr QSize Screen{800, 600};
constexpr int WorkScreenHeight = 600;

// Titles, as extended regular expressions.
const char *const MainTitle = "^Zentaro";
const char *const LogInTitle = "^Prijava Korisnika$";
const char *const PanelTitle = "^Radni panel konobara$";
const char *const OrderTitle = "^Prodaja$";
const char *const PaymentTitle = "^Naplata ra";
const char *const TicketTitle = "^NfDokument$";

// The centre of a control placed by its lower-left corner in a parent of the height.
QPoint centre(QPoint pos, QSize size, int parentHeight)
{
    return qtRect(pos, size, parentHeight).center();
}

// The main window (640 x 480): "Prodaja" and "Izlaz".
const QPoint MainProdaja = centre({516, 168}, {100, 100}, 480);
const QPoint MainIzlaz = centre({516, 4}, {100, 100}, 480);

// The waiter panel: a table button of the first area's floor plan (the area page at
// 4, 152 and 520 x 412; its picture at 4, 4 and 512 x 384), the new-order and pay
// icons, and "Završi".
QPoint tableButton(QPoint pos, QSize size = {80, 48})
{
    const QRect page = qtRect({4, 152}, {520, 412}, WorkScreenHeight);
    const QRect picture = qtRect({4, 4}, {512, 384}, 412);
    const QRect button = qtRect(pos, size, 384);
    return page.topLeft() + picture.topLeft() + button.center();
}
// The same on a panel that fills a larger screen: the floor plan grows with the
// panel, and the table buttons on it grow in proportion.
QPoint tableButtonOnScreen(QPoint pos, QSize screen)
{
    const QRect page = qtRect({4, 152}, {520, 412}, WorkScreenHeight);
    const QRect picture = qtRect({4, 4}, {512, 384}, 412);
    const QPoint centre = qtRect(pos, {80, 48}, 384).center();
    const double rx = (512.0 + screen.width() - 800) / 512;
    const double ry = (384.0 + screen.height() - 600) / 384;
    return page.topLeft() + picture.topLeft() + QPoint(qRound(centre.x() * rx), qRound(centre.y() * ry));
}
// A point of a table button's face under its caption.
QPoint tableFace(QPoint pos, QSize size = {80, 48})
{
    return tableButton(pos, size) + QPoint(0, size.height() / 2 - 5);
}
// Tables of the demo's hall: 1, 2 and 3 in its top row, 4 under table 1.
const QPoint Table1{40, 280};
const QPoint Table2{216, 280};
const QPoint Table3{392, 280};
const QPoint Table4{40, 60};
const QPoint PanelAdd = centre({528, 480}, {48, 48}, WorkScreenHeight);
const QPoint PanelPay = centre({740, 480}, {48, 48}, WorkScreenHeight);
const QPoint PanelZavrsi = centre({132, 8}, {104, 32}, WorkScreenHeight);
// The chosen table's area field.
const QPoint PanelInfReon =
    qtRect({584, 464}, {148, 76}, WorkScreenHeight).topLeft() + centre({68, 52}, {76, 20}, 76);

// The order screen's quick panel: a group button of the front tab and an article
// button, by column and row from the top left (the panel at 252, 4 and 536 x 512,
// the tab pages at 4, 324 and 528 x 184, the article panel at 4, 4 and 528 x 292).
QPoint groupButton(int column, int row)
{
    const QRect panel = qtRect({252, 4}, {536, 512}, WorkScreenHeight);
    const QRect page = qtRect({4, 324}, {528, 184}, 512);
    return panel.topLeft() + page.topLeft() + centre({(column - 1) * 88 + 4, 108 - (row - 1) * 48}, {80, 40}, 184);
}
QPoint articleButton(int column, int row)
{
    const QRect panel = qtRect({252, 4}, {536, 512}, WorkScreenHeight);
    const QRect speedPan = qtRect({4, 4}, {528, 292}, 512);
    return panel.topLeft() + speedPan.topLeft()
           + centre({(column - 1) * 88 + 4, 244 - (row - 1) * 48}, {80, 40}, 292);
}

// "Ok" of the on-screen ticket printer (284 x 480).
const QPoint TicketOk = centre({80, 4}, {100, 24}, 480);

const QColor Cyan(0, 255, 255);      // a free table
const QColor Neutral(255, 255, 204); // the waiter's own table
const QColor Pink(255, 0, 255);      // another waiter's table

class WaiterStation : public kelvora::test::ProgramOnX
{
protected:
    explicit WaiterStation(QSize screen = Screen) : ProgramOnX(screen), screenSize(screen) {}

    // The program on the database, as ./run.sh starts it; after the command of a wrapper
    // (a heap profiler), when one is given.
    void startProgram(const std::map<std::string, std::string> &environment = {},
                      const std::vector<std::string> &wrapper = {})
    {
        ASSERT_TRUE(db.created());
        // The program's private files (the ticket printer's report.txt) in the test's folder.
        std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", folder.path().string()}};
        env.insert(environment.begin(), environment.end());
        std::vector<std::string> command = wrapper;
        command.push_back(program.string());
        startCommand(command, db.conninfo("tovik"), env);
    }

    // "Prodaja" in the main window: the fiscal session opens and the log-in shows.
    void openStation()
    {
        main = waitForWindow(MainTitle);
        ASSERT_FALSE(main.empty()) << "no main window; " << windowList();
        ASSERT_TRUE(waitForFocus(main)) << windowList();
        ASSERT_TRUE(click(main, MainProdaja));
        login = waitForWindow(LogInTitle);
        ASSERT_FALSE(login.empty()) << "no log-in; " << windowList();
    }

    // Types a code into the log-in and presses Enter.
    void enterCode(const std::string &code)
    {
        ASSERT_TRUE(waitForFocus(login)) << windowList();
        ASSERT_TRUE(type(code));
        ASSERT_TRUE(key("Return"));
    }

    // Logs in and waits for the panel, which fills the screen.
    void logIn(const std::string &code)
    {
        enterCode(code);
        panel = waitForWindow(PanelTitle);
        ASSERT_FALSE(panel.empty()) << "no waiter panel; " << windowList();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();
        ASSERT_TRUE(waitWhileRunning([&] { return wholeScreen(panel); }, 15000))
            << "the panel does not fill the screen; " << windowList();
        const WindowGeometry g = geometry(panel);
        panelAt = QPoint(g.x, g.y);
    }

    bool wholeScreen(const std::string &window)
    {
        const WindowGeometry g = geometry(window);
        return QRect(g.x, g.y, g.width, g.height) == QRect(QPoint(0, 0), screenSize);
    }

    bool onScreen(const std::string &window)
    {
        const WindowGeometry g = geometry(window);
        return QRect(QPoint(0, 0), screenSize).contains(QRect(g.x, g.y, g.width, g.height));
    }

    // A table button, then the new-order icon (which keeps its distance from the
    // panel's upper-right corner): the order screen, its search line focused, whole
    // on the screen.
    void openOrder(QPoint table)
    {
        const QPoint add = PanelAdd + QPoint(screenSize.width() - Screen.width(), 0);
        ASSERT_TRUE(click(panel, screenSize == Screen ? tableButton(table) : tableButtonOnScreen(table, screenSize)));
        ASSERT_TRUE(click(panel, add));
        order = waitForWindow(OrderTitle);
        ASSERT_FALSE(order.empty()) << "no order screen; " << windowList();
        ASSERT_TRUE(waitForFocus(order)) << windowList();
        EXPECT_TRUE(onScreen(order)) << "the order screen is not whole on the screen; " << windowList();
    }

    // The number of item lines of the order being taken.
    int orderLines()
    {
        const std::string count = db.query("select count(*) from kasa_stav where dokid not in"
                                           " (select dokid from kasa_dok where vd='255');");
        return std::atoi(count.c_str());
    }

    // Waits until the order has that many lines.
    bool waitForLines(int count)
    {
        return waitWhileRunning([&] { return orderLines() == count; }, 10000);
    }

    // Waits until the query gives the expected text.
    bool waitForQuery(const std::string &sql, const std::string &expected)
    {
        return waitWhileRunning([&] { return db.query(sql) == expected; }, 10000);
    }

    // "Završi" on the panel, Esc on the log-in that follows, "Izlaz" in the main
    // window: the program ends with 0.
    void leaveProgram()
    {
        ASSERT_TRUE(click(panel, PanelZavrsi));
        ASSERT_TRUE(waitForWindowGone(PanelTitle)) << windowList();
        login = waitForWindow(LogInTitle);
        ASSERT_FALSE(login.empty()) << "no log-in after Završi; " << windowList();
        ASSERT_TRUE(waitForFocus(login)) << windowList();
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(waitForWindowGone(LogInTitle)) << windowList();
        ASSERT_TRUE(waitForFocus(main)) << windowList();
        ASSERT_TRUE(click(main, MainIzlaz));
        const std::optional<int> status = waitForProgramExit(15000);
        ASSERT_TRUE(status.has_value()) << "the program did not end; " << windowList();
        EXPECT_EQ(*status, 0) << log();
    }

    // Waits until the panel shows the colour at a point (from its upper-left corner):
    // the panel may still be painting when it has the focus.
    void expectPanelColour(QPoint at, QColor colour, const std::string &what)
    {
        if (waitForColour(QRect(panelAt + at, QSize(1, 1)), colour))
            return;
        const QImage shot = screenshot("e2e_waiter_failure.png");
        ADD_FAILURE() << what << ": the panel shows " << std::hex << (shot.isNull() ? 0 : shot.pixel(panelAt + at))
                      << " instead of " << colour.rgb() << std::dec << " at " << at.x() << "," << at.y();
    }

    QSize screenSize;
    TestDatabase db{"kelvora_demo"};
    std::string main;
    std::string login;
    std::string panel;
    std::string order;
    QPoint panelAt;
};

// The whole sale has a fixture of its own, so that it stands out in every report.
class Acceptance : public WaiterStation
{
};

// A till with a screen of 1024 x 768.
class WaiterStation1024 : public WaiterStation
{
protected:
    WaiterStation1024() : WaiterStation(QSize(1024, 768)) {}
};

} // namespace

TEST_F(WaiterStation, ProdajaOpensTheLogInAndThePanelWithTheTableStates)
{
    KELVORA_REQUIRE_DB();
    // Table 2 of the hall has an open order of waiter 01, table 3 one of waiter 02.
    ASSERT_TRUE(db.exec("insert into kasa_dok (kid, objekat, vd, magacin, tip, kasir, reon, sto, iznos, pl_ost)"
                        " values ('001', '001', '258', '001', 'S', '01', 1, 2, 370.00, 370.00),"
                        "        ('001', '001', '258', '001', 'S', '02', 1, 3, 250.00, 250.00);"));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openStation());

    // A code of nobody is refused in red; the entry is emptied and keeps the focus,
    // so that the next code typed is the whole code.
    ASSERT_NO_FATAL_FAILURE(enterCode("4444"));
    const WindowGeometry g = geometry(login);
    const QRect message = qtRect({4, 28}, {212, 20}, 180).translated(g.x, g.y);
    EXPECT_TRUE(waitForColour(message, QColor(255, 0, 0))) << "no refusal; " << windowList();
    EXPECT_TRUE(visibleWindows(PanelTitle).empty());
    ASSERT_NO_FATAL_FAILURE(logIn("1111"));

    // The states as waiter 01 sees them: his table 2, waiter 02's table 3, the others free.
    expectPanelColour(tableFace(Table1), Cyan, "table 1, free");
    expectPanelColour(tableFace(Table2), Neutral, "table 2, waiter 01's");
    expectPanelColour(tableFace(Table3), Pink, "table 3, waiter 02's");
    expectPanelColour(tableFace(Table4), Cyan, "table 4, free");
    // No table is chosen: the info fields are pale grey.
    expectPanelColour(PanelInfReon, QColor(192, 192, 192), "the area field");
    EXPECT_FALSE(windowShot(panel, "e2e_waiter_panel.png").isNull());

    ASSERT_NO_FATAL_FAILURE(leaveProgram());
}

TEST_F(WaiterStation, AnOrderOfQuickPanelAndBarcodeArticlesCountsOnItsTable)
{
    KELVORA_REQUIRE_DB();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openStation());
    ASSERT_NO_FATAL_FAILURE(logIn("1111"));
    ASSERT_NO_FATAL_FAILURE(openOrder(Table4));

    // Quick panel: "Topli napici", Espresso; "Sokovi", Coca-Cola 0,25.
    ASSERT_TRUE(click(order, groupButton(1, 1)));
    ASSERT_TRUE(click(order, articleButton(1, 1)));
    ASSERT_TRUE(waitForLines(1)) << windowList();
    ASSERT_TRUE(click(order, groupButton(2, 1)));
    ASSERT_TRUE(click(order, articleButton(1, 1)));
    ASSERT_TRUE(waitForLines(2)) << windowList();
    // The barcode of Sok od pomorandže, typed as a reader types it.
    ASSERT_TRUE(type("8600000000007"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitForLines(3)) << windowList();
    EXPECT_FALSE(screenshot("e2e_waiter_order.png").isNull());

    // End closes the order; its ticket shows on the on-screen ticket printer.
    ASSERT_TRUE(key("End"));
    const std::string ticket = waitForWindow(TicketTitle);
    ASSERT_FALSE(ticket.empty()) << "no order ticket; " << windowList();
    EXPECT_FALSE(screenshot("e2e_waiter_order_ticket.png").isNull());
    ASSERT_TRUE(click(ticket, TicketOk));
    ASSERT_TRUE(waitForWindowGone(OrderTitle)) << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();

    EXPECT_EQ(db.query("select kasir, reon, sto, iznos, stt from kasa_dok where vd='258';"), "01|1|4|620.00|f");
    EXPECT_EQ(db.query("select s.sifra, s.kol, s.iznos from kasa_stav s join kasa_dok d on d.dokid=s.dokid"
                       " where d.vd='258' order by s.dokstav;"),
              "000001|1.000|150.00\n000005|1.000|220.00\n000007|1.000|250.00");
    EXPECT_EQ(db.query("select porudzbina, iznos, konobar from stolovi where reon=1 and sifra=4;"), "1|620.00|01");
    // The table's button is the waiter's own now, and the table the chosen one.
    expectPanelColour(tableFace(Table4), Neutral, "table 4, with the new order");
    expectPanelColour(tableFace(Table1), Cyan, "table 1, free");
    expectPanelColour(PanelInfReon, Neutral, "the chosen table's area field");
    EXPECT_FALSE(screenshot("e2e_waiter_panel_after_order.png").isNull());

    ASSERT_NO_FATAL_FAILURE(leaveProgram());
}

TEST_F(Acceptance, WholeSaleEndToEnd)
{
    KELVORA_REQUIRE_DB();
    // The ticket printer prints to a file standing for parallel port 1.
    ASSERT_TRUE(db.exec("update postavka set nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    const std::map<std::string, std::string> printer = {{"KELVORA_LPT1", folder.file("lpt1.txt")}};
    ASSERT_NO_FATAL_FAILURE(startProgram(printer));
    ASSERT_NO_FATAL_FAILURE(openStation());
    ASSERT_NO_FATAL_FAILURE(logIn("1111"));
    ASSERT_NO_FATAL_FAILURE(openOrder(Table1));

    // By quick panel: "Topli napici", Espresso.
    ASSERT_TRUE(click(order, groupButton(1, 1)));
    ASSERT_TRUE(click(order, articleButton(1, 1)));
    ASSERT_TRUE(waitForLines(1)) << windowList();
    // By name: the only article whose name begins with "limunada".
    ASSERT_TRUE(type("limunada"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitForLines(2)) << windowList();
    // By barcode, two of them: Pivo točeno 0,5.
    ASSERT_TRUE(type("2*8600000000009"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitForLines(3)) << windowList();
    EXPECT_FALSE(windowShot(order, "e2e_acceptance_order.png").isNull());

    // End closes the order and prints its ticket.
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(waitForWindowGone(OrderTitle)) << windowList();
    ASSERT_TRUE(waitForQuery("select dokid, iznos from kasa_dok where vd='258';", "001258000001|930.00"));
    ASSERT_TRUE(waitForFocus(panel)) << windowList();

    // The table is still chosen: pay it, cash, End, fiscal receipt.
    ASSERT_TRUE(click(panel, PanelPay));
    const std::string payment = waitForWindow(PaymentTitle);
    ASSERT_FALSE(payment.empty()) << "no payment dialog; " << windowList();
    ASSERT_TRUE(waitForFocus(payment)) << windowList();
    EXPECT_FALSE(windowShot(payment, "e2e_acceptance_payment.png").isNull());
    ASSERT_TRUE(key("End"));
    ASSERT_TRUE(waitForWindowGone(PaymentTitle)) << windowList();
    // The simulated device's receipt has numbered the three articles.
    ASSERT_TRUE(waitForQuery("select count(plu) from fp_artikli;", "3")) << windowList();
    ASSERT_TRUE(waitForWindowGone(OrderTitle)) << "the receipt's progress window stays; " << windowList();
    ASSERT_TRUE(waitForFocus(panel)) << windowList();
    // The table is free again.
    expectPanelColour(tableFace(Table1), Cyan, "table 1, settled");
    EXPECT_FALSE(screenshot("e2e_acceptance_panel_after_receipt.png").isNull());

    ASSERT_NO_FATAL_FAILURE(leaveProgram());

    // One receipt, paid in cash, for the whole order.
    const std::string receipt = db.query("select dokid from kasa_dok where vd='255';");
    ASSERT_EQ(receipt, "001255000001");
    EXPECT_EQ(db.query("select kasir, reon, sto, iznos, pl_got, pl_cek, pl_kre, pl_ost, stt_fp"
                       " from kasa_dok where vd='255';"),
              "01|1|1|930.00|930.00|0.00|0.00|0.00|t");
    EXPECT_EQ(db.query("select dokstav, sifra, kol, cena, iznos from kasa_stav where dokid='001255000001'"
                       " order by dokstav;"),
              "1|000001|1.000|150.00|150.00\n"
              "2|000008|1.000|220.00|220.00\n"
              "3|000009|2.000|280.00|560.00");
    // The order is closed and linked to it; the table is free again.
    EXPECT_EQ(db.query("select dokid, stt, lnk_dokid from kasa_dok where vd='258';"), "001258000001|t|001255000001");
    EXPECT_EQ(db.query("select porudzbina, iznos, konobar from stolovi where reon=1 and sifra=1;"), "0|0.00|");
    // The device's article memory: PLU 1 to 3 for the three articles sold, at their prices.
    EXPECT_EQ(db.query("select string_agg(plu::text, ',' order by plu), string_agg(sifra, ',' order by sifra)"
                       " from fp_artikli;"),
              "1,2,3|000001,000008,000009");
    EXPECT_EQ(db.query("select count(*) from fp_artikli f join artikli a on a.sifra=f.sifra"
                       " where f.naziv=a.naziv and f.cena=a.cena and f.jm=a.jm;"),
              "3");

    // The ticket printer got the order ticket, then the final bill.
    const std::string printed = kelvora::test::readFile(folder.file("lpt1.txt"));
    const size_t ticket = printed.find("Porudzbina 001-258-000001");
    const size_t bill = printed.find("KONACNI OBRACUN 001-255-000001");
    ASSERT_NE(ticket, std::string::npos) << printed;
    ASSERT_NE(bill, std::string::npos) << printed;
    EXPECT_LT(ticket, bill);
    const std::string total = std::string("   SVEGA:           ") + "    930.00" + "\r\n";
    EXPECT_NE(printed.find(total, ticket), std::string::npos) << printed;
    EXPECT_NE(printed.find(total, bill), std::string::npos) << printed;
    EXPECT_NE(printed.find(" 3 Pivo to", ticket), std::string::npos) << printed;
    EXPECT_NE(printed.find("* sacekajte fiskalni racun *", bill), std::string::npos) << printed;
}

// The panel fills a larger screen too, and the order screen stands whole on it.
TEST_F(WaiterStation1024, ThePanelFillsTheScreenAndTheOrderScreenStandsOnIt)
{
    KELVORA_REQUIRE_DB();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openStation());
    ASSERT_NO_FATAL_FAILURE(logIn("1111"));
    expectPanelColour(tableFace(Table1) + QPoint(tableButtonOnScreen(Table1, screenSize) - tableButton(Table1)), Cyan,
                      "table 1 on the larger floor plan");
    EXPECT_FALSE(screenshot("e2e_waiter_panel_1024.png").isNull());

    ASSERT_NO_FATAL_FAILURE(openOrder(Table1));
    ASSERT_TRUE(click(order, groupButton(1, 1)));
    ASSERT_TRUE(click(order, articleButton(1, 1)));
    ASSERT_TRUE(waitForLines(1)) << windowList();
    EXPECT_FALSE(screenshot("e2e_waiter_order_1024.png").isNull());
}

// The program's memory over many sales: a soak run, never part of the suite (it is
// disabled; scripts/sale-soak.sh runs it). Each sale takes one article by name on
// table 1, closes the order and pays it in cash with a fiscal receipt; the program's
// resident memory is read after each. KELVORA_SOAK_SALES sets the number of sales
// (3,000); resident memory after the last must stay within 2 MB of that after the
// 300th (or the tenth part of a shorter run). With KELVORA_SOAK_HEAPTRACK (an output
// file) the program runs under heaptrack, and each sale's line gives the milliseconds
// since the start, for the script that reads the live heap at those moments.
TEST_F(WaiterStation, DISABLED_SaleSoakKeepsResidentMemoryFlat)
{
    KELVORA_REQUIRE_DB();
    const char *wanted = std::getenv("KELVORA_SOAK_SALES");
    const int sales = wanted ? std::max(std::atoi(wanted), 10) : 3000;
    const int settled = std::min(300, sales / 10);
    std::vector<std::string> profiler;
    if (const char *output = std::getenv("KELVORA_SOAK_HEAPTRACK"))
        profiler = {"heaptrack", "-o", output};
    ASSERT_TRUE(db.exec("update postavka set nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(startProgram({{"KELVORA_LPT1", "/dev/null"}}, profiler));
    // A profiled program takes its time to start.
    ASSERT_FALSE(waitForWindow(MainTitle, 180000).empty()) << windowList();
    ASSERT_NO_FATAL_FAILURE(openStation());
    ASSERT_NO_FATAL_FAILURE(logIn("1111"));

    // The program itself: under a profiler, the child of its script.
    const auto programPid = [this]() -> std::string {
        const std::string self = std::to_string(pid);
        if (kelvora::test::readFile("/proc/" + self + "/comm") == "kelvora\n")
            return self;
        std::istringstream children(kelvora::test::readFile("/proc/" + self + "/task/" + self + "/children"));
        for (std::string child; children >> child;) {
            if (kelvora::test::readFile("/proc/" + child + "/comm") == "kelvora\n")
                return child;
        }
        return self;
    };
    const auto residentKb = [&]() -> long {
        std::ifstream status("/proc/" + programPid() + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return 0;
    };
    const auto count = [this](const char *sql) { return std::atoi(db.query(sql).c_str()); };
    std::printf("after log-in: %ld kB\n", residentKb());
    long atSettled = 0;
    for (int sale = 1; sale <= sales; ++sale) {
        ASSERT_NO_FATAL_FAILURE(openOrder(Table1));
        const int lines = count("select count(*) from kasa_stav;");
        ASSERT_TRUE(type("limunada"));
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(waitWhileRunning([&] { return count("select count(*) from kasa_stav;") > lines; }, 10000))
            << "sale " << sale << "; " << windowList();
        ASSERT_TRUE(key("End"));
        ASSERT_TRUE(waitForWindowGone(OrderTitle)) << "sale " << sale << "; " << windowList();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();
        ASSERT_TRUE(click(panel, PanelPay));
        const std::string payment = waitForWindow(PaymentTitle);
        ASSERT_FALSE(payment.empty()) << "sale " << sale << ": no payment dialog; " << windowList();
        ASSERT_TRUE(waitForFocus(payment)) << windowList();
        ASSERT_TRUE(key("End"));
        ASSERT_TRUE(waitForWindowGone(PaymentTitle)) << windowList();
        ASSERT_TRUE(waitWhileRunning([&] { return count("select count(*) from kasa_dok where vd='255';") == sale; },
                                     20000))
            << "sale " << sale << ": no receipt; " << windowList();
        ASSERT_TRUE(waitForWindowGone(OrderTitle)) << windowList();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();
        const long rss = residentKb();
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        std::printf("sale %d: %ld kB at %lld ms\n", sale, rss, ms);
        std::fflush(stdout);
        if (sale == settled)
            atSettled = rss;
    }
    const long atEnd = residentKb();
    std::printf("resident after %d sales %ld kB, after %d sales %ld kB: %+ld kB (goal: within 2048 kB)\n", settled,
                atSettled, sales, atEnd, atEnd - atSettled);
    EXPECT_LE(std::labs(atEnd - atSettled), 2048);
    // The moment the program itself ends, on the clock of the sales: the profile's last
    // moment, which puts the profile's own clock beside the test's.
    const std::string program = programPid();
    std::atomic<long long> endedMs{-1};
    {
        std::jthread watch([&](std::stop_token stop) {
            while (!stop.stop_requested() && ::access(("/proc/" + program).c_str(), F_OK) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count();
        });
        ASSERT_NO_FATAL_FAILURE(leaveProgram());
    }
    std::printf("program ended at %lld ms\n", endedMs.load());
}
