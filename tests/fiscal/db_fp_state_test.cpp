// The fiscal state of receipts against a real database, and the recovery that
// settles what a receipt cut short left on the device.

#include "core/codepage.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"

#include "fiscal_db_session.h"
#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Decimal;

namespace {

Decimal d(const char *text)
{
    return Decimal::parse(text);
}

// A device as the recovery sees it: an open receipt or none, a turnover, and a
// receipt that prints when asked.
class DeviceStub : public TFpDriver
{
public:
    std::string className() const override { return "TDeviceStub"; }

    std::optional<FpReceiptState> RacunInfo() override
    {
        if (!answers)
            return std::nullopt;
        return FpReceiptState{open, total - paid, total};
    }
    std::optional<Decimal> Promet() override { return turnover; }
    bool RacunZatvori(const Decimal &got, const Decimal &cek, const Decimal &kre) override
    {
        payments.push_back("P" + got.toString(2) + " C" + cek.toString(2) + " D" + kre.toString(2));
        paid += got + cek + kre;
        if (turnover)
            *turnover += got + cek + kre;
        if (paid >= total) {
            open = false;
            // The change goes back out of the turnover.
            if (turnover)
                *turnover -= paid - total;
        }
        return true;
    }
    std::vector<FpPayKind> PayOrder() const override { return order; }
    bool CanTellOpenReceipt() const override { return canTell; }
    bool RefusedLate(const std::string &dokId) override { return refusedLate.erase(dokId) > 0; }
    dravlink::Value Racun(QWidget *, const std::string &cDokId, const TTypePtr &oPay) override
    {
        issued.push_back(cDokId + " " + oPay->get("Got").toNumber().toString(2) + "/"
                         + oPay->get("Kre").toNumber().toString(2));
        if (fpBeginReceipt(cDokId, turnover))
            fpMarkPrinted(cDokId);
        return dravlink::Value();
    }

    bool answers = true;
    bool canTell = true;
    std::vector<FpPayKind> order = {FpPayKind::Card, FpPayKind::Cheque, FpPayKind::Cash};
    bool open = false;
    Decimal total;
    Decimal paid;
    std::optional<Decimal> turnover = d("5000.00");
    std::vector<std::string> payments;
    std::vector<std::string> issued;
    // Receipts whose refusal came late, taken away when read.
    std::set<std::string> refusedLate;
};

class DbFpState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_demo");
    }

    // A receipt of this till: 1800.00 paid 1000 by card and 800 in cash.
    std::string receipt(const char *broj, const char *state, const char *promet = "null",
                        const char *objekat = "001")
    {
        const std::string stanje = state ? std::string("'") + state + "'" : "null";
        EXPECT_TRUE(till.exec(std::string("insert into kasa_dok (kid, objekat, vd, broj, iznos, pl_got, pl_kre,"
                                          " stt_fp, fp_stanje, fp_promet) values ('001', '")
                              + objekat + "', '255', '" + broj + "', 1800, 800, 1000, true, " + stanje + ", "
                              + promet + ");"));
        return std::string(objekat) + "255" + broj;
    }

    // Claimed in the order of the calls.
    void claimedNow(const std::string &key)
    {
        EXPECT_TRUE(till.exec("update kasa_dok set fp_pocetak=clock_timestamp() where dokid='" + key + "';"));
    }

    std::string states()
    {
        return till.query("select broj, coalesce(fp_stanje, '-') from kasa_dok where vd='255' order by broj");
    }

    test::FiscalDbSession till;
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
    DeviceStub device;
};

} // namespace

TEST_F(DbFpState, EachReceiptIsClaimedOnceAndMovesOnlyForward)
{
    const std::string key = receipt("000001", "C");
    EXPECT_EQ(fpStanje(key), FpStanje::Pending);
    EXPECT_FALSE(fpMarkPrinted(key)); // not sent yet
    EXPECT_TRUE(fpBeginReceipt(key, d("120.50")));
    EXPECT_FALSE(fpBeginReceipt(key, d("120.50"))); // a second till gets nothing
    EXPECT_EQ(till.query("select fp_stanje, fp_promet from kasa_dok where broj='000001'"), "U|120.50");
    EXPECT_TRUE(fpMarkPrinted(key));
    EXPECT_FALSE(fpMarkFailed(key));
    EXPECT_FALSE(fpBeginReceipt(key, std::nullopt)); // never printed twice
    EXPECT_EQ(fpStanje(key), FpStanje::Printed);

    // Failed may be tried again; a receipt without a state may be issued.
    const std::string failed = receipt("000002", "G");
    EXPECT_TRUE(fpBeginReceipt(failed, std::nullopt));
    EXPECT_EQ(till.query("select coalesce(fp_promet::text, 'NULL') from kasa_dok where broj='000002'"), "NULL");
    EXPECT_TRUE(fpMarkPrinted(failed));
    EXPECT_TRUE(fpBeginReceipt(receipt("000003", nullptr), d("1")));

    // Only this till's unconfirmed receipts, claimed ones first, with what was recorded.
    receipt("000004", "C", "null", "002");
    receipt("000005", "C");
    const std::vector<FpUnconfirmed> list = fpUnconfirmed({FpStanje::Sending, FpStanje::Pending});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].dokId, "001255000003");
    EXPECT_EQ(list[1].dokId, "001255000005");
    EXPECT_EQ(list[0].promet, d("1"));
    EXPECT_EQ(list[0].kre, d("1000"));
    EXPECT_EQ(list[0].got, d("800"));
    EXPECT_EQ(fpStanje("001255999999"), FpStanje::None);
}

TEST_F(DbFpState, OneReceiptOfATillIsInFlightAtATime)
{
    const std::string first = receipt("000001", "C");
    const std::string second = receipt("000002", "C");
    const std::string otherTill = receipt("000003", "C", "null", "002");
    ASSERT_TRUE(fpBeginReceipt(first, d("10")));
    EXPECT_FALSE(fpBeginReceipt(second, d("10")));
    // Another till's receipt goes to that till's device only: claimed there, and there
    // this till's receipt in flight does not hold it up.
    EXPECT_FALSE(fpBeginReceipt(otherTill, d("10")));
    SysPos()->set("Pos_Sifra", "002");
    EXPECT_TRUE(fpBeginReceipt(otherTill, d("10")));
    SysPos()->set("Pos_Sifra", "001");
    EXPECT_TRUE(fpMarkOpened(first));
    EXPECT_FALSE(fpMarkOpened(first));
    EXPECT_FALSE(fpBeginReceipt(second, d("10")));
    EXPECT_TRUE(fpMarkIncomplete(first, "zatvoren sa iznosom 300.00", "poruka"));
    EXPECT_TRUE(fpBeginReceipt(second, d("10")));
    EXPECT_EQ(till.query("select fp_uredjaj, fp_poruka from kasa_dok where broj='000001'"),
              "zatvoren sa iznosom 300.00|poruka");
}

// Another live session that has the till (a second process of it) owns what it claimed:
// this session neither claims beside it nor judges its receipt; once it ends, the receipt
// is this one's to settle.
TEST_F(DbFpState, AReceiptOfALiveSessionIsNeverJudgedByAnother)
{
    const std::string theirs = receipt("000001", "C");
    const std::string ours = receipt("000002", "C");
    const dravlink::TDravlinkPtr other = dravlink::TDravlink::New();
    ASSERT_TRUE(other->connect(till.db->conninfo()));
    ASSERT_EQ(dravlink::PGGET(other, dravlink::Value("select funkcije.kasa_zauzmi('001')::text;")).toText(), "true");
    ASSERT_TRUE(other->exec("update kasa_dok set fp_stanje='O', fp_pocetak=clock_timestamp(),"
                            " fp_sesija=pg_backend_pid() where dokid='" + theirs + "';"));
    EXPECT_TRUE(fpInFlight().empty());
    EXPECT_EQ(fpUnconfirmed({FpStanje::Opened, FpStanje::Pending}).size(), 1u);
    EXPECT_FALSE(fpBeginReceipt(ours, d("10")));
    EXPECT_TRUE(device.issued.empty());

    other->disconnect();
    // The server ends the session a moment after the client has left.
    while (!till.query("select funkcije.kasa_sesija('001');").empty())
        ;
    const std::vector<FpUnconfirmed> left = fpInFlight();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].dokId, theirs);
    // A claim names its session.
    EXPECT_TRUE(fpMarkIncomplete(theirs));
    EXPECT_TRUE(fpBeginReceipt(ours, d("10")));
    EXPECT_EQ(till.query("select fp_sesija from kasa_dok where dokid='" + ours + "';"),
              dravlink::PGGET(dravlink::Value("select pg_backend_pid()::text;")).toText());
}

TEST_F(DbFpState, RecoveryDecidesFromTheDevice)
{
    // Evidence must name the receipt: the turnover moved by exactly its 1800.00.
    struct Case
    {
        const char *what;
        const char *state;            // before: 'U' claimed, 'O' opening accepted
        bool open;
        const char *total, *paid;     // the device's open receipt
        const char *promet;           // recorded when the receipt began
        std::optional<Decimal> turnover;
        const char *after;            // state afterwards
        std::vector<std::string> payments;
        std::string told;             // part of the one box shown, "" for none
        bool paying = true;           // a payment or close was sent
    } cases[] = {
        {"open and whole: paid as recorded", "O", true, "1800", "0", "5000", d("5000"), "S",
         {"P800.00 C0.00 D1000.00"}, ""},
        {"open with the card taken", "O", true, "1800", "1000", "5000", d("6000"), "S", {"P800.00 C0.00 D0.00"}, ""},
        {"open with lines missing", "O", true, "300", "0", "5000", d("5000"), "N", {"P0.00 C0.00 D300.00"},
         "porastao je za 300.00"},
        {"opened and closed empty by the recovery", "O", true, "0", "0", "5000", d("5000"), "G",
         {"P0.00 C0.00 D0.00"}, ""},
        {"an opening without answer, empty on the device", "U", true, "0", "0", "5000", d("5000"), "G",
         {"P0.00 C0.00 D0.00"}, ""},
        {"no turnover: the device's own total decides", "O", true, "1800", "0", "null", std::nullopt, "S",
         {"P800.00 C0.00 D1000.00"}, ""},
        {"no turnover, part of the lines", "O", true, "300", "0", "null", std::nullopt, "N",
         {"P0.00 C0.00 D300.00"}, "zatvoren sa iznosom 300.00, nepotpun"},
        {"closed and the turnover moved by the receipt", "O", false, "0", "0", "5000", d("6800"), "S", {}, ""},
        {"closed by an earlier recovery with part of it", "O", false, "0", "0", "5000", d("5300"), "N", {},
         "porastao je za 300.00"},
        {"closed and nothing moved", "U", false, "0", "0", "5000", d("5000"), "G", {}, ""},
        {"turnover unknown", "O", false, "0", "0", "null", d("5000"), "N", {}, cp852("možda nije odštampan")},
        // Nothing open, and nothing that closes a receipt ever sent: nothing of it printed.
        {"turnover unknown, no payment sent", "O", false, "0", "0", "null", d("5000"), "G", {}, "", false},
        {"an opening without answer, nothing open", "U", false, "0", "0", "null", std::nullopt, "G", {}, "", false},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char broj[8];
        std::snprintf(broj, sizeof broj, "%06d", ++number);
        const std::string key = receipt(broj, c.state, c.promet);
        if (c.paying)
            EXPECT_TRUE(fpMarkPaying(key));
        device.open = c.open;
        device.total = d(c.total);
        device.paid = d(c.paid);
        device.turnover = c.turnover;
        device.payments.clear();
        boxes.clear();

        EXPECT_EQ(fpResolveSending(nullptr, device), FpRecovery::Done);
        EXPECT_EQ(static_cast<char>(fpStanje(key)), c.after[0]);
        EXPECT_EQ(device.payments, c.payments);
        EXPECT_EQ(boxes.calls().size(), c.told.empty() ? 0u : 1u);
        if (!c.told.empty() && !boxes.empty()) {
            EXPECT_NE(boxes.last().text.find(key), std::string::npos) << boxes.last().text;
            EXPECT_NE(boxes.last().text.find(c.told), std::string::npos) << boxes.last().text;
            EXPECT_EQ(till.query("select fp_poruka from kasa_dok where dokid='" + key + "'"), boxes.last().text);
        }
    }
}

TEST_F(DbFpState, TheRestIsPaidInTheDriversOrderWithTheRecordedKinds)
{
    // 500 in cash and 415 by card; the driver pays cash first and the cash was taken.
    ASSERT_TRUE(till.exec("insert into kasa_dok (kid, objekat, vd, broj, iznos, pl_got, pl_kre, stt_fp, fp_stanje,"
                          " fp_promet) values ('001', '001', '255', '000001', 915, 500, 415, true, 'O', 100);"));
    device.order = {FpPayKind::Cash, FpPayKind::Card, FpPayKind::Cheque};
    device.open = true;
    device.total = d("915");
    device.paid = d("500");
    device.turnover = d("600");
    EXPECT_EQ(fpResolveSending(nullptr, device), FpRecovery::Done);
    EXPECT_EQ(device.payments, std::vector<std::string>{"P0.00 C0.00 D415.00"});
    EXPECT_EQ(fpStanje("001255000001"), FpStanje::Printed);
}

TEST_F(DbFpState, TwoReceiptsInFlightAreEachJudgedAgainstTheNextClaim)
{
    struct Case
    {
        const char *what;
        const char *firstStart, *secondStart, *now;
        const char *want;
    } cases[] = {
        {"the first printed, the second never reached the device", "5000", "6800", "6800", "000001|S\n000002|G"},
        {"both printed", "5000", "6800", "8600", "000001|S\n000002|S"},
        {"the first printed in part", "5000", "5300", "5300", "000001|N\n000002|G"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(till.exec("delete from kasa_dok where vd='255';"));
        claimedNow(receipt("000001", "O", c.firstStart));
        claimedNow(receipt("000002", "U", c.secondStart));
        device.open = false;
        device.turnover = d(c.now);
        boxes.clear();
        EXPECT_EQ(fpResolveSending(nullptr, device), FpRecovery::Done);
        EXPECT_EQ(states(), c.want);
    }
}

TEST_F(DbFpState, ANewReceiptStartsOnlyOnAFreeDevice)
{
    bool lost = false;
    // The previous receipt of the till is still open on the device: settled first.
    const std::string earlier = receipt("000001", "O", "5000");
    device.open = true;
    device.total = d("1800");
    device.turnover = d("5000");
    EXPECT_EQ(fpFreeDevice(nullptr, device, "001255000002", lost), "");
    EXPECT_EQ(fpStanje(earlier), FpStanje::Printed);
    EXPECT_FALSE(device.open);

    // An open receipt nobody owns, left open by the user: the new one does not start.
    device.open = true;
    device.paid = d("0");
    device.total = d("250");
    boxes.answer(std::string("Ne"));
    const std::string why = fpFreeDevice(nullptr, device, "001255000002", lost);
    EXPECT_NE(why.find(cp852("otvoren isečak")), std::string::npos) << why;
    EXPECT_NE(why.find("001255000002"), std::string::npos) << why;

    // A device whose answer was no use: nothing starts.
    device.answers = false;
    EXPECT_EQ(fpFreeDevice(nullptr, device, "001255000002", lost), cp852("Stanje fiskalnog uređaja nije poznato."));
    EXPECT_FALSE(lost);
}

TEST_F(DbFpState, ADeviceThatCannotBeAskedWaitsForTheUsersWord)
{
    device.canTell = false;
    device.turnover = std::nullopt;
    const std::string unknown = receipt("000001", "O");
    bool lost = false;
    boxes.answer(std::string("Ne"));
    const std::string why = fpFreeDevice(nullptr, device, "001255000002", lost);
    EXPECT_EQ(fpStanje(unknown), FpStanje::Incomplete);
    EXPECT_NE(why.find(unknown), std::string::npos) << why;
    ASSERT_GE(boxes.calls().size(), 2u);
    EXPECT_NE(boxes.last().text.find(unknown), std::string::npos); // the question names it

    boxes.clear();
    boxes.answer(std::string("Da"));
    EXPECT_EQ(fpFreeDevice(nullptr, device, "001255000002", lost), "");
    EXPECT_EQ(boxes.calls().size(), 1u);
    boxes.clear();
    EXPECT_EQ(fpFreeDevice(nullptr, device, "001255000003", lost), "");
    EXPECT_TRUE(boxes.calls().empty()); // asked once
}

TEST_F(DbFpState, TheAdministratorSettlesAReceiptLeftForChecking)
{
    const std::string key = receipt("000001", "O", "5000");
    receipt("000002", "S");
    ASSERT_TRUE(fpMarkIncomplete(key, "zatvoren sa iznosom 300.00", cp852("Fiskalni račun ...")));
    std::vector<FpForChecking> list = fpForChecking();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].dokId, key);
    EXPECT_EQ(list[0].iznos, d("1800"));
    EXPECT_EQ(list[0].kre, d("1000"));
    EXPECT_EQ(list[0].device, "zatvoren sa iznosom 300.00");
    EXPECT_EQ(list[0].message, cp852("Fiskalni račun ..."));

    EXPECT_FALSE(fpSettleChecked("001255000002", FpSettlement::WrittenOff, "Admin"));
    EXPECT_TRUE(fpSettleChecked(key, FpSettlement::PrintedByHand, "Admin"));
    EXPECT_FALSE(fpSettleChecked(key, FpSettlement::WrittenOff, "Admin")); // once
    EXPECT_EQ(till.query("select fp_stanje, fp_resenje, fp_resio, fp_reseno is not null from kasa_dok"
                         " where dokid='" + key + "'"),
              "N|R|Admin|t");
    EXPECT_TRUE(fpForChecking().empty());
}

TEST_F(DbFpState, UnconfirmedReceiptsAreOfferedAndPrintedWithTheirRecordedPayment)
{
    receipt("000001", "S");
    receipt("000002", "C");
    receipt("000003", "G");
    receipt("000004", "N");

    boxes.answer(std::string("Ne"));
    fpRecover(nullptr, device);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().text, cp852("Računi bez fiskalnog isečka:;001255000002  1800.00;001255000003  1800.00;;"
                                       "Izdati fiskalne isečke sada ?"));
    EXPECT_TRUE(device.issued.empty());

    boxes.answer(std::string("Da"));
    fpRecover(nullptr, device);
    EXPECT_EQ(device.issued, (std::vector<std::string>{"001255000002 800.00/1000.00", "001255000003 800.00/1000.00"}));
    EXPECT_EQ(states(), "000001|S\n000002|S\n000003|S\n000004|N");

    // A device that does not answer: the receipts wait, nothing is offered.
    device.answers = false;
    receipt("000005", "C");
    boxes.clear();
    EXPECT_EQ(fpRecover(nullptr, device), FpRecovery::NoAnswer);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Komunikacija sa uredjajem nije moguca !");
}

// The recovery pays the device's open receipt only once it has recorded that a
// payment is being sent: a database that refuses the record leaves it open.
TEST_F(DbFpState, TheRecoveryPaysNothingItCannotRecord)
{
    const std::string key = receipt("000001", "O", "5000");
    ASSERT_TRUE(till.refusePayingRecord());
    device.open = true;
    device.total = d("1800");
    EXPECT_EQ(fpResolveSending(nullptr, device), FpRecovery::LeftOpen);
    EXPECT_TRUE(device.payments.empty());
    EXPECT_EQ(fpStanje(key), FpStanje::Opened);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.last().text.find(key), std::string::npos) << boxes.last().text;
}

// A refusal that came after the receipt was left offers it again, once the
// device shows nothing open; with a receipt open it proves nothing (and is
// taken away). One the administrator settled stays as settled.
TEST_F(DbFpState, ALateRefusalOffersTheReceiptAgainOnlyWithNothingOpen)
{
    struct Case
    {
        const char *what;
        const char *state;
        bool open;
        bool settled;
        const char *after;
    } cases[] = {
        {"being issued, nothing open", "O", false, false, "G"},
        {"claimed, nothing open", "U", false, false, "G"},
        {"left for checking, nothing open", "N", false, false, "G"},
        {"left for checking and settled", "N", false, true, "N"},
        {"left for checking, a receipt open", "N", true, false, "N"},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(till.exec("update kasa_dok set fp_stanje='S' where fp_stanje in ('U','O','N');"));
        char broj[8];
        std::snprintf(broj, sizeof broj, "%06d", ++number);
        const std::string key = receipt(broj, c.state);
        EXPECT_TRUE(fpMarkPaying(key) || std::string(c.state) == "N");
        if (c.settled)
            EXPECT_TRUE(fpSettleChecked(key, FpSettlement::WrittenOff, "admin"));
        device.refusedLate = {key};
        device.open = c.open;
        device.total = d(c.open ? "300" : "0");
        device.paid = d("0");
        boxes.clear();
        // An open receipt of nobody's is left as it is.
        boxes.answer(1);
        fpResolveSending(nullptr, device);
        EXPECT_EQ(static_cast<char>(fpStanje(key)), c.after[0]);
        EXPECT_TRUE(device.refusedLate.empty());
    }
}
