#pragma once

// A test of one model of the FP-600 family against its simulator: the model's
// simulator on serial port 7, the fake clock, the recorded boxes, and the
// device article list window.

#include "fp600_sim_peer.h"

#include "app/appsys.h"
#include "fiscal/fiscal_db_session.h"
#include "fiscal/fp_driver.h"
#include "fiscal/kasainit.h"
#include "fiscal/placanje.h"
#include "dravlink/date.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace kelvora::test {

class Fp600FamilyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureQApplication(); }

    void SetUp() override
    {
        APPSYS();
        // A simulator is another process: a reply may take real time (see the FP-600 tests).
        clock.setRealWaitSlice(20);
    }

    // Starts the simulator of model ("fp550", "dp25") with these arguments.
    bool startSim(const std::string &model, const std::vector<std::string> &args = {})
    {
        std::vector<std::string> all = {"--model", model};
        all.insert(all.end(), args.begin(), args.end());
        return sim.start(all);
    }

    // Makes and opens driver d on the simulator's port.
    template<typename Driver>
    void openOn(Driver &d)
    {
        ASSERT_TRUE(openOnPort(d, Fp600SimPeer::Port));
    }

    // The boxes shown: title, a blank, text.
    std::vector<std::string> shown() const { return shownBoxes(boxes); }

    Fp600SimPeer sim;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

// The same with the demo database: receipts made there, and fiscal sessions
// run as the program runs them (KASAINIT with the settings naming the driver).
class Fp600FamilyReceiptTest : public Fp600FamilyTest
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        Fp600FamilyTest::SetUp();
        // After the program's records are made: the session sets the till's codes.
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
    }

    // Starts the model's simulator keeping the computer's (the fake clock's) time.
    bool startSimNow(const std::string &model, std::vector<std::string> args = {})
    {
        return startNow(sim, model, std::move(args));
    }
    bool startNow(Fp600SimPeer &peer, const std::string &model, std::vector<std::string> args)
    {
        const std::time_t now = std::chrono::system_clock::to_time_t(clock.wallNow());
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%d-%m-%y %H:%M:%S", &local);
        args.insert(args.begin(), {"--clock", text});
        args.insert(args.begin(), {"--model", model});
        return peer.start(args);
    }

    // A receipt document of the demo till with lines {sifra, kol, cena}, waiting for its fiscal receipt.
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj, fp_stanje) values ('001', '001', '255', '"
                          + broj + "', 'C');";
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + l[0]
                   + "', " + l[1] + ", " + l[2] + ");";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    std::string stateOf(const std::string &dokId)
    {
        return till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'");
    }

    // One fiscal session with the driver the settings name ("FpGaleb", "FpDp25").
    void session(const std::string &posDriver, const std::function<void(fiscal::TFpDriver &)> &work)
    {
        drivers::registerFp600Drivers();
        TTypePtr pos = SysPos();
        pos->set("Pos_Driver", posDriver);
        pos->set("Pos_Port", Fp600SimPeer::Port);
        pos->set("Pos_Speed", dravlink::Value());
        pos->set("Pos_Cp_Latin", true);
        bool ran = false;
        fiscal::KASAINIT(&panel, [&](QWidget *, fiscal::TFpDriver &fp) {
            ran = true;
            work(fp);
        });
        ASSERT_TRUE(ran) << testing::PrintToString(shown());
        for (const auto &m : till.execBoxes->messages())
            ADD_FAILURE() << m.title << " " << m.text;
    }

    // A day of the model's till in one session: two new articles, 12.5 of the
    // first at 160.35, paid 3000.00 in cash for 2754.38; then the first at a new
    // price, 170.55, paid 100.00 by card and 70.55 in cash; the interim, periodic
    // and daily reports; the article list read into list.
    void runDay(const std::string &posDriver, ArticleListProbe &list, std::string &first, std::string &second)
    {
        session(posDriver, [&](fiscal::TFpDriver &fp) {
            EXPECT_EQ(fp.className(), "T" + posDriver);
            first = receipt("000001", {{"000001", "12.500", "160.35"}, {"000015", "1.000", "750.00"}});
            fp.Racun(&panel, first,
                     fiscal::newPlacanje(dravlink::Decimal::parse("2754.38"), dravlink::Decimal(3000)));
            second = receipt("000002", {{"000001", "1.000", "170.55"}});
            fp.Racun(&panel, second,
                     fiscal::newPlacanje(dravlink::Decimal::parse("170.55"), dravlink::Decimal::parse("70.55"),
                                         dravlink::Decimal(0), dravlink::Decimal(100)));
            EXPECT_TRUE(fp.Izvestaj(&panel, "P").toBool());
            EXPECT_TRUE(fp.Izvestaj(&panel, "R", dravlink::Date::fromYmd(2026, 12, 1),
                                    dravlink::Date::fromYmd(2026, 12, 17))
                            .toBool());
            EXPECT_TRUE(fp.Izvestaj(&panel, "D").toBool());
            fp.ArtikleCitaj(&list);
        });
    }

    test::FiscalDbSession till;
    QWidget panel;
};

} // namespace kelvora::test
