// The record of a fiscal daily report against a real database: the "250"
// header and its kasa_report row, their numbering, and what a failure leaves.

#include "core/codepage.h"
#include "fiscal/dbizvestaj.h"

#include "fiscal_db_session.h"
#include "gui/scripted_prompt.h"
#include "app/appsys.h"

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Date;
using dravlink::Decimal;

namespace {

Decimal d(const char *text)
{
    return Decimal::parse(text);
}

class DbIzvestaj : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_empty");
    }

    // A day's totals as a driver reads them from its device.
    TTypePtr dayTotals()
    {
        TTypePtr record = newIzvestajRecord();
        record->set("Datum", Date::fromYmd(2024, 5, 17));
        record->set("Vreme", "21:15:30");
        record->set("Broj", 37);
        record->set("Iznos", d("12345.60"));
        record->set("Gotovina", d("10000.00"));
        record->set("Cek", d("345.60"));
        record->set("Kartica", d("2000.00"));
        record->set("T3", d("12000.00"));
        record->set("T4", d("345.60"));
        return record;
    }

    std::string headers()
    {
        return till.query("select dokid, kid, objekat, vd, broj, magacin, tip, coalesce(kasir, 'NULL'), stt_pers"
                          " from kasa_dok where vd = '250' order by dokid");
    }

    std::string reports()
    {
        return till.query("select kid, dokid, coalesce(to_char(datum, 'YYYY-MM-DD'), 'NULL'), vreme, broj,"
                          " iznos, gotovina, cek, kartica, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9,"
                          " stamp is not null from kasa_report order by dokid");
    }

    test::FiscalDbSession till;
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt use{boxes};
};

} // namespace

TEST_F(DbIzvestaj, StartingRecordHasTheSeventeenNamesInOrder)
{
    const dravlink::NamedValues pairs = newIzvestajRecord()->GetData();
    ASSERT_EQ(pairs.size(), 17u);
    const char *names[] = {"DATUM", "VREME", "BROJ", "IZNOS", "GOTOVINA", "CEK", "KARTICA", "T0", "T1",
                           "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"};
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(pairs[i].first, names[i]);
    EXPECT_TRUE(pairs[0].second.toDate().isEmpty());
    EXPECT_EQ(pairs[1].second.toText(), "00:00:00");
    EXPECT_EQ(pairs[16].second.toNumber(), 0);
}

TEST_F(DbIzvestaj, FirstRecordWritesTheHeaderAndTheTotals)
{
    SysUsr()->set("Sifra", "01");
    DBIZVESTAJ(dayTotals()->GetData());

    EXPECT_EQ(headers(), "001250000001|001|001|250|000001|001|D|01|f");
    EXPECT_EQ(reports(), "001|001250000001|2024-05-17|21:15:30|37|12345.60|10000.00|345.60|2000.00"
                         "|0.00|0.00|0.00|12000.00|345.60|0.00|0.00|0.00|0.00|0.00|t");
    EXPECT_EQ(till.execBoxes->count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DbIzvestaj, NumbersCountPerTillWhateverTheDeviceNumbers)
{
    // Another till's records do not count.
    ASSERT_TRUE(till.exec("insert into kasa_dok (kid, objekat, vd, broj) values ('001', '002', '250', '000007');"));

    DBIZVESTAJ(dayTotals()->GetData());
    // The next report: from the back office (no waiter), with an empty device
    // date, after the permanent master link was switched on.
    SysPos()->set("Master_Persist", true);
    TTypePtr record = newIzvestajRecord();
    record->set("Broj", 1);
    DBIZVESTAJ(record->GetData());

    EXPECT_EQ(headers(), "001250000001|001|001|250|000001|001|D|NULL|f\n"
                         "001250000002|001|001|250|000002|001|D|NULL|t\n"
                         "002250000007|001|002|250|000007|||NULL|f");
    EXPECT_EQ(till.query("select dokid, broj, coalesce(to_char(datum, 'YYYY-MM-DD'), 'NULL'), vreme, t9"
                         " from kasa_report order by dokid"),
              "001250000001|37|2024-05-17|21:15:30|0.00\n"
              "001250000002|1|NULL|00:00:00|0.00");
}

TEST_F(DbIzvestaj, RefusedReportRowLeavesNoHeader)
{
    TTypePtr record = dayTotals();
    record->set("Vreme", "25:99:00");
    DBIZVESTAJ(record->GetData());

    EXPECT_EQ(till.execBoxes->count(), 1u);
    EXPECT_EQ(headers(), "");
    EXPECT_EQ(reports(), "");

    // The number was not used up: the next record is still the first.
    DBIZVESTAJ(dayTotals()->GetData());
    EXPECT_EQ(till.query("select dokid from kasa_report"), "001250000001");
}

TEST_F(DbIzvestaj, UnreadableNumberWritesNothing)
{
    // The program's role may write the table but not read it: the number
    // cannot be known, and number 1 may be taken already.
    ASSERT_TRUE(till.exec("revoke select on kasa_dok from tovik;"));
    ASSERT_TRUE(till.pg->exec("set role tovik;"));

    DBIZVESTAJ(dayTotals()->GetData());

    ASSERT_TRUE(till.pg->exec("reset role;"));
    EXPECT_EQ(till.execBoxes->count(), 1u); // the refused read
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Greska");
    EXPECT_EQ(boxes.last().text, cp852("Broj dnevnog izveštaja nije pročitan !\r\nDnevni izveštaj nije zapisan u bazu."));
    EXPECT_EQ(headers(), "");
    EXPECT_EQ(reports(), "");
}
