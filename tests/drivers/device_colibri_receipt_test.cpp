// The Colibri receipt file against a real database: the records in the receipt
// inbox, the mirror fp_artikli, and the receipt's fiscal state when the file
// cannot be handed over.

#include "core/codepage.h"
#include "link_colibri_receipt_fixture.h"

#include "drivers/colibri/tfpcolibri.h"
#include "fiscal/placanje.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

// Adds the exchange folders, a fixed clock and the driver to the base fixture, whose till, panel,
// boxes and receipt helpers the tests use. SetUp opens the till first and sets the clock last,
// before a test issues its receipt.
class DeviceColibriReceipt : public test::FileReceiptTest
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        openTill();
        std::filesystem::create_directories(kasa / "Bon");
        std::filesystem::create_directories(kasa / "UKasu");
        fp.Init({Value(kasa.string()), Value(), Value(), Value(), Value(true)});
        fp.Create();
        // tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024. The receipt
        // header must then carry 05032024 and 090703.
        std::tm t {};
        t.tm_year = 124;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 9;
        t.tm_min = 7;
        t.tm_sec = 3;
        // Lets mktime find out whether summer time applies, so 09:07:03 stays the local time in
        // whatever zone the test runs.
        t.tm_isdst = -1;
        clock.setWallTime(std::chrono::system_clock::from_time_t(std::mktime(&t)));
    }

    const std::filesystem::path kasa = root.path() / "Kasa";
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    drivers::TFpColibri fp;
};

} // namespace

TEST_F(DeviceColibriReceipt, TheReceiptFileOfFixedRecordsLandsInTheReceiptInbox)
{
    // The article's own price is set to the price of the line, and the same 2.50 is expected in
    // the mirror below.
    ASSERT_TRUE(till.exec("update artikli set cena=2.50 where sifra='000001';"));
    const std::string dokId = receipt("000042", {{"000001", "0.500", "2.50"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal::parse("1.25"), Decimal::parse("1.25"), Decimal(0), Decimal(0)));

    // The document 000042 gives the file name and the header its last five digits. The line is
    // 0.500 x 2.50 = 1.25, which the tender record carries as 00000125 followed by 00.
    EXPECT_EQ(read(kasa / "Bon" / "00042.bon"), "100050320240907030004201\r\n"
                                                 "200" "Espresso" "00000250" "00000500" "00" "0000000000001" "03\r\n"
                                                 "3000000012500\r\n");
    EXPECT_EQ(till.query("select plu, cena, stt from fp_artikli"), "1|2.50|t");
    EXPECT_EQ(state(dokId), "S");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));

    // Issued once: the same document again writes nothing, and is never called not issued.
    std::filesystem::remove(kasa / "Bon" / "00042.bon");
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal::parse("1.25"), Decimal::parse("1.25"), Decimal(0), Decimal(0)));
    // The first file was removed just before, so an empty inbox proves that the second call wrote
    // nothing.
    EXPECT_TRUE(std::filesystem::is_empty(kasa / "Bon"));
    EXPECT_EQ(shown(), (Lines{cp852("Paznja ! Račun je već fiskalizovan ili se upravo izdaje.")}));
}

TEST_F(DeviceColibriReceipt, EachLineItsOwnPriceAndTheTendersInTheirOrder)
{
    const std::string dokId = receipt("000007", {{"000001", "1.000", "150.00"}, {"000001", "2.000", "19.99"}});
    // The four amounts after the total add up to it: 100.00 + 30.00 + 39.98 + 20.00 = 189.98. The
    // second and the fourth share one record, 30.00 + 20.00 = 50.00 with the ending 01.
    fp.Racun(&panel, dokId,
             fiscal::newPlacanje(Decimal::parse("189.98"), Decimal::parse("100.00"), Decimal::parse("30.00"),
                                 Decimal::parse("39.98"), Decimal::parse("20.00")));
    const std::string text = read(kasa / "Bon" / "00007.bon");
    // The header is skipped up to its line end. Both lines carry the same article number 1 but
    // keep their own prices, 00015000 and 00001999.
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "200" "Espresso" "00015000" "00001000" "00" "0000000000001" "03\r\n"
                                                    "200" "Espresso" "00001999" "00002000" "00" "0000000000001" "03\r\n"
                                                    "3000000399802\r\n"
                                                    "3000000500001\r\n"
                                                    "3000001000000\r\n");
    EXPECT_EQ(state(dokId), "S");
}

TEST_F(DeviceColibriReceipt, AFileThatCannotBeHandedOverIsNoReceipt)
{
    // Another receipt of the same short number still waits in the inbox.
    {
        std::ofstream waiting(kasa / "Bon" / "00001.bon");
        waiting << "100";
    }
    // 100001 is shortened to 00001, the name that is already taken in the inbox.
    const std::string other = receipt("100001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, other, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    // The waiting file must keep its content: overwriting it would lose a receipt that has not
    // been picked up.
    EXPECT_EQ(read(kasa / "Bon" / "00001.bon"), "100");
    // A failed hand-over leaves the state "G", not the "S" of an issued receipt.
    EXPECT_EQ(state(other), "G");
    // Two boxes are expected, first the reason and then the receipt it concerns. The count is
    // asserted because the next checks index into the list.
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[0].text, cp852("Kasa još nije preuzela račun ") + (kasa / "Bon" / "00001.bon").string() + ".");
    EXPECT_EQ(boxes.calls()[1].text, cp852("Fiskalni račun ") + other + " nije izdat.");

    // No inbox at all.
    std::filesystem::remove_all(kasa / "Bon");
    boxes.clear();
    const std::string lost = receipt("000002", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, lost, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(lost), "G");
    EXPECT_EQ(boxes.calls().size(), 2u);
    // Covers both failures above: neither may leave its staged file behind.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));

    // The mirror is emptied only once "ik.sys" is in the command inbox.
    std::filesystem::remove_all(kasa / "UKasu");
    // The order matters: were the mirror emptied first, a failed hand-over would lose its rows
    // although no command had gone out.
    EXPECT_FALSE(fp.ArtikleBrisi().toBool());
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "1");
    std::filesystem::create_directories(kasa / "UKasu");
    EXPECT_TRUE(fp.ArtikleBrisi().toBool());
    EXPECT_TRUE(std::filesystem::exists(kasa / "UKasu" / "ik.sys"));
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "0");
}

// A line of no quantity is left off the receipt file; the file's quantity field
// has no sign, so a negative line stops the receipt before the file is written,
// naming the line.
TEST_F(DeviceColibriReceipt, ALineOfNoQuantityIsLeftOffAndANegativeOneStopsTheReceipt)
{
    // The second line has a price but no quantity, so the amount to pay stays 150.
    const std::string zero = receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "0.000", "750.00"}});
    fp.Racun(&panel, zero, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    const std::string text = read(kasa / "Bon" / "00001.bon");
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "200" "Espresso" "00015000" "00001000" "00" "0000000000001" "03\r\n"
                                                    "3000001500000\r\n");
    EXPECT_EQ(state(zero), "S");

    // The total is still positive, 2 x 150.00 - 1 x 50.00 = 250.00, so it is the line that causes
    // the refusal and not the sum.
    const std::string negative = receipt("000002", {{"000001", "2.000", "150.00"}, {"000015", "-1.000", "50.00"}});
    fp.Racun(&panel, negative, fiscal::newPlacanje(Decimal(250), Decimal(250), Decimal(0), Decimal(0)));
    EXPECT_FALSE(std::filesystem::exists(kasa / "Bon" / "00002.bon"));
    // Left for the administrator: every try would be refused alike.
    EXPECT_EQ(state(negative), "N");
    // The list is compared as a whole, so the receipt with the zero line must not have shown a
    // box. The refusal comes as one box of three text lines.
    EXPECT_EQ(shown(), (Lines{cp852("Paznja ! Stavka Pljeskavica ima negativnu količinu; fiskalni uređaj je ne prima.\r\n"
                              "Fiskalni račun ") + negative + " nije izdat.\r\n"
                              + cp852("Račun je označen za proveru. Obavestite administratora.")}));
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));
}
