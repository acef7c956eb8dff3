// Closing an order: the kasa_dok header under the key of the lines, the table's
// counters, and the order ticket printed through the ticket printer on a
// parallel port that a file stands for.

#include "waiter/order_lines.h"
#include "waiter/order_ticket.h"
#include "waiter/till_documents.h"

#include "order_test_session.h"
#include "platform/clock.h"
#include "platform/platform_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::ScopedEnv;
using kelvora::test::TempDir;

namespace {

// Closes waiter orders against a database and checks the outcome in the stored rows, the printed
// bytes and the count of message boxes. SetUp opens an order key and creates the line set on it,
// take() appends lines as a waiter types them, and closeOrder() then stores the header and, given
// a ticket printer, prints, or refuses and does neither. A fixed clock and a file in place of the
// port let the ticket be compared byte for byte.
class OrderTicketTest : public OrderSession
{
protected:
    void SetUp() override
    {
        OrderSession::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before the session is used here.
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directory(runtime.file("run"));
        std::filesystem::permissions(runtime.file("run"), std::filesystem::perms::owner_all);
        // mktime reads these fields as local time, with months from 0, so 4 is May; -1 in tm_isdst
        // lets it work out daylight saving itself, which keeps the printed hour at 21.
        std::tm local{};
        local.tm_year = 2024 - 1900;
        local.tm_mon = 4;
        local.tm_mday = 7;
        local.tm_hour = 21;
        local.tm_min = 5;
        local.tm_sec = 9;
        local.tm_isdst = -1;
        clock.setWallTime(std::chrono::system_clock::from_time_t(std::mktime(&local)));

        SysPos()->set("Nfp_Driver", " NFEPSON ");
        SysPos()->set("Nfp_Type", "lpt ");
        SysPos()->set("Nfp_Port", 1);
        ASSERT_TRUE(exec("insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena, status) values"
                         " ('000101', '000123', 'P', 'Cola 0,33', 'KOM', 1, 120.00, true);"));
        // The key is opened with 1 and 3, but the tests close with 1 and 2 and expect sto 2, so
        // the header's table comes from the arguments of closeOrder.
        const NewOrderKey key = openOrderKey(1, 3);
        ASSERT_TRUE(key.ok());
        lines = std::make_unique<OrderLines>(key.key);
        lines->Create();
    }

    void take(const std::string &typed)
    {
        ASSERT_EQ(lines->TakeSearchLine(typed, nullptr), SearchLineResult::Appended) << typed;
    }

    bool printed() const { return std::filesystem::exists(lptFile); }

    // Declaration order matters: each path exists before the variable that publishes it, and the
    // clock before its installation. Destruction runs backwards, so the order lines go first and
    // the directories last.
    TempDir dir;
    const std::string lptFile = dir.file("lpt1");
    TempDir runtime;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.file("run")};
    ScopedEnv lptEnv{"KELVORA_LPT1", lptFile};
    platform::FakeClock clock;
    platform::ScopedClock clockInstalled{clock};
    std::unique_ptr<OrderLines> lines;
};

} // namespace

TEST_F(OrderTicketTest, ClosingWritesTheHeaderAndPrintsTheTicket)
{
    take("3*COLA");
    take("0.5*1");
    lines->Ds()->GoTo(2);
    ASSERT_TRUE(closeOrder(nullptr, *lines, Value(1), Value(2)));

    EXPECT_EQ(query("select kid,dokid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,"
                    "pl_ost,stt,stt_fp,coalesce(lnk_dokid,'-') from kasa_dok;"),
              "001|001258000001|001|258|000001|001|S|01|1|2|435.00|0.00|0.00|0.00|435.00|f|f|-");
    EXPECT_EQ(query("select porudzbina, konobar, iznos from stolovi where reon=1 and sifra=2;"), "1|01|435.00");
    EXPECT_EQ(lines->Ds()->RecNo(), 1);

    // The name is converted to code page 852, where the accented letter is one byte, so the
    // centred line stays 30 bytes wide like the rulers.
    const std::string ticket = std::string()
        + "  Porudzbina 001-258-000001   \r\n"
        + "------------------------------\r\n"
        + "     07.05.2024 21:05:09      \r\n"
        + "------------------------------\r\n"
        + " 1 Cola 0,33             \r\n"
        + "    3.000x   120.00     360.00\r\n"
        + " 2 Espresso              \r\n"
        + "    0.500x   150.00      75.00\r\n"
        + "------------------------------\r\n"
        + "   SVEGA:               435.00\r\n"
        + "\r\n"
        + "        Marko " + cp852("Petrović") + "        \r\n"
        + "\r\n"
        + "  * dobili ste porudzbinu *   \r\n"
        + " * sacekajte fiskalni racun * \r\n";
    EXPECT_EQ(kelvora::test::readWholeFile(lptFile), ticket + "\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(boxes->count(), 0u);

    // The next order of the till takes the next number.
    EXPECT_EQ(openOrderKey(1, 3).key, "001258000002");
}

TEST_F(OrderTicketTest, AnOrderWithoutAPositiveTotalIsNeitherClosedNorLeft)
{
    EXPECT_TRUE(canLeaveOrder(*lines));
    EXPECT_FALSE(closeOrder(nullptr, *lines, Value(1), Value(2))); // End on an empty order

    // A line of quantity 0, as an older program version stored it.
    ASSERT_TRUE(exec("insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob)"
                     " values ('001','" + lines->DokId() + "','001',current_date,'000101',1,20,0,120.00,0,true);"));
    // The key is read from the old object before the assignment destroys it; Create then loads the
    // stored row.
    lines = std::make_unique<OrderLines>(lines->DokId());
    lines->Create();
    // One loaded row shows that the refusals below come from the zero total, not from an empty
    // order.
    ASSERT_EQ(lines->Ds()->RowCount(), 1);
    EXPECT_FALSE(canLeaveOrder(*lines));
    EXPECT_FALSE(closeOrder(nullptr, *lines, Value(1), Value(2)));

    EXPECT_EQ(query("select count(*) from kasa_dok;"), "0");
    EXPECT_FALSE(printed());
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(OrderTicketTest, ARefusedHeaderPrintsNothingAndKeepsTheOrderOpen)
{
    take("3*COLA");
    // Another screen closed an order under the same key meanwhile.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto) values"
                     " ('001','001','258','000001','001','S','02',2,1);"));

    EXPECT_FALSE(closeOrder(nullptr, *lines, Value(1), Value(2)));
    EXPECT_EQ(boxes->count(), 1u);
    EXPECT_FALSE(printed());
    EXPECT_EQ(lines->Ds()->RowCount(), 1);
    // The competing header belongs to reon 2, sto 1, so a counter other than 0 here could only
    // come from the refused closing.
    EXPECT_EQ(query("select porudzbina from stolovi where reon=1 and sifra=2;"), "0");
}

TEST_F(OrderTicketTest, WithoutATicketPrinterTheOrderIsClosedAndNothingPrinted)
{
    SysPos()->set("Nfp_Driver", "NfNoPrinter");
    take("COLA");
    EXPECT_TRUE(closeOrder(nullptr, *lines, Value(1), Value(2)));
    EXPECT_EQ(query("select count(*) from kasa_dok where stt=false;"), "1");
    EXPECT_FALSE(printed());
}
