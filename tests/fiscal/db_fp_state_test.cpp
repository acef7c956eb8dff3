// The fiscal state of receipts against a real database, and the recovery that
// settles what a receipt cut short left on the device.

#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"

#include "fiscal_db_session.h"
#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <optional>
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
        if (paid >= total)
            open = false;
        return true;
    }
    dravlink::Value Racun(QWidget *, const std::string &cDokId, const TTypePtr &oPay) override
    {
        issued.push_back(cDokId + " " + oPay->get("Got").toNumber().toString(2) + "/"
                         + oPay->get("Kre").toNumber().toString(2));
        if (fpBeginReceipt(cDokId, turnover))
            fpMarkPrinted(cDokId);
        return dravlink::Value();
    }

    bool answers = true;
    bool open = false;
    Decimal total;
    Decimal paid;
    std::optional<Decimal> turnover = d("5000.00");
    std::vector<std::string> payments;
    std::vector<std::string> issued;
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
    EXPECT_TRUE(fpBeginReceipt(receipt("000003", nullptr), d("1")));

    // Only this till's unconfirmed receipts, oldest first, with what was recorded.
    receipt("000004", "C", "null", "002");
    const std::vector<FpUnconfirmed> list = fpUnconfirmed({FpStanje::Sending, FpStanje::Pending});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].dokId, "001255000002");
    EXPECT_EQ(list[1].dokId, "001255000003");
    EXPECT_EQ(list[1].promet, d("1"));
    EXPECT_EQ(list[1].kre, d("1000"));
    EXPECT_EQ(list[1].got, d("800"));
    EXPECT_EQ(fpStanje("001255999999"), FpStanje::None);
}

TEST_F(DbFpState, RecoveryDecidesFromTheDevice)
{
    struct Case
    {
        const char *what;
        bool open;
        const char *total, *paid;     // the device's open receipt
        const char *promet;           // recorded when the receipt began
        std::optional<Decimal> turnover;
        const char *state;            // afterwards
        std::vector<std::string> payments;
        int messages;                 // boxes shown
    } cases[] = {
        {"open and whole: paid as recorded", true, "1800", "0", "5000", d("5000"), "S", {"P800.00 C0.00 D1000.00"}, 0},
        {"open with the card taken", true, "1800", "1000", "5000", d("6000"), "S", {"P800.00 C0.00 D0.00"}, 0},
        {"open with lines missing", true, "300", "0", "5000", d("5000"), "N", {"P0.00 C0.00 D300.00"}, 1},
        {"closed and the turnover moved", false, "0", "0", "5000", d("6800"), "S", {}, 0},
        {"closed and nothing moved", false, "0", "0", "5000", d("5000"), "G", {}, 0},
        {"turnover unknown", false, "0", "0", "null", d("5000"), "N", {}, 1},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char broj[8];
        std::snprintf(broj, sizeof broj, "%06d", ++number);
        const std::string key = receipt(broj, "U", c.promet);
        device.open = c.open;
        device.total = d(c.total);
        device.paid = d(c.paid);
        device.turnover = c.turnover;
        device.payments.clear();
        boxes.clear();

        EXPECT_EQ(fpResolveSending(nullptr, device), FpRecovery::Done);
        EXPECT_EQ(static_cast<char>(fpStanje(key)), c.state[0]);
        EXPECT_EQ(device.payments, c.payments);
        EXPECT_EQ(static_cast<int>(boxes.calls().size()), c.messages);
        if (c.messages && !boxes.empty()) {
            EXPECT_NE(boxes.last().text.find(key), std::string::npos) << boxes.last().text;
        }
    }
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
    EXPECT_EQ(boxes.last().text, "Racuni bez fiskalnog isecka:;001255000002  1800.00;001255000003  1800.00;;"
                                 "Izdati fiskalne isecke sada ?");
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
