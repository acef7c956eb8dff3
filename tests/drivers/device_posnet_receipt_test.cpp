// The PosNet receipt, its payment correction and the daily report against the
// simulated printer and a real database: the mirror fp_artikli, the frames, the
// receipt's fiscal state.

#include "posnet_sim_peer.h"
#include "sim_device_test.h"

#include "core/codepage.h"
#include "fiscal/fiscal_db_session.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"
#include "fiscal/screens/naplata.h"
#include "fiscal/placanje.h"
#include "gui/gui_harness.h"
#include "gui/edit_number.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using kelvora::test::hexFrame;
using Lines = std::vector<std::string>;

namespace {

const std::string Question = "Uradjaj se nije odazvao zadnjih 30 sekundi !;Sacekati jos 30 sekundi ?";
const std::string NoReply = "Greska ! " + cp852("Uređaj se ne odaziva.");

drivers::posnet::Field s(const std::string &text)
{
    return {text, drivers::posnet::SmallField};
}

drivers::posnet::Field n(const std::string &text)
{
    return {text, drivers::posnet::NumberField};
}

drivers::posnet::Field t(const std::string &text)
{
    return {text, drivers::posnet::TextField};
}

std::string saleLine(const std::string &name, const std::string &price, const std::string &quantity)
{
    return hexFrame("*l", {t(name + std::string(30 - name.size(), ' ')), n(price), n(quantity), s("3"), s("0")});
}

// Answers the payment correction: the amount by card and nothing in cash.
void payByCard(const Decimal &amount, Lines &dues)
{
    test::whenModal([&dues, amount](QWidget *modal) {
        auto *dlg = dynamic_cast<fiscal::TNaplata *>(modal);
        ASSERT_NE(dlg, nullptr);
        dues.push_back(dlg->Title() + " " + dlg->InpParam->get("Izn").toNumber().toString(2));
        dlg->EdtGot->SetData(Value(Decimal(0)));
        dlg->EdtKre->SetData(Value(amount));
        dlg->BtnOk->click();
    });
}

class DevicePosNetReceipt : public test::SimReceiptTest<test::PosNetSimPeer, test::PosNetProbe>
{
protected:
    DevicePosNetReceipt() : SimReceiptTest(2) {}

    // A receipt document waiting for the printer, with lines {code, quantity, price}.
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj, stt_fp, fp_stanje) values ('001', '001', "
                          "'255', '"
                          + broj + "', true, 'C');";
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + l[0]
                   + "', " + l[1] + ", " + l[2] + ");";
        sql += "update kasa_dok set iznos=(select coalesce(sum(round(kol*cena, 2)), 0) from kasa_stav where dokid='"
               + dokId + "') where dokid='" + dokId + "';";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    std::string stanje(const std::string &dokId) { return std::string(1, static_cast<char>(fiscal::fpStanje(dokId))); }
};

} // namespace

TEST_F(DevicePosNetReceipt, EachLineWithItsOwnPriceAndLargeQuantitiesSplit)
{
    open();
    // Espresso twice at two prices, Pljeskavica 12.5 portions.
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"},
                                                 {"000015", "12.500", "750.00"},
                                                 {"000001", "2.000", "140.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(9805), Decimal(9805)));

    // One number per article; the printer was not written.
    EXPECT_EQ(till.query("select sifra, plu, cena, coalesce(stt, false) from fp_artikli order by plu"),
              "000001|1|140.00|f\n000015|2|750.00|f");
    const Lines codes = sim.codes();
    // The printer is asked whether it is free before the receipt is claimed.
    EXPECT_EQ(codes, (Lines{"*i", "#i", "ST", "*w", "*t", "*l", "*l", "*l", "*l", "*i", "*u", "*e", "*i"}));
    const Lines frames = sim.frames();
    ASSERT_EQ(frames.size(), codes.size());
    EXPECT_EQ(Lines(frames.begin() + 5, frames.begin() + 9), (Lines{
                                                                 saleLine("Espresso", "15000", "1000"),
                                                                 saleLine("Pljeskavica", "75000", "12000"),
                                                                 saleLine("Pljeskavica", "75000", "500"),
                                                                 saleLine("Espresso", "14000", "2000"),
                                                             }));
    EXPECT_EQ(frames[11], hexFrame("*e", {n("980500"), n("0"), n("0")}));
    EXPECT_EQ(stanje(dokId), "S");
    EXPECT_EQ(test::simTurnover(fp), Decimal(9805));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());

    // The next receipt numbers nothing anew.
    fp.Racun(&panel, receipt("000002", {{"000001", "1.000", "150.00"}}),
             fiscal::newPlacanje(Decimal(150), Decimal(150)));
    EXPECT_EQ(till.query("select sifra, plu, cena from fp_artikli order by plu"), "000001|1|150.00\n000015|2|750.00");
}

TEST_F(DevicePosNetReceipt, ThePaymentIsCorrectedAgainstThePrintersSubtotal)
{
    open();
    test::ModalWatchdog watchdog(20);
    Lines dues;
    payByCard(Decimal(300), dues);
    // The waiter took 200 by card; the printer's subtotal is 300.
    const std::string dokId = receipt("000001", {{"000001", "2.000", "150.00"}});
    const TTypePtr pay = fiscal::newPlacanje(Decimal(200), Decimal(0), Decimal(0), Decimal(200));
    fp.Racun(&panel, dokId, pay);

    EXPECT_EQ(dues, (Lines{"Korektura placanja 300.00"}));
    EXPECT_EQ(pay->get("Kre").toNumber(), Decimal(300));
    EXPECT_EQ(sim.frames().at(sim.frames().size() - 2), hexFrame("*e", {n("0"), n("0"), n("30000")}));
    EXPECT_EQ(stanje(dokId), "S");
    // Only the payment check's own notice before the dialog.
    EXPECT_EQ(shown(), (Lines{"Upozorenje Nedovoljno novca !\r\nSuma placanja mora biti >= od 300.00 dinara."}));
}

TEST_F(DevicePosNetReceipt, ARefusedPaymentIsCorrectedAgainNeverClosedAsCash)
{
    open({"--fault", "error:*e:61@1"});
    test::ModalWatchdog watchdog(20);
    Lines dues;
    payByCard(Decimal(150), dues);
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));

    EXPECT_EQ(dues, (Lines{"Korektura placanja 150.00"}));
    Lines payments;
    for (const std::string &f : sim.frames())
        if (f.starts_with("1B 50 2A 65"))
            payments.push_back(f);
    EXPECT_EQ(payments,
              (Lines{hexFrame("*e", {n("15000"), n("0"), n("0")}), hexFrame("*e", {n("0"), n("0"), n("15000")})}));
    EXPECT_EQ(stanje(dokId), "S");
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Paznja");
    EXPECT_NE(boxes.last().text.find("Opis greske:Iznos premali"), std::string::npos);
}

TEST_F(DevicePosNetReceipt, ALineThePrinterRefusesStopsTheReceiptBeforeAnyPayment)
{
    open({"--fault", "error:*l:70@2"});
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(900), Decimal(900)));
    const Lines codes = sim.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "*e"), 0);
    // Left for the recovery, which finds the receipt open on the printer.
    EXPECT_EQ(stanje(dokId), "O");
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_NE(boxes.calls()[0].text.find("Pokusaj prodaje sa nezadatom poreskom stopom"), std::string::npos);
    // The first line stands open on the printer: never said not to be issued.
    EXPECT_EQ(boxes.calls()[1].text, "Stavka Pljeskavica nije primljena.");

    // The recovery closes what the printer holds with the recorded cash, and
    // marks the receipt incomplete: the printer has only a part of it.
    ASSERT_TRUE(till.exec("update kasa_dok set iznos=900, pl_got=900 where vd='255';"));
    sim.clearLog();
    EXPECT_EQ(fiscal::fpResolveSending(&panel, fp), fiscal::FpRecovery::Done);
    const Lines frames = sim.frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), hexFrame("*e", {n("15000"), n("0"), n("0")})), frames.end());
    EXPECT_EQ(stanje(dokId), "N");
    EXPECT_FALSE(fp.RacunInfo()->lOpen);
    // Its one message names the bill and what printed.
    ASSERT_EQ(boxes.calls().size(), 3u);
    EXPECT_NE(boxes.last().text.find(dokId), std::string::npos);
    EXPECT_NE(boxes.last().text.find("je zatvoren sa iznosom 150.00, nepotpun."), std::string::npos) << boxes.last().text;
}

TEST_F(DevicePosNetReceipt, ASwitchedOffPrinterFailsTheReceiptWithoutHoldingTheTill)
{
    open({"--fault", "silent:any", "--fault", "silent:st"});
    boxes.answer("Ne");
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));
    // Asked once whether it is free; nothing of the receipt was sent nor the
    // receipt claimed: it may be printed later.
    EXPECT_EQ(sim.codes(), (Lines{"*i"}));
    EXPECT_EQ(stanje(dokId), "C");
    // The communication message is the only word about it.
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[0].buttons, (Lines{"Da", "Ne"}));
    EXPECT_EQ(shown(), (Lines{"Paznja " + Question, NoReply}));
    EXPECT_LT(clock.advancedMs(), 40'000);
}

TEST_F(DevicePosNetReceipt, APaymentWhoseReplyIsLostIsNotPaidTwice)
{
    // The printer closes the receipt and its answer never comes.
    open({"--fault", "lost:*e"});
    boxes.answer("Ne");
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));
    // Unanswered: nothing more is asked, and the receipt waits for the recovery.
    EXPECT_EQ(sim.codes(), (Lines{"*i", "#i", "ST", "*w", "*t", "*l", "*i", "*u", "*e"}));
    EXPECT_EQ(stanje(dokId), "O");
    EXPECT_EQ(shown(), (Lines{"Paznja " + Question, NoReply}));

    // The printer closed it, but no reply whose layout is known tells that this
    // receipt printed: left to the administrator, never issued again, paid once.
    EXPECT_EQ(fiscal::fpResolveSending(&panel, fp), fiscal::FpRecovery::Done);
    const Lines codes = sim.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "*e"), 1);
    EXPECT_EQ(stanje(dokId), "N");
    EXPECT_EQ(test::simTurnover(fp), Decimal(150));
}

TEST_F(DevicePosNetReceipt, APrinterFallenSilentIsToldOnceAndTheRecoverySettlesTheReceipt)
{
    struct Case
    {
        std::string fault;
        Lines codes;           // what the printer received of the receipt
        std::string state;     // after the receipt
        std::string recovered; // after the recovery, the printer answering again
        int turnover;          // what the printer took in all
    };
    const Lines opening = {"*i", "#i", "ST", "*w", "*t"};
    auto upTo = [&](Lines more) {
        Lines all = opening;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        // Not known to be free: the receipt is not even claimed.
        {"silent:*i@1", {"*i"}, "C", "C", 0},
        // The opening was never sent: nothing of the receipt is on the printer.
        {"silent:#i", {"*i", "#i"}, "G", "G", 0},
        {"silent:*w", {"*i", "#i", "ST", "*w"}, "G", "G", 0},
        // The opening sent: the printer may hold the receipt, the recovery asks it.
        // With nothing open and no payment ever sent, nothing of it printed (an
        // empty receipt the opening left is cancelled): it is offered again.
        {"silent:*t", opening, "U", "G", 0},
        {"lost:*t", opening, "U", "G", 0},
        {"silent:*l@2", upTo({"*l", "*l"}), "O", "N", 150},
        {"silent:*i@2", upTo({"*l", "*l", "*i"}), "O", "S", 900},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        boxes.clear();
        test::PosNetSimPeer peer;
        if (!peer.start({"--fault", c.fault}))
            GTEST_SKIP() << "posnet_sim is not built";
        test::PosNetProbe d;
        d.Init({Value(), Value(), Value(test::PosNetSimPeer::Port), Value(), Value(false)});
        d.Create();
        ASSERT_TRUE(d.Open());
        const std::string dokId =
            receipt("00001" + std::to_string(++number), {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}});
        ASSERT_TRUE(till.exec("update kasa_dok set iznos=900, pl_got=900 where vd='255' and dokid='" + dokId + "';"));
        boxes.answer("Ne");
        d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(900), Decimal(900)));
        EXPECT_EQ(peer.codes(), c.codes);
        EXPECT_EQ(stanje(dokId), c.state);
        EXPECT_EQ(shown(), (Lines{"Paznja " + Question, NoReply}));

        boxes.clear();
        EXPECT_EQ(fiscal::fpResolveSending(&panel, d), fiscal::FpRecovery::Done);
        EXPECT_EQ(stanje(dokId), c.recovered);
        EXPECT_EQ(shown().size(), c.recovered == "N" ? 1u : 0u) << testing::PrintToString(shown());
        // Nothing is left open, and the printer took at most the one receipt.
        const std::optional<fiscal::FpReceiptState> after = d.RacunInfo();
        ASSERT_TRUE(after.has_value());
        EXPECT_FALSE(after->lOpen);
        EXPECT_EQ(test::simTurnover(d), Decimal(c.turnover));
        d.Close();
    }
}

TEST_F(DevicePosNetReceipt, TheDailyReportEmptiesTheArticlesOnRequest)
{
    open();
    fp.Racun(&panel, receipt("000001", {{"000001", "1.000", "150.00"}}),
             fiscal::newPlacanje(Decimal(150), Decimal(150)));
    ASSERT_EQ(till.query("select count(*) from fp_artikli"), "1");
    sim.clearLog();
    boxes.answer("Da");
    fp.Izvestaj(&panel, "D");
    EXPECT_EQ(sim.codes(), (Lines{"ST", "$c", "#z", "%a", "#j"}));
    EXPECT_EQ(sim.frames().back(), hexFrame("#j", {s("1")}));
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "0");
    // The printer's turnover starts again; the next receipt numbers its article anew.
    EXPECT_EQ(test::simTurnover(fp), Decimal(0));
    fp.Racun(&panel, receipt("000002", {{"000015", "1.000", "750.00"}}),
             fiscal::newPlacanje(Decimal(750), Decimal(750)));
    EXPECT_EQ(till.query("select sifra, plu from fp_artikli"), "000015|1");
    EXPECT_EQ(boxes.calls().size(), 1u) << testing::PrintToString(shown());
}

// The totals reply's layout is not known, so the driver reads no turnover from
// it, whatever the printer puts there: a receipt is judged by what the printer
// says of its open receipt alone. A printer out of paper can be given up.
TEST_F(DevicePosNetReceipt, NothingRestsOnTheTotalsReplyAndPaperOutCanBeGivenUp)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> faults;
        std::vector<std::string> answers; // to the boxes that ask, in order
        bool paperOut;
        std::string state;     // after the receipt
        std::string recovered; // after the recovery
        int turnover;          // what the printer took in all
        int payments;          // "*e" frames received
    };
    const Case cases[] = {
        {"printed", {}, {}, false, "S", "S", 150, 1},
        {"payment answered after the wait", {"lost:*e"}, {"Ne"}, false, "O", "N", 150, 1},
        {"paper out for good", {"status:st:72"}, {"Papir je zamenjen", "Odustani"}, true, "G", "G", 0, 0},
    };
    int number = 0;
    for (const char *layout : {"turnover", "count", "grand"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(layout) + ": " + c.name);
            boxes.clear();
            test::PosNetSimPeer peer;
            std::vector<std::string> args = {"--totals", layout};
            for (const std::string &f : c.faults)
                args.insert(args.end(), {"--fault", f});
            if (!peer.start(args))
                GTEST_SKIP() << "posnet_sim is not built";
            test::PosNetProbe d;
            d.Init({Value(), Value(), Value(test::PosNetSimPeer::Port), Value(), Value(false)});
            d.Create();
            ASSERT_TRUE(d.Open());
            const std::string dokId = receipt(std::to_string(300000 + ++number), {{"000001", "1.000", "150.00"}});
            ASSERT_TRUE(
                till.exec("update kasa_dok set iznos=150, pl_got=150 where vd='255' and dokid='" + dokId + "';"));
            for (const std::string &a : c.answers)
                boxes.answer(cp852(a));
            d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));
            EXPECT_EQ(boxes.pendingAnswers(), 0u);
            EXPECT_EQ(stanje(dokId), c.state);
            const Lines codes = peer.codes();
            EXPECT_EQ(std::count(codes.begin(), codes.end(), "$t"), 0);
            if (c.paperOut) {
                // Given up before the opening: nothing of the receipt was sent.
                EXPECT_EQ(std::count(codes.begin(), codes.end(), "*t"), 0);
                EXPECT_NE(shown().front().find("Nema papira !"), std::string::npos);
                EXPECT_NE(shown().back().find(cp852("Fiskalni račun ") + dokId + " nije izdat."), std::string::npos);
            }
            if (c.state == "O")
                EXPECT_EQ(fiscal::fpResolveSending(&panel, d), fiscal::FpRecovery::Done);
            EXPECT_EQ(stanje(dokId), c.recovered);
            const Lines after = peer.codes();
            EXPECT_EQ(std::count(after.begin(), after.end(), "*e"), c.payments);
            EXPECT_EQ(std::count(after.begin(), after.end(), "$t"), 0);
            // The printer took the receipt once at most (read in the layout the test knows).
            if (std::string(layout) == "turnover") {
                EXPECT_EQ(test::simTurnover(d), Decimal(c.turnover));
            }
            d.Close();
        }
    }
}

// Paper that runs out inside a receipt: the printer refuses the printing
// command, the box waits for paper, and the command goes again once the status
// says paper is in; given up, the receipt is left to the recovery.
TEST_F(DevicePosNetReceipt, PaperRunOutInsideAReceiptSendsTheCommandAgainOrLeavesItToTheRecovery)
{
    struct Case
    {
        std::string fault;
        Lines answers;         // to the paper boxes, in order
        std::string state;     // after the receipt
        std::string recovered; // after the recovery (paper put in)
        Lines printed;         // the printer's record of the receipts it closed
        int paperBoxes;
    };
    const std::string Paper = "Papir je zamenjen", GiveUp = "Odustani";
    const std::string Whole = "90000 lines 2 D 0 C 0 P 90000";
    const Case cases[] = {
        {"paper:*t:2@1", {Paper, Paper}, "S", "S", {Whole}, 2},
        {"paper:*l:2@2", {Paper, Paper}, "S", "S", {Whole}, 2},
        {"paper:*e:1@1", {Paper}, "S", "S", {Whole}, 1},
        // Out for this frame alone: the status says paper is in, the line goes again at once.
        {"paper:*l@2", {}, "S", "S", {Whole}, 0},
        // Given up before anything printed: nothing of it is on the printer.
        {"paper:*t:2@1", {GiveUp}, "G", "G", {}, 1},
        // Given up after a line: the printer holds a part of it.
        {"paper:*l:2@2", {GiveUp, Paper}, "O", "N", {"15000 lines 1 D 0 C 0 P 15000"}, 2},
        // Given up at the payment: the recovery pays it once the paper is in.
        {"paper:*e:2@1", {GiveUp, Paper}, "O", "S", {Whole}, 2},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault + " " + testing::PrintToString(c.answers));
        boxes.clear();
        test::PosNetSimPeer peer;
        if (!peer.start({"--fault", c.fault}))
            GTEST_SKIP() << "posnet_sim is not built";
        test::PosNetProbe d;
        d.Init({Value(), Value(), Value(test::PosNetSimPeer::Port), Value(), Value(false)});
        d.Create();
        ASSERT_TRUE(d.Open());
        const std::string dokId = receipt(std::to_string(400000 + ++number),
                                          {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}});
        ASSERT_TRUE(till.exec("update kasa_dok set iznos=900, pl_got=900 where vd='255' and dokid='" + dokId + "';"));
        for (const std::string &a : c.answers)
            boxes.answer(cp852(a));
        d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(900), Decimal(900)));
        EXPECT_EQ(stanje(dokId), c.state);
        // Not issued only where nothing of it is on the printer; the part it
        // holds, or the payment it may take, is the recovery's to tell.
        if (c.state == "G") {
            EXPECT_NE(shown().back().find(cp852("Fiskalni račun ") + dokId + " nije izdat."), std::string::npos);
        }
        if (c.state == "O") {
            for (const std::string &box : shown())
                EXPECT_EQ(box.find("nije izdat"), std::string::npos) << box;
        }
        if (c.state == "O") {
            EXPECT_EQ(fiscal::fpResolveSending(&panel, d), fiscal::FpRecovery::Done);
        }
        EXPECT_EQ(stanje(dokId), c.recovered);
        EXPECT_EQ(boxes.pendingAnswers(), 0u);
        const Lines all = shown();
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [](const std::string &box) { return box.find("Nema papira !") != std::string::npos; }),
                  c.paperBoxes)
            << testing::PrintToString(all);
        EXPECT_EQ(peer.receipts(), c.printed);
        EXPECT_FALSE(d.RacunInfo()->lOpen);
        d.Close();
    }
}

// A line of no quantity is left off the receipt; a negative line, which the
// printer has no form for, stops the receipt before it opens and names the line.
TEST_F(DevicePosNetReceipt, LinesOfNoQuantityAreLeftOffAndANegativeLineStopsBeforeTheOpening)
{
    open();
    const std::string zero = receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "0.000", "750.00"}});
    fp.Racun(&panel, zero, fiscal::newPlacanje(Decimal(150), Decimal(150)));
    EXPECT_EQ(stanje(zero), "S");
    Lines codes = sim.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "*l"), 1);
    EXPECT_EQ(sim.receipts(), (Lines{"15000 lines 1 D 0 C 0 P 15000"}));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());

    sim.clearLog();
    const std::string negative = receipt("000002", {{"000001", "2.000", "150.00"}, {"000015", "-1.000", "750.00"}});
    fp.Racun(&panel, negative, fiscal::newPlacanje(Decimal(0), Decimal(0)));
    // Left for the administrator, with the reason, and offered no more.
    EXPECT_EQ(stanje(negative), "N");
    EXPECT_NE(till.query("select fp_poruka from kasa_dok where dokid='" + negative + "'").find(cp852("negativnu količinu")),
              std::string::npos);
    // Nothing of it is on the printer: nobody is asked to vouch for that.
    for (const fiscal::FpUnconfirmed &r : fiscal::fpUnconfirmedFree())
        EXPECT_NE(r.dokId, negative);
    codes = sim.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "*t"), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "*l"), 0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find(cp852("Stavka Pljeskavica ima negativnu količinu")), std::string::npos);
    EXPECT_NE(shown()[0].find(cp852("Fiskalni račun ") + negative + " nije izdat."), std::string::npos);
}

// A port that does not open: the receipt stops at once with the port's message,
// nothing claimed and no wait for a printer that cannot answer.
TEST_F(DevicePosNetReceipt, APortThatDoesNotOpenStopsAtOnce)
{
    const std::string missing = "/nonexistent/posnet-tty";
    ::setenv(("KELVORA_COM" + std::to_string(test::PosNetSimPeer::Port)).c_str(), missing.c_str(), 1);
    EXPECT_FALSE(test::openOnPort(fp, test::PosNetSimPeer::Port));
    const std::string dokId = receipt("000051", {{"000001", "1.000", "150.00"}});
    boxes.clear();
    const auto started = clock.now();
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));
    EXPECT_EQ(stanje(dokId), "C");
    EXPECT_EQ(shown(), (Lines{"Greska ! " + cp852("COM port se ne može otvoriti.")}));
    EXPECT_LT(clock.elapsedMs(started), drivers::TFpPosNet::ReplyWaitMs);
}

// The payment went and the printer's state after it came damaged each time: the
// receipt may have printed. No box says it was not issued; the recovery that
// follows says what is known, once, naming the receipt.
TEST_F(DevicePosNetReceipt, APaymentOfUnknownOutcomeIsToldOnceByTheRecovery)
{
    open({"--fault", "garble:*i@3", "--fault", "garble:*i@4"});
    const std::string dokId = receipt("000061", {{"000001", "1.000", "150.00"}});
    ASSERT_TRUE(till.exec("update kasa_dok set iznos=150, pl_got=150 where dokid='" + dokId + "';"));
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150)));
    EXPECT_EQ(stanje(dokId), "O");
    for (const std::string &box : shown())
        EXPECT_EQ(box.find("nije izdat"), std::string::npos) << box;

    boxes.clear();
    EXPECT_EQ(fiscal::fpResolveSending(&panel, fp), fiscal::FpRecovery::Done);
    EXPECT_EQ(stanje(dokId), "N");
    const Lines told = shown();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(dokId), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(cp852("možda nije odštampan")), std::string::npos) << told[0];
}
