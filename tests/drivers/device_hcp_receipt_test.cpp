// The HCP receipt and daily report against the simulated printer and a real
// database: the mirror fp_artikli, the payment frames, the kasa_report row.

#include "core/codepage.h"
#include "hcp_sim_peer.h"
#include "sim_device_test.h"

#include "drivers/hcp/hcp_codec.h"
#include "fiscal/fp_state.h"

#include "fiscal/fiscal_db_session.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

class DeviceHcpReceipt : public test::SimReceiptTest<test::HcpSimPeer, test::HcpProbe>
{
protected:
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj) values ('001', '001', '255', '" + broj + "');";
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + l[0]
                   + "', " + l[1] + ", " + l[2] + ");";
        // Recorded as paid in cash, as the recovery reads it.
        const std::string sum = "(select sum(round(kol*cena, 2)) from kasa_stav where dokid='" + dokId + "')";
        sql += "update kasa_dok set iznos=" + sum + ", pl_got=" + sum + " where dokid='" + dokId + "';";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }
};

} // namespace

TEST_F(DeviceHcpReceipt, NewArticlesAreProgrammedAndTheCardPartGoesAsKindOne)
{
    open();
    const std::string dokId = receipt("000001", {{"000001", "1.000", "100.00"}, {"000015", "1.000", "50.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(100), Decimal(0), Decimal(50)));

    EXPECT_EQ(till.query("select sifra, plu, cena, stt from fp_artikli order by plu"),
              "000001|1|100.00|t\n000015|2|50.00|t");
    const Lines frames = sim.frames();
    auto has = [&](const std::string &f) { return std::find(frames.begin(), frames.end(), f) != frames.end(); };
    EXPECT_TRUE(has("02 01 24 00 25")); // the drawer opens the receipt
    EXPECT_TRUE(has("02 09 30 01 00 00 00 E8 03 00 00 01 25"));
    EXPECT_TRUE(has("02 0A 33 10 27 00 00 00 00 00 00 00 00 74"));
    EXPECT_TRUE(has("02 0A 33 88 13 00 00 00 00 00 00 01 00 D9"));
    EXPECT_LT(std::find(frames.begin(), frames.end(), "02 0A 33 10 27 00 00 00 00 00 00 00 00 74"),
              std::find(frames.begin(), frames.end(), "02 0A 33 88 13 00 00 00 00 00 00 01 00 D9"));
    EXPECT_FALSE(fp.TrsInfo().lOpen);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

// A printer that does not hold an article the mirror says it does. Where the article
// read back before the receipt is held, the refused line's article is programmed
// again and the line sent once more, with no error box; the receipt prints whole.
TEST_F(DeviceHcpReceipt, ALineRefusedAsAnUnknownArticleIsProgrammedAndSentAgain)
{
    open();
    // The printer holds the first article as 1; the mirror also claims the second as 2.
    fp.Racun(&panel, receipt("000001", {{"000001", "1.000", "100.00"}}), fiscal::newPlacanje(Decimal(100), Decimal(100)));
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, plu, tarifa, jm, cena, stt)"
                          " select a.naziv, a.sifra, 2, t.fp_tarifa, a.jm, 50.00, true"
                          " from artikli a join tarife t on t.sifra=a.tarifa where a.sifra='000015';"));
    sim.clearLog();
    const std::string dokId = receipt("000002", {{"000001", "1.000", "100.00"}, {"000015", "1.000", "50.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));

    EXPECT_EQ(till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'"), "S");
    const Lines frames = sim.frames();
    const auto command = [](const char *cmd) {
        return [cmd](const std::string &f) { return f.size() > 8 && f.substr(6, 2) == cmd; };
    };
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "02 09 30 01 00 00 00 E8 03 00 00 01 25"), 1);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), command("30")), 3);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), command("0C")), 1);
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
    const std::vector<test::SimReceipt> closed = sim.closedReceipts();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].total, 15000);
}

TEST_F(DeviceHcpReceipt, TheDailyReportIsStoredExactToThePara)
{
    open();
    fp.Racun(&panel, receipt("000001", {{"000001", "3.000", "33.37"}}),
             fiscal::newPlacanje(Decimal::parse("100.11"), Decimal::parse("60.11"), Decimal(0), Decimal(40)));
    sim.clearLog();
    ASSERT_TRUE(fp.Izvestaj(&panel, "D").toBool());
    EXPECT_EQ(sim.frames(), (Lines{"02 01 02 00 03", "02 01 56 00 57", "02 01 58 00 59", "02 01 56 00 57"}));
    EXPECT_EQ(till.query("select broj, iznos, gotovina, kartica, cek, vreme from kasa_report"),
              "1|100.11|60.11|40.00|0.00|10:00:00");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceHcpReceipt, AClosingWhoseReplyIsLostIsStoredWhenTheCounterMoved)
{
    struct Case
    {
        std::string fault;
        bool stored;
    };
    for (const Case &c : {Case{"lost:58", true}, Case{"error:58:27", false}}) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(till.exec("delete from kasa_report;"));
        test::HcpSimPeer peer;
        ASSERT_TRUE(peer.start({"--fault", c.fault}));
        test::HcpProbe d;
        d.Init({Value(), Value(), Value(test::HcpSimPeer::Port), Value(), Value()});
        d.Create();
        d.slowCommandMs = 3000; // the lost reply is waited for 3 s, not a minute
        ASSERT_TRUE(d.Open());
        EXPECT_EQ(d.Izvestaj(&panel, "D").toBool(), c.stored);
        EXPECT_EQ(till.query("select count(*) from kasa_report"), c.stored ? "1" : "0");
        d.Close();
    }
}

TEST_F(DeviceHcpReceipt, SoldArticlesBetweenTwoClosingMoments)
{
    open();
    // Fiscal sales of this till: one at the earlier closing's moment (not counted),
    // one after it, one of another till.
    ASSERT_TRUE(till.exec(
        "insert into kasa_dok (kid, objekat, vd, broj, tip, stt_fp, datum) values "
        "('001', '001', '255', '000001', 'S', true, '2026-12-16 08:00:00'),"
        "('001', '001', '255', '000002', 'S', true, '2026-12-16 21:00:00'),"
        "('001', '002', '255', '000003', 'S', true, '2026-12-16 21:00:00');"
        "insert into kasa_stav (kid, dokid, sifra, kol, cena) values "
        "('001', '001255000001', '000001', 1, 160), ('001', '001255000002', '000001', 2, 160),"
        "('001', '002255000003', '000001', 5, 160);"));
    fp.IzvestajArtikala(&panel, "2026-12-16 08:00:00", "2026-12-16 22:00:00");
    auto line = [](int last, int style, const std::string &text) {
        std::string field = std::string(1, static_cast<char>(last)) + static_cast<char>(style) + text;
        field.resize(34, ' ');
        const std::string frame = *drivers::hcp::packFrame(0x1A, {field}, true);
        std::string hexText;
        char buf[4];
        for (unsigned char c : frame) {
            std::snprintf(buf, sizeof buf, "%s%02X", hexText.empty() ? "" : " ", c);
            hexText += buf;
        }
        return hexText;
    };
    const std::string code = till.query("select rtrim(orgsifra) || ' ' || rtrim(naziv) from artikli where sifra='000001'");
    EXPECT_EQ(sim.frames(), (Lines{
                                line(0, 0xEF, "   Izve}taj prodatih artikala"),
                                line(0, 0xEF, "      16.12.2026 22:00:00"),
                                line(0, 0xFF, std::string(32, '-')),
                                line(0, 0xEF, code),
                                line(0, 0xFF, "Kol:     2.000 Cena:      160.00"),
                                line(1, 0xFF, std::string(32, '-')),
                            }));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

// The lines that reach the printer, against each reading of the receipt state's
// second field: a line of quantity 0 is left off, a negative line (the printer
// has no form for one) stops the receipt before anything goes out, and a
// receipt left open on the printer never takes another bill's lines: the
// recovery closes this till's earlier bill first, with what it recorded, and
// one it cannot close, or one nobody knows, stops the new bill unsent.
TEST_F(DeviceHcpReceipt, OnlyTheBillsOwnLinesReachThePrinter)
{
    enum class Before { Nothing, Earlier, Unknown };
    struct Case
    {
        std::string name;
        std::vector<std::vector<std::string>> lines;
        Before before;
        std::vector<std::string> faults; // the earlier bill's payment got no answer, ...
        std::string state;
        size_t lineFrames;
        std::string box; // in a box shown for this bill
        std::string earlierState;
        Lines printed; // the printer's receipts
    };
    const Case cases[] = {
        {"quantity 0", {{"000001", "0", "100.00"}, {"000015", "1.000", "50.00"}}, Before::Nothing, {}, "S", 1, "", "",
         {"5000 cash 5000 card 0 cheque 0"}},
        {"negative", {{"000001", "1.000", "100.00"}, {"000015", "-1.000", "50.00"}}, Before::Nothing, {}, "N", 0,
         cp852("ima negativnu količinu"), "", {}},
        {"earlier bill left open", {{"000015", "1.000", "50.00"}}, Before::Earlier, {"silent:33@1"}, "S", 1, "", "S",
         {"10000 cash 10000 card 0 cheque 0", "5000 cash 5000 card 0 cheque 0"}},
        {"earlier bill that cannot be closed", {{"000015", "1.000", "50.00"}}, Before::Earlier,
         {"silent:33@1", "error:33:67@2"}, " ", 0, cp852(" se još izdaje; račun "), "O", {}},
        {"a receipt nobody knows", {{"000015", "1.000", "50.00"}}, Before::Unknown, {}, " ", 0,
         cp852("ostao otvoren isečak"), "", {}},
    };
    int number = 0;
    for (const Case &c : cases) {
        // The state's second field matters only where a receipt is open before.
        const std::vector<std::string> readings = c.before != Before::Nothing
                                                      ? std::vector<std::string>{"paid", "total", "zero"}
                                                      : std::vector<std::string>{"paid"};
        for (const std::string &field2 : readings) {
            SCOPED_TRACE(field2 + ": " + c.name);
            ASSERT_TRUE(till.exec("delete from fp_artikli;"));
            boxes.clear();
            test::HcpSimPeer peer;
            std::vector<std::string> args = {"--field2", field2};
            for (const std::string &fault : c.faults)
                args.insert(args.end(), {"--fault", fault});
            if (!peer.start(args))
                GTEST_SKIP() << "hcp_sim is not built";
            test::HcpProbe d;
            d.Init({Value(), Value(), Value(test::HcpSimPeer::Port), Value(), Value()});
            d.Create();
            ASSERT_TRUE(d.Open());
            std::string before;
            if (c.before == Before::Earlier) {
                before = receipt(std::to_string(200000 + ++number), {{"000001", "1.000", "100.00"}});
                d.Racun(&panel, before, fiscal::newPlacanje(Decimal(100), Decimal(100)));
                ASSERT_EQ(fiscal::fpStanje(before), fiscal::FpStanje::Opened);
            } else if (c.before == Before::Unknown) {
                ASSERT_TRUE(d.PluAdd(900, "KAFA", "KOM", 0, Decimal(70)));
                ASSERT_TRUE(d.TrsLine(900, Decimal(1)));
            }
            peer.clearLog();
            boxes.clear();
            const std::string dokId = receipt(std::to_string(200000 + ++number), c.lines);
            d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(50), Decimal(50)));

            EXPECT_EQ(std::string(1, static_cast<char>(fiscal::fpStanje(dokId))), c.state);
            const Lines frames = peer.frames();
            EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                                    [](const std::string &f) { return f.starts_with("02 09 30 "); }),
                      static_cast<long>(c.lineFrames))
                << testing::PrintToString(frames);
            for (const std::string &f : frames)
                EXPECT_FALSE(f.starts_with("02 09 30 ") && f.substr(21, 11) == "00 00 00 00") << f;
            if (c.box.empty()) {
                EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
            } else {
                const std::vector<std::string> texts = shown();
                ASSERT_FALSE(texts.empty());
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                        [&](const std::string &t) { return t.find(c.box) != std::string::npos; }))
                    << testing::PrintToString(texts);
                EXPECT_NE(texts.back().find(cp852("Fiskalni račun ") + dokId + " nije izdat."), std::string::npos);
            }
            if (!before.empty()) {
                EXPECT_EQ(std::string(1, static_cast<char>(fiscal::fpStanje(before))), c.earlierState);
                if (c.earlierState != "S") {
                    // The printer still holds the earlier bill alone, and the message names it.
                    const fiscal::FpReceiptState open = d.TrsInfo();
                    EXPECT_TRUE(open.lOpen);
                    EXPECT_EQ(open.nAmount, Decimal(100));
                    EXPECT_NE(testing::PrintToString(shown()).find(before), std::string::npos);
                }
            }
            EXPECT_EQ(peer.receipts(), c.printed);
            // The administrator takes over the earlier bill, so that the next case starts free.
            for (const fiscal::FpUnconfirmed &r : fiscal::fpInFlight())
                fiscal::fpMarkIncomplete(r.dokId);
            d.Close();
        }
    }
}
