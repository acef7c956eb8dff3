// The Smart receipt against the simulated device and a real database: the
// commands of a receipt, the device learning an article it does not know, the
// mirror fp_artikli, and the receipt's fiscal state when the device falls silent.

#include "core/codepage.h"
#include "fiscal/fp_state.h"
#include "smart_sim_peer.h"

#include "core/codepage.h"
#include "fiscal/fiscal_db_session.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/placanje.h"
#include "drivers/receipt/paper_wait.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

class DeviceSmartReceipt : public test::SimReceiptTest<test::SmartSimPeer, test::SmartProbe>
{
protected:
    // A receipt document of the demo till with these lines {code, quantity, price}.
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

    // A case on a device of its own: Espresso known with PLU 7, no receipt left
    // open on the device, no boxes yet.
    bool freshCase()
    {
        if (!till.exec("delete from fp_artikli; insert into fp_artikli (naziv, sifra, jm, tarifa, plu, cena, "
                       "stt) values ('Espresso', '000001', 'KOM', 3, 7, 150.00, true);"))
            return false;
        for (const fiscal::FpUnconfirmed &r : fiscal::fpUnconfirmedFree())
            fiscal::fpConfirmDeviceFree(r.dokId);
        boxes.clear();
        return true;
    }

    std::string state(const std::string &dokId) const
    {
        return till.query("select fp_stanje from kasa_dok where kid='001' and dokid='" + dokId + "'");
    }
};

} // namespace

TEST_F(DeviceSmartReceipt, AKnownArticleIsSoldAfterTheGreeting)
{
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, jm, tarifa, plu, cena, stt) "
                          "values ('Espresso', '000001', 'KOM', 3, 7, 150.00, true);"));
    open({"--article", "7:3:15000:ESPRESSO"});
    const std::string dokId = receipt("000001", {{"000001", "2.000", "150.00"}});
    const TTypePtr pay = fiscal::newPlacanje(Decimal(1), Decimal(300));
    fp.Racun(&panel, dokId, pay);

    EXPECT_EQ(sim.texts(), (Lines{"05", "*SZZZi", "*S2,000A7R", "*SQ", "*S300,00K"}));
    EXPECT_EQ(sim.events(), (Lines{"SALE 7 2,000 30000", "SUBTOTAL 300,00", "PAID K 300,00", "CLOSED 300,00 300,00"}));
    // The amount due is the driver's own sum of the lines.
    EXPECT_EQ(pay->get("Izn").toNumber(), Decimal(300));
    EXPECT_EQ(state(dokId), "S");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceSmartReceipt, TheDeviceLearnsAnArticleWhenItAsks)
{
    open();
    // The first articles ever numbered; one of them on two lines, at 19.99 a piece.
    const std::string dokId = receipt("000001", {{"000002", "1.000", "120.00"},
                                                 {"000001", "3.000", "19.99"},
                                                 {"000002", "2.000", "120.00"}});
    const TTypePtr pay = fiscal::newPlacanje(Decimal(1), Decimal(100), Decimal(0), Decimal::parse("319.97"));
    fp.Racun(&panel, dokId, pay);

    const std::string kafa = "KAFA SA MLEKOM     12000A30000";
    EXPECT_EQ(kafa.size(), 30u);
    EXPECT_EQ(sim.texts(), (Lines{"05", "*SZZZi", "*S1,000A2R", kafa, "*S3,000A1R", "ESPRESSO      1999A30000",
                                  "*S2,000A2R", "*SQ", "*S100,00K", "*S319,97M"}));
    EXPECT_EQ(sim.events(), (Lines{"DEFINE 2 KAFA SA MLEKOM 12000 3", "SALE 2 1,000 12000",
                                   "DEFINE 1 ESPRESSO 1999 3", "SALE 1 3,000 5997", "SALE 2 2,000 24000",
                                   "SUBTOTAL 419,97", "PAID K 100,00", "PAID M 319,97", "CLOSED 419,97 419,97"}));
    EXPECT_EQ(till.query("select rtrim(naziv), plu, cena, stt from fp_artikli order by plu"),
              "Espresso|1|19.99|t\nKafa sa mlekom|2|120.00|t");
    EXPECT_EQ(pay->get("Izn").toNumber(), Decimal::parse("419.97"));
    EXPECT_EQ(state(dokId), "S");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

// An article of eighteen wide letters makes a definition frame whose byte sum
// passes twelve bits, which is summed in two readings; the driver sends the low
// twelve bits, and a device of the other reading does not take the frame.
TEST_F(DeviceSmartReceipt, ADefinitionWhoseSumPassesTwelveBits)
{
    const std::string name = cp852("ŠŠŠŠŠŠŠŠŠŠŠŠŠŠŠŠŠŠ");
    ASSERT_TRUE(till.exec("insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena) values ('000098', "
                          "'000098', 'P', '" + name + "', 'KOM', 3, 140.00);"));
    int number = 0;
    for (const char *reading : {"wrap", "digits"}) {
        SCOPED_TRACE(reading);
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        for (const fiscal::FpUnconfirmed &r : fiscal::fpUnconfirmedFree())
            fiscal::fpConfirmDeviceFree(r.dokId);
        boxes.clear();
        test::SmartSimPeer peer;
        ASSERT_TRUE(peer.start({"--long-sum", reading}));
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        const std::string dokId = receipt(std::to_string(200000 + ++number), {{"000098", "1.000", "140.00"}});
        d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1), Decimal(140)));
        const Lines events = peer.events();
        if (std::string(reading) == "wrap") {
            EXPECT_EQ(events, (Lines{"DEFINE 1 " + std::string(18, '\xE6') + " 14000 0", "SALE 1 1,000 14000",
                                     "SUBTOTAL 140,00", "PAID K 140,00", "CLOSED 140,00 140,00"}));
            EXPECT_EQ(state(dokId), "S");
            EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
        } else {
            // Refused as damaged: nothing defined or sold, the bill not taken for printed, the user told.
            EXPECT_EQ(events, Lines{"BAD check sum"});
            EXPECT_NE(state(dokId), "S");
            EXPECT_FALSE(shown().empty());
        }
        d.Close();
    }
}

TEST_F(DeviceSmartReceipt, ANewBillPriceGivesTheArticleANewNumber)
{
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, jm, tarifa, plu, cena, stt) values "
                          "('Espresso', '000001', 'KOM', 3, 7, 100.00, true),"
                          "('Pljeskavica', '000015', 'POR', 3, 9, 750.00, true);"));
    open({"--article", "7:3:10000:ESPRESSO", "--article", "9:3:75000:PLJESKAVICA"});
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1), Decimal(900)));

    // The device keeps number 7 at its old price; the bill's price is sold under 10.
    EXPECT_EQ(sim.texts(), (Lines{"05", "*SZZZi", "*S1,000A10R", "ESPRESSO     15000A30000", "*S1,000A9R", "*SQ",
                                  "*S900,00K"}));
    EXPECT_EQ(till.query("select rtrim(naziv), plu, cena from fp_artikli order by plu"),
              "Pljeskavica|9|750.00\nEspresso|10|150.00");
    EXPECT_EQ(state(dokId), "S");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DeviceSmartReceipt, APriceTheDeviceCannotTakeStopsTheReceiptBeforeItGoes)
{
    open();
    const std::string dokId = receipt("000001", {{"000001", "1.000", "100000000.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1), Decimal(100000000)));
    EXPECT_TRUE(sim.received().empty());
    EXPECT_EQ(state(dokId), "G");
    EXPECT_EQ(shown(), (Lines{cp852("Paznja ! Cena artikla ESPRESSO se ne može poslati fiskalnom uređaju."),
                              cp852("Paznja ! Fiskalni račun ") + dokId + " nije izdat."}));
}

TEST_F(DeviceSmartReceipt, ASilentDeviceStopsTheReceiptAndTheRecoveryDecides)
{
    struct Case
    {
        std::string fault;
        Lines texts;       // what the device received
        std::string why;   // the receipt's stop, after the device's box
        std::string state; // after the receipt
        std::string recovered;
        int unanswered = 1; // commands the device left without a reply
    };
    const Lines greeting = {"05", "*SZZZi"};
    const Case cases[] = {
        // Nothing of the receipt reached the device: it may be printed again.
        {"silent:greet", greeting, "", "G", "G"},
        {"silent:sale@2", {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R"}, "Stavka Espresso nije primljena.\r\n", "O",
         "N"},
        {"silent:sub", {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R", "*SQ", "*SQ"},
         cp852("Stanje računa na fiskalnom uređaju nije poznato; plaćanje nije poslato.\r\n"), "O", "N", 2},
        // The payment may have been taken: left for checking at once, in one message.
        {"silent:pay", {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R", "*SQ", "*S450,00K"}, "", "N", "N", 0},
        // The subtotal answered when asked again: the receipt goes on.
        {"silent:sub@1", {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R", "*SQ", "*SQ", "*S450,00K"}, "", "S", "S"},
    };
    int number = 0;
    // What the subtotal does is not documented: the driver reads nothing from it.
    for (const char *subtotal : {"total", "empty", "locks"})
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(subtotal) + " " + c.fault);
        ASSERT_TRUE(freshCase());
        test::SmartSimPeer peer;
        ASSERT_TRUE(peer.start({"--article", "7:3:15000:ESPRESSO", "--subtotal", subtotal, "--fault", c.fault}));
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        // Nothing asks this device for an open receipt: the shared flow asks the user.
        EXPECT_FALSE(d.CanTellOpenReceipt());
        const std::string dokId =
            receipt(std::to_string(100000 + ++number), {{"000001", "1.000", "150.00"}, {"000001", "2.000", "150.00"}});
        d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1), Decimal(450)));
        EXPECT_EQ(peer.texts(), c.texts);
        EXPECT_EQ(state(dokId), c.state);
        if (c.state == "N") {
            EXPECT_EQ(shown(), Lines{"Paznja ! " + cp852("Fiskalni račun za račun ") + dokId
                                     + cp852(" (450.00): fiskalni uređaj nije odgovorio na plaćanje; nije poznato da li "
                                             "je plaćanje primio i isečak odštampao. Poslato: gotovina 450.00.\r\nRačun je "
                                             "označen za proveru. Obavestite administratora.")});
        } else if (c.state != "S") {
            Lines expected(static_cast<size_t>(c.unanswered), cp852("Greska ! Uređaj se ne odaziva."));
            // Cut short after the opening: it may stand on the device in part,
            // never said not to be issued.
            expected.push_back("Paznja ! " + c.why + cp852("Fiskalni račun ") + dokId
                               + (c.state == "G" ? std::string(" nije izdat.") : cp852(" čeka proveru.")));
            EXPECT_EQ(shown(), expected);
        }
        // The device cannot tell whether a receipt cut short printed: the
        // administrator is told and it is never printed again by the program.
        boxes.clear();
        EXPECT_EQ(fiscal::fpResolveSending(&panel, d), fiscal::FpRecovery::Done);
        EXPECT_EQ(state(dokId), c.recovered);
        d.Close();
    }
}

// A sale line the device cannot print for want of paper, in each reading of how
// it says so: the device's state is asked (05h), the waiter asked while the
// paper is out. Refused (15h), the line goes again once the paper is in; shown
// in a reply, it may have been sold, and goes again only when the device's
// subtotal shows it was not. The way out gives the receipt up. Another refusal
// is no paper question.
TEST_F(DeviceSmartReceipt, PaperOutAsksAndTheLineGoesAgain)
{
    struct Case
    {
        const char *reading;
        const char *fault;
        std::vector<std::string> answers; // to the paper questions, in order; paper put in before the last
        Lines texts;                      // what the device received after the first line
        std::string state;
        Lines messages; // after the device's own box
    };
    const Lines upToLine = {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R"};
    const std::string waits = "Paznja ! Stavka Espresso nije primljena.\r\n";
    const Case cases[] = {
        // Put in at the second question: the state asked after each answer.
        {"refuse", "paper:sale@2", {"Papir je zamenjen", "Papir je zamenjen"},
         {"05", "05", "05", "*S2,000A7R", "*SQ", "*S450,00K"}, "S", {}},
        // The subtotal 150.00 shows the line not sold.
        {"reply", "paper:sale@2", {"Papir je zamenjen", "Papir je zamenjen"},
         {"05", "05", "05", "*SQ", "*S2,000A7R", "*SQ", "*S450,00K"}, "S", {}},
        // The subtotal 450.00 shows it sold: not sent again.
        {"done", "paper:sale@2", {"Papir je zamenjen"}, {"05", "05", "*SQ", "*SQ", "*S450,00K"}, "S", {}},
        {"refuse", "paper:sale@2", {"Odustani"}, {"05"}, "O", {waits}},
        // Given up after a reply that may mean it was sold: left for checking at once.
        {"reply", "paper:sale@2", {"Odustani"}, {"05"}, "N",
         {cp852("Paznja ! Fiskalni račun za račun %s (450.00): uređaj je na stavku ESPRESSO javio da nema papira, a "
                "prodaja je prekinuta; poslate stavke do nje iznose 450.00.\r\nRačun je označen za proveru. "
                "Obavestite administratora.")}},
        {"refuse", "nak:sale@2", {}, {"05"}, "O", {cp852("Greska ! Uređaj je odbio komandu."), waits}},
    };
    int number = 0;
    for (const char *status : {"first", "flags"})
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(status) + " " + c.reading + " " + c.fault + " " + testing::PrintToString(c.answers));
        ASSERT_TRUE(freshCase());
        test::SmartSimPeer peer;
        ASSERT_TRUE(peer.start({"--article", "7:3:15000:ESPRESSO", "--paper", c.reading, "--status", status,
                                "--fault", c.fault}));
        size_t asked = 0;
        boxes.onCall([&](const gui::ScriptedPrompt::Call &call) {
            if (call.kind != gui::ScriptedPrompt::Kind::Question)
                return;
            EXPECT_EQ(call.text, drivers::PaperOutText);
            ASSERT_LT(asked, c.answers.size());
            if (asked + 1 == c.answers.size() && c.answers[asked] != "Odustani")
                EXPECT_TRUE(peer.putPaperIn());
            boxes.answer(c.answers[asked++]);
        });
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        const std::string dokId =
            receipt(std::to_string(300000 + ++number), {{"000001", "1.000", "150.00"}, {"000001", "2.000", "150.00"}});
        d.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1), Decimal(450)));
        boxes.onCall(nullptr);
        EXPECT_EQ(asked, c.answers.size());
        Lines texts = upToLine;
        texts.insert(texts.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(peer.texts(), texts);
        EXPECT_EQ(state(dokId), c.state);
        if (c.state == "S")
            EXPECT_EQ(peer.receipts(), Lines{"45000 K 45000 L 0 M 0"});
        Lines expected;
        for (std::string m : c.messages) {
            if (const size_t at = m.find("%s"); at != std::string::npos)
                m.replace(at, 2, dokId);
            // Its first line stands on the device: left to be checked, never called not issued.
            expected.push_back(m == waits ? m + cp852("Fiskalni račun ") + dokId + cp852(" čeka proveru.") : m);
        }
        Lines messages;
        for (const gui::ScriptedPrompt::Call &call : boxes.calls())
            if (call.kind == gui::ScriptedPrompt::Kind::Message)
                messages.push_back(call.title + " " + call.text);
        EXPECT_EQ(messages, expected);
        fiscal::fpResolveSending(&panel, d);
        d.Close();
    }
}

// A first line the device refused, for want of paper or not, leaves nothing of
// the receipt on the device: the bill is offered again, said not issued, and
// the next bill goes through without a question about the receipt.
TEST_F(DeviceSmartReceipt, AFirstLineRefusedLeavesNothing)
{
    struct Case
    {
        const char *fault;
        const char *answer; // to the paper question, when asked
        Lines messages;
    };
    const std::string notIssued = "Paznja ! Stavka Espresso nije primljena.\r\n" + cp852("Fiskalni račun ");
    const Case cases[] = {
        {"nak:sale@1", nullptr, {cp852("Greska ! Uređaj je odbio komandu."), notIssued}},
        {"paper:sale@1", "Odustani", {notIssued}},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(freshCase());
        test::SmartSimPeer peer;
        ASSERT_TRUE(peer.start({"--article", "7:3:15000:ESPRESSO", "--fault", c.fault}));
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        const std::string first = receipt(std::to_string(400000 + ++number), {{"000001", "1.000", "150.00"}});
        if (c.answer)
            boxes.answer(std::string(c.answer));
        d.Racun(&panel, first, fiscal::newPlacanje(Decimal(1), Decimal(150)));
        EXPECT_EQ(state(first), "G");
        Lines messages;
        for (const gui::ScriptedPrompt::Call &call : boxes.calls())
            if (call.kind == gui::ScriptedPrompt::Kind::Message)
                messages.push_back(call.title + " " + call.text);
        Lines expected = c.messages;
        expected.back() += first + " nije izdat.";
        EXPECT_EQ(messages, expected);

        boxes.clear();
        if (c.answer)
            ASSERT_TRUE(peer.putPaperIn());
        const std::string second = receipt(std::to_string(400000 + ++number), {{"000001", "1.000", "150.00"}});
        d.Racun(&panel, second, fiscal::newPlacanje(Decimal(1), Decimal(150)));
        EXPECT_EQ(state(second), "S");
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
        EXPECT_EQ(peer.receipts(), Lines{"15000 K 15000 L 0 M 0"});
        d.Close();
    }
}

// A payment refused for want of paper is sent again only once the paper is in;
// when the device then leaves its state unanswered, the payment is not sent
// again and the message says what happened: refused for paper, the state not
// answered, not a payment the device did not answer.
TEST_F(DeviceSmartReceipt, APaymentRefusedForPaperThenTheStateUnanswered)
{
    ASSERT_TRUE(freshCase());
    open({"--article", "7:3:15000:ESPRESSO", "--fault", "paper:pay@1", "--fault", "silent:enquiry@3"});
    boxes.onCall([&](const gui::ScriptedPrompt::Call &call) {
        if (call.kind != gui::ScriptedPrompt::Kind::Question)
            return;
        EXPECT_TRUE(sim.putPaperIn());
        boxes.answer(std::string("Papir je zamenjen"));
    });
    const std::string dokId = receipt("500001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(1), Decimal(150)));
    boxes.onCall(nullptr);
    EXPECT_EQ(sim.texts(), (Lines{"05", "*SZZZi", "*S1,000A7R", "*SQ", "*S150,00K", "05", "05"}));
    EXPECT_EQ(state(dokId), "N");
    Lines messages;
    for (const gui::ScriptedPrompt::Call &call : boxes.calls())
        if (call.kind == gui::ScriptedPrompt::Kind::Message)
            messages.push_back(call.title + " " + call.text);
    EXPECT_EQ(messages, (Lines{cp852("Paznja ! Fiskalni račun za račun ") + dokId
                               + cp852(" (150.00) nije odštampan kako je naplaćen: fiskalni uređaj je odbio poslednje "
                                       "plaćanje (nema papira), a zatim nije odgovorio na pitanje o stanju; plaćanje "
                                       "nije ponovo poslato. Poslato: gotovina 150.00.\r\nRačun je označen za proveru. "
                                       "Obavestite administratora.")}));
}

TEST_F(DeviceSmartReceipt, AReceiptLeftOpenOnTheDeviceIsNeverJoinedByTheNextBill)
{
    struct Case
    {
        std::vector<std::string> faults;
        Lines texts; // what the device received of the first bill
        // The first bill was left for checking at once, not when the next one began.
        bool leftAtOnce = false;
    };
    const Case cases[] = {
        // The payment unanswered: the device holds the receipt with both lines.
        {{"silent:pay@1"}, {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R", "*SQ", "*S450,00K"}, true},
        // The subtotal unanswered twice: no payment was sent.
        {{"silent:sub@1", "silent:sub@2"}, {"05", "*SZZZi", "*S1,000A7R", "*S2,000A7R", "*SQ", "*SQ"}},
    };
    int number = 0;
    for (const char *subtotal : {"total", "empty", "locks"})
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(subtotal) + " " + c.faults.front());
        ASSERT_TRUE(till.exec("delete from fp_artikli; insert into fp_artikli (naziv, sifra, jm, tarifa, plu, cena, "
                              "stt) values ('Espresso', '000001', 'KOM', 3, 7, 150.00, true);"
                              "update kasa_dok set fp_stanje='S' where fp_stanje is not null;"));
        test::SmartSimPeer peer;
        std::vector<std::string> args = {"--article", "7:3:15000:ESPRESSO", "--subtotal", subtotal};
        for (const std::string &f : c.faults) {
            args.push_back("--fault");
            args.push_back(f);
        }
        ASSERT_TRUE(peer.start(args));
        test::SmartProbe d;
        ASSERT_TRUE(test::connectSmart(d));
        // The port is the process's: closed whatever the case's outcome.
        const std::unique_ptr<test::SmartProbe, void (*)(test::SmartProbe *)> closing(&d, [](test::SmartProbe *p) {
            p->Close();
        });
        const std::string first =
            receipt(std::to_string(200000 + ++number), {{"000001", "1.000", "150.00"}, {"000001", "2.000", "150.00"}});
        ASSERT_TRUE(till.exec("update kasa_dok set iznos=450 where dokid='" + first + "';"));
        boxes.clear();
        d.Racun(&panel, first, fiscal::newPlacanje(Decimal(1), Decimal(450)));
        ASSERT_EQ(peer.texts(), c.texts);
        ASSERT_TRUE(peer.receiptOpen());
        const size_t toldBefore = boxes.calls().size();
        if (c.leftAtOnce) {
            ASSERT_EQ(toldBefore, 1u) << testing::PrintToString(shown());
            EXPECT_EQ(state(first), "N");
        }

        // The waiter sees the receipt open on the device: the next bill does not start.
        const std::string second = receipt(std::to_string(200000 + ++number), {{"000001", "1.000", "150.00"}});
        boxes.answer(std::string("Ne"));
        d.Racun(&panel, second, fiscal::newPlacanje(Decimal(1), Decimal(150)));
        EXPECT_EQ(peer.texts(), c.texts);
        EXPECT_EQ(state(first), "N");
        EXPECT_EQ(state(second), "C");
        // The first bill left for checking, said once: at its payment or when the next bill began.
        const size_t at = c.leftAtOnce ? 0 : toldBefore;
        ASSERT_EQ(boxes.calls().size(), at + 3) << testing::PrintToString(shown());
        EXPECT_NE(boxes.calls()[at].text.find(cp852("Fiskalni račun za račun ") + first + " (450.00)"), std::string::npos);
        EXPECT_EQ(boxes.calls()[at + 1].text, cp852("Fiskalni isečak računa ") + first
                                             + cp852(" (450.00) možda je ostao otvoren na uređaju.;"
                                                     "Da li je na fiskalnom uređaju zatvoren (nema otvorenog isečka) ?"));
        EXPECT_EQ(boxes.calls()[at + 2].text, cp852("Na fiskalnom uređaju je možda otvoren isečak računa ") + first
                                             + cp852(". Zatvorite ga na uređaju.\r\nFiskalni račun ") + second + " nije izdat.");

        // Closed with the device's own key, it no longer stands in the way: the next
        // bill is a receipt of its own.
        ASSERT_TRUE(peer.closeByHand());
        boxes.clear();
        boxes.answer(std::string("Da"));
        d.Racun(&panel, second, fiscal::newPlacanje(Decimal(1), Decimal(150)));
        EXPECT_EQ(state(second), "S");
        EXPECT_EQ(peer.receipts(), (Lines{"45000 K 45000 L 0 M 0", "15000 K 15000 L 0 M 0"}));
        EXPECT_EQ(boxes.calls().size(), 1u) << testing::PrintToString(shown());

        // Confirmed once: not asked again.
        boxes.clear();
        const std::string third = receipt(std::to_string(200000 + ++number), {{"000001", "1.000", "150.00"}});
        d.Racun(&panel, third, fiscal::newPlacanje(Decimal(1), Decimal(150)));
        EXPECT_EQ(state(third), "S");
        EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
    }
}

TEST_F(DeviceSmartReceipt, LinesOfNoQuantityAreLeftOffAndANegativeOneStopsTheReceipt)
{
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, jm, tarifa, plu, cena, stt) values "
                          "('Espresso', '000001', 'KOM', 3, 7, 150.00, true),"
                          "('Pljeskavica', '000015', 'POR', 3, 9, 750.00, true);"));
    open({"--article", "7:3:15000:ESPRESSO", "--article", "9:3:75000:PLJESKAVICA"});
    const std::string some = receipt("000001", {{"000001", "0.000", "150.00"}, {"000015", "1.000", "750.00"}});
    fp.Racun(&panel, some, fiscal::newPlacanje(Decimal(1), Decimal(750)));
    EXPECT_EQ(sim.texts(), (Lines{"05", "*SZZZi", "*S1,000A9R", "*SQ", "*S750,00K"}));
    EXPECT_EQ(state(some), "S");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());

    // The device has no form for a negative quantity: nothing goes.
    sim.clearLog();
    const std::string negative = receipt("000002", {{"000015", "1.000", "750.00"}, {"000001", "-1.000", "150.00"}});
    fp.Racun(&panel, negative, fiscal::newPlacanje(Decimal(1), Decimal(600)));
    EXPECT_TRUE(sim.received().empty());
    // Left for the administrator: every try would be refused alike.
    EXPECT_EQ(state(negative), "N");
    EXPECT_EQ(shown(), (Lines{cp852("Paznja ! Stavka Espresso ima negativnu količinu; fiskalni uređaj je ne prima.\r\n"
                              "Fiskalni račun ") + negative + " nije izdat.\r\n"
                              + cp852("Račun je označen za proveru. Obavestite administratora.")}));
}
