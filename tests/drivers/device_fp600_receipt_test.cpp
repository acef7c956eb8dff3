// The FP-600 receipt flow against the simulated printer and a real database:
// the mirror fp_artikli numbered and repriced, and the frames of the receipt.

#include "fp600_sim_peer.h"

#include "fiscal/placanje.h"
#include "fiscal/fiscal_db_session.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using Frames = std::vector<std::string>;

namespace {

class DeviceFp600Receipt : public ::testing::Test
{
protected:
    // The receipt flow shows its progress window: the programs of this label have no
    // QApplication of their own.
    static void SetUpTestSuite()
    {
        if (QApplication::instance())
            return;
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "test_drivers_device";
        static char *argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        // The simulator is another process: let a reply take real time (see the device tests).
        clock.setRealWaitSlice(20);
        if (!sim.start())
            GTEST_SKIP() << "fp600_sim is not built";
        fp.Init({dravlink::Value(), dravlink::Value(), dravlink::Value(test::Fp600SimPeer::Port),
                 dravlink::Value(9600), dravlink::Value(false)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    void TearDown() override
    {
        if (fp.lConnected)
            fp.Close();
    }

    // A receipt document of the demo till with lines {sifra, kol, cena}.
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj) values ('001', '001', '255', '" + broj + "');";
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + l[0]
                   + "', " + l[1] + ", " + l[2] + ");";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    // The frames received, without the header lines (they carry the waiter's name).
    Frames framesWithoutHeader() const
    {
        Frames out = sim.frames();
        out.erase(std::remove_if(out.begin(), out.end(), [](const std::string &f) { return f.starts_with("43 "); }),
                  out.end());
        return out;
    }

    test::FiscalDbSession till;
    test::Fp600SimPeer sim;
    drivers::TFp600 fp;
    QWidget panel;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
};

} // namespace

TEST_F(DeviceFp600Receipt, TwoNewArticlesAreNumberedProgrammedAndSold)
{
    const std::string dokId = receipt("000001", {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1070), Decimal(1070)));

    EXPECT_EQ(till.query("select rtrim(naziv), sifra, plu, cena, stt from fp_artikli order by plu"),
              "Espresso|000001|1|160.00|t\n"
              "Pljeskavica|000015|2|750.00|t");
    EXPECT_EQ(framesWithoutHeader(), (Frames{
                                          "107 P\\x801,160.00,Espresso                      ",
                                          "107 P\\x802,750.00,Pljeskavica                   ",
                                          "74 X",
                                          "74 X",
                                          "106 ",
                                          "48 1;5826,1",
                                          "52 S1*2.000",
                                          "52 S2", // a quantity of one goes without it
                                          "76 T",
                                          "53 P1070.00",
                                          "56 ",
                                          "76 T",
                                      }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(till.execBoxes->count(), 0u);
}

TEST_F(DeviceFp600Receipt, AChangedPriceIsReprogrammedUnderTheSamePlu)
{
    fp.Racun(&panel, receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}}),
             fiscal::newPlacanje(Decimal(900), Decimal(900)));
    sim.clearLog();

    fp.Racun(&panel, receipt("000002", {{"000001", "3.000", "170.00"}}), fiscal::newPlacanje(Decimal(510), Decimal(510)));

    EXPECT_EQ(till.query("select sifra, plu, cena from fp_artikli order by plu"),
              "000001|1|170.00\n000015|2|750.00");
    const Frames frames = framesWithoutHeader();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), "107 C1,170.00");
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &f) { return f.starts_with("107 "); }),
              1);
    EXPECT_NE(std::find(frames.begin(), frames.end(), "52 S1*3.000"), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), "53 P510.00"), frames.end());
    EXPECT_TRUE(boxes.empty());
}
