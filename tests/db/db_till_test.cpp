// Till documents as the database keeps them: keys and numbers, item numbers, the open-order
// counters of stolovi, and porudzbina turning a table's orders into one receipt.
// Everything runs as the program's role with the program's search path.

#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kelvora::test::TestDatabase;

namespace {

const char *const kSession = "set role tovik;\nset search_path to public, root, funkcije;\n";

std::string number(int n)
{
    std::string s = std::to_string(n);
    return std::string(6 - s.size(), '0') + s;
}

struct Item
{
    std::string sifra;
    std::string kol;
    std::string cena;
};

class TillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        m_db = std::make_unique<TestDatabase>();
        ASSERT_TRUE(m_db->created());
    }

    std::string query(const std::string &sql) const { return m_db->query(kSession + sql); }
    bool exec(const std::string &sql) const { return m_db->exec(kSession + sql); }

    // An order as the order screen writes it: the items under the key first, then the
    // header with the items' total, client 001, till 001, outlet 001.
    bool writeOrder(const std::string &broj, int reon, int sto, const std::string &kasir,
                    const std::vector<Item> &items) const
    {
        const std::string key = "001258" + broj;
        std::string sql;
        for (const Item &i : items) {
            sql += "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob)"
                   " values ('001','" + key + "','001',current_date,'" + i.sifra + "',1,20,"
                + i.kol + "," + i.cena + ",round(" + i.kol + "*" + i.cena + ",2),true);\n";
        }
        sql += "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,stt_fp)"
               " select '001','001','258','" + broj + "','001','S','" + kasir + "',"
            + std::to_string(reon) + "," + std::to_string(sto) + ",t,0,0,0,t,false"
               " from (select coalesce(sum(iznos),0) as t from kasa_stav where kid='001' and dokid='"
            + key + "') s;\n";
        return exec(sql);
    }

    std::string table(int reon, int sto) const
    {
        return query("select porudzbina, konobar, iznos from stolovi where reon=" + std::to_string(reon)
                     + " and sifra=" + std::to_string(sto) + ";");
    }

    std::string settle(int reon, int sto, const std::string &got, const std::string &cek,
                       const std::string &kre, const std::string &ost, const std::string &lista,
                       bool fp) const
    {
        return query("select porudzbina('001','001'," + std::to_string(reon) + "," + std::to_string(sto)
                     + ",'01'," + got + "," + cek + "," + kre + "," + ost + ",'" + lista + "',"
                     + (fp ? "true" : "false") + ") as dokid;");
    }

    std::unique_ptr<TestDatabase> m_db;
};

// --- keys and numbers -------------------------------------------------------------------

TEST_F(TillTest, KeyIsTillKindAndNumberOfTheInsertedRow)
{
    struct Case
    {
        const char *objekat;
        const char *vd;
        const char *broj;
        const char *key;
    } cases[] = {
        {"001", "258", "000001", "001258000001"},
        {"001", "250", "000123", "001250000123"},
        {"042", "258", "999999", "042258999999"},
        // A blank till code keeps its three places, as in the key the program forms.
        {"", "258", "000002", "   258000002"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(exec(std::string("insert into kasa_dok (kid,objekat,vd,broj,tip) values ('001','")
                         + c.objekat + "','" + c.vd + "','" + c.broj + "','S');"));
        EXPECT_EQ(query(std::string("select dokid || '|' || length(dokid) from kasa_dok where broj='")
                        + c.broj + "' and vd='" + c.vd + "';"),
                  std::string(c.key) + "|12");
    }
}

TEST_F(TillTest, NumberIsTheHighestOfClientTillAndKindPlusOne)
{
    // The program's own reading finds no order yet: the first order of the till is number 1.
    EXPECT_EQ(query("select max(broj) from kasa_dok where kid='001' and objekat='001' and vd='258';"), "");
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,tip,kasir,reon,sto) values ('001','001','258','S','01',1,1);"));
    EXPECT_EQ(query("select dokid, broj from kasa_dok;"), "001258000001|000001");

    // Other tills, clients and kinds, and items without a header, do not count.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,tip) values"
                     " ('001','002','258','000040','S'), ('002','001','258','000090','S'),"
                     " ('001','001','250','000070','D'), ('001','001','258','000005','S');"
                     "insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos)"
                     " values ('001','001258000006','000001',1,150,150);"));
    struct Case
    {
        const char *kid;
        const char *objekat;
        const char *vd;
        const char *expected;
    } cases[] = {
        {"001", "001", "258", "001258000006"},
        {"001", "001", "250", "001250000071"},
        {"001", "002", "258", "002258000041"},
        {"002", "001", "258", "001258000091"},
        {"003", "001", "258", "001258000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(query(std::string("insert into kasa_dok (kid,objekat,vd,tip) values ('") + c.kid + "','"
                        + c.objekat + "','" + c.vd + "','S') returning dokid;"),
                  c.expected);
    }
    // The items written under 001258000006 before its header now belong to that order.
    EXPECT_EQ(query("select count(*) from kasa_stav where kid='001' and dokid='001258000006';"), "1");
}

TEST_F(TillTest, DailyReportRecordFromTheBackOfficeHasNoWaiter)
{
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,stt_pers)"
                     " values ('001','001','250','000001','001','D',null,false);"));
    EXPECT_EQ(query("select dokid, kasir is null, iznos, pl_got, pl_ost, stt, datum is not null"
                    " from kasa_dok;"),
              "001250000001|t|0.00|0.00|0.00|f|t");
}

TEST_F(TillTest, KeyThatCannotBeFormedFailsAndNeverDuplicates)
{
    ASSERT_TRUE(writeOrder("000001", 1, 2, "01", {{"000001", "1", "150.00"}}));
    const std::string before = table(1, 2);
    ASSERT_EQ(before, "1|01|150.00");

    const char *bad[] = {
        // the same number again
        "insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,reon,sto,iznos,pl_ost) values ('001','001','258','000001','S','01',1,2,50,50);",
        // numbers and kinds that are not six and three digits
        "insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,reon,sto,iznos,pl_ost) values ('001','001','258','12345','S','01',1,2,50,50);",
        "insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,reon,sto,iznos,pl_ost) values ('001','001','258','A00002','S','01',1,2,50,50);",
        "insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,reon,sto,iznos,pl_ost) values ('001','001','25','000002','S','01',1,2,50,50);",
        // no till code
        "insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,reon,sto,iznos,pl_ost) values ('001',null,'258','000002','S','01',1,2,50,50);",
        // a key given by the caller is replaced by the one formed from its parts
        "insert into kasa_dok (kid,dokid,objekat,vd,broj,tip,kasir,reon,sto,iznos,pl_ost) values ('001','001258000002','001','258','000001','S','01',1,2,50,50);",
    };
    for (const char *sql : bad) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(exec(sql));
        EXPECT_EQ(query("select count(*), count(distinct dokid) from kasa_dok;"), "1|1");
        EXPECT_EQ(table(1, 2), before);
    }

    // Numbers end at 999999: the next one is refused, not wrapped or reused.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,tip) values ('001','001','258','999999','S');"));
    EXPECT_FALSE(exec("insert into kasa_dok (kid,objekat,vd,tip) values ('001','001','258','S');"));
    EXPECT_EQ(query("select count(*), count(distinct dokid) from kasa_dok;"), "2|2");
}

// --- table counters ---------------------------------------------------------------------

TEST_F(TillTest, NewTableIsFree)
{
    ASSERT_TRUE(exec("insert into stolovi (reon,sifra,naziv,pozicija,velicina)"
                     " values (1,99,'99',array[4,4],array[80,24]);"));
    EXPECT_EQ(query("select porudzbina, konobar = '', konobar is not null, iznos from stolovi"
                    " where reon=1 and sifra=99;"),
              "0|t|t|0.00");
}

TEST_F(TillTest, OrderHeaderMovesItsTableCounters)
{
    EXPECT_EQ(table(1, 3), "0||0.00");
    // Items alone do not touch the table; the header does.
    ASSERT_TRUE(exec("insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos) values ('001','001258000001','000001',2,150,300);"));
    EXPECT_EQ(table(1, 3), "0||0.00");

    ASSERT_TRUE(writeOrder("000001", 1, 3, "01", {}));
    EXPECT_EQ(table(1, 3), "1|01|300.00");
    ASSERT_TRUE(writeOrder("000002", 1, 3, "01", {{"000009", "2", "280.00"}}));
    EXPECT_EQ(table(1, 3), "2|01|860.00");
    // The table stays with the waiter who took it.
    ASSERT_TRUE(writeOrder("000003", 1, 3, "02", {{"000004", "1", "150.00"}}));
    EXPECT_EQ(table(1, 3), "3|01|1010.00");
    // The user code as SysUsr holds it (six characters) fits the two of the document.
    ASSERT_TRUE(writeOrder("000004", 1, 4, "02    ", {{"000004", "1", "150.00"}}));
    EXPECT_EQ(table(1, 4), "1|02|150.00");

    // Receipts and daily-report records are no orders of a table.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,tip,kasir,reon,sto,iznos) values"
                     " ('001','001','255','S','01',1,3,500), ('001','001','250','D','01',1,3,0);"));
    EXPECT_EQ(table(1, 3), "3|01|1010.00");
}

TEST_F(TillTest, ItemsAreNumberedFromOneWithinEachDocument)
{
    ASSERT_TRUE(exec("insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos) values ('001','001258000001','000001',1,150,150);"
                     "insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos) values ('001','001258000002','000002',1,180,180);"
                     "insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos) values ('001','001258000001','000003',1,120,120);"
                     "insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos) values ('002','001258000001','000004',1,150,150);"
                     "insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos) values ('001','001258000001','000005',1,220,220);"));
    EXPECT_EQ(query("select kid, dokid, dokstav, sifra from kasa_stav order by kid, dokid, dokstav;"),
              "001|001258000001|1|000001\n"
              "001|001258000001|2|000003\n"
              "001|001258000001|3|000005\n"
              "001|001258000002|1|000002\n"
              "002|001258000001|1|000004");
    // A data set's Append reads the new row back by the oid the insert returns.
    EXPECT_EQ(query("with r as (insert into kasa_stav (kid,dokid,sifra,kol,cena,iznos)"
                    " values ('001','001258000002','000007',1,250,250) returning oid, dokstav)"
                    " select dokstav, oid > 0 from r;"),
              "2|t");
}

// --- porudzbina -------------------------------------------------------------------------

class SettleTest : public TillTest
{
protected:
    void SetUp() override
    {
        TillTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two open orders of waiter 01 on table 2 of area 1, 1430.00 in all.
        ASSERT_TRUE(writeOrder("000001", 1, 2, "01", {{"000001", "2", "150.00"}, {"000014", "1", "850.00"}}));
        ASSERT_TRUE(writeOrder("000002", 1, 2, "01", {{"000009", "1", "280.00"}}));
        ASSERT_EQ(table(1, 2), "2|01|1430.00");
    }

    std::string snapshot() const
    {
        return query("select string_agg(dokid || ':' || stt || ':' || coalesce(lnk_dokid, '-'), ',' order by dokid)"
                     " from kasa_dok;")
            + "/" + query("select count(*) from kasa_stav;") + "/" + query("select count(*) from rpromet;")
            + "/" + table(1, 2);
    }
};

TEST_F(SettleTest, TwoOpenOrdersBecomeOneReceipt)
{
    const std::string key = settle(1, 2, "1430.00", "0", "0", "0", "{\"001258000002\",\"001258000001\"}", true);
    ASSERT_EQ(key, "001255000001");

    // The receipt row, with the orders' total and the payment.
    EXPECT_EQ(query("select kid, objekat, vd, broj, tip, kasir, reon, sto, iznos, pl_got, pl_cek, pl_kre, pl_ost,"
                    " stt_fp, lnk_dokid is null, datum between localtimestamp - interval '1 minute' and localtimestamp"
                    " from kasa_dok where dokid='001255000001';"),
              "001|001|255|000001|S|01|1|2|1430.00|1430.00|0.00|0.00|0.00|t|t|t");

    // The items of both orders, numbered afresh in the order they were taken.
    EXPECT_EQ(query("select dokstav, sifra, kol, cena, iznos, stt_rob from kasa_stav"
                    " where kid='001' and dokid='001255000001' order by dokstav;"),
              "1|000001|2.000|150.00|300.00|t\n"
              "2|000014|1.000|850.00|850.00|t\n"
              "3|000009|1.000|280.00|280.00|t");

    // Both orders closed and linked; the open-order list of the table is empty.
    EXPECT_EQ(query("select dokid, stt, lnk_dokid from kasa_dok where vd='258' order by dokid;"),
              "001258000001|t|001255000001\n"
              "001258000002|t|001255000001");
    EXPECT_EQ(query("select count(*) from kasa_dok where kid='001' and vd='258' and kasir='01'"
                    " and reon=1 and sto=2 and stt=false;"),
              "0");

    // The table is free again: counters back to zero and no waiter.
    EXPECT_EQ(query("select porudzbina, konobar = '', konobar is not null, iznos from stolovi where reon=1 and sifra=2;"),
              "0|t|t|0.00");

    // The goods leave the stock book as sales of the receipt's day.
    EXPECT_EQ(query("select dokstav, vd, tip, datum = current_date, sifra, ulaz, izlaz, pcena, fp from rpromet"
                    " where kid='001' and dokid='001255000001' order by dokstav;"),
              "1|255|I|t|000001|0.000|2.000|150.0000|t\n"
              "2|255|I|t|000014|0.000|1.000|850.0000|t\n"
              "3|255|I|t|000009|0.000|1.000|280.0000|t");

    // The next receipt of the till takes the next number.
    ASSERT_TRUE(writeOrder("000003", 1, 2, "01", {{"000004", "1", "150.00"}}));
    EXPECT_EQ(settle(1, 2, "150", "0", "0", "0", "{\"001258000003\"}", false), "001255000002");
}

TEST_F(SettleTest, MarkedOrdersLeaveTheOthersOpen)
{
    ASSERT_TRUE(writeOrder("000003", 1, 2, "01", {{"000017", "1", "450.00"}}));
    ASSERT_EQ(table(1, 2), "3|01|1880.00");
    EXPECT_EQ(settle(1, 2, "1430", "0", "0", "0", "{\"001258000002\",\"001258000001\"}", true), "001255000001");
    EXPECT_EQ(table(1, 2), "1|01|450.00");
    EXPECT_EQ(query("select dokid from kasa_dok where vd='258' and stt=false;"), "001258000003");
}

TEST_F(SettleTest, PaymentColumnsAddUpToTheAmount)
{
    struct Case
    {
        const char *name;
        const char *got, *cek, *kre, *ost;
        bool fp;
        const char *expected; // pl_got|pl_cek|pl_kre|pl_ost|stt_fp
    } cases[] = {
        {"exact cash", "1430.00", "0", "0", "0", true, "1430.00|0.00|0.00|0.00|t"},
        {"split", "430.00", "500.00", "500.00", "0", true, "430.00|500.00|500.00|0.00|t"},
        {"on the house", "0", "0", "0", "1430.00", false, "0.00|0.00|0.00|1430.00|f"},
        {"change back from the cash", "2000.00", "0", "0", "0", false, "1430.00|0.00|0.00|0.00|f"},
        {"change back beyond the cash", "20.00", "1500.00", "0", "0", true, "0.00|1430.00|0.00|0.00|t"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = number(2 * n + 1), second = number(2 * n + 2);
        if (n > 0) {
            // A fresh pair of orders for each payment.
            ASSERT_TRUE(writeOrder(first, 1, 2, "01", {{"000001", "2", "150.00"}, {"000014", "1", "850.00"}}));
            ASSERT_TRUE(writeOrder(second, 1, 2, "01", {{"000009", "1", "280.00"}}));
        }
        const std::string lista = "{\"001258" + second + "\",\"001258" + first + "\"}";
        const std::string key = settle(1, 2, c.got, c.cek, c.kre, c.ost, lista, c.fp);
        ASSERT_EQ(key.size(), 12u) << key;
        EXPECT_EQ(query("select pl_got, pl_cek, pl_kre, pl_ost, stt_fp from kasa_dok where dokid='" + key + "';"),
                  c.expected);
        EXPECT_EQ(query("select iznos from kasa_dok where dokid='" + key + "';"), "1430.00");
        EXPECT_EQ(table(1, 2), "0||0.00");
        ++n;
    }
}

TEST_F(SettleTest, NothingToSettleOrOrdersNoLongerOpenChangeNothing)
{
    const std::string before = snapshot();

    // No keys: no receipt, an empty value.
    for (const char *lista : {"{}", "", "{\"\"}"}) {
        SCOPED_TRACE(lista);
        EXPECT_EQ(query(std::string("select coalesce(porudzbina('001','001',1,2,'01',0,0,0,0,'") + lista
                        + "',false), 'NULL');"),
                  "NULL");
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(query("select coalesce(porudzbina('001','001',1,2,'01',0,0,0,0,null,false), 'NULL');"), "NULL");

    // Orders that are not open on this table are refused as a whole.
    ASSERT_TRUE(writeOrder("000003", 1, 5, "01", {{"000004", "1", "150.00"}}));
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,tip,kasir,reon,sto,iznos,stt,lnk_dokid)"
                     " values ('001','001','258','000004','S','01',1,2,100,true,'001255000099');"));
    const std::string ready = snapshot();
    const char *lists[] = {
        "{\"001258000001\",\"001258000004\"}", // one already settled
        "{\"001258000001\",\"001258000003\"}", // one on another table
        "{\"001258000001\",\"001258000777\"}", // one unknown
        "{\"001258000001\",\"001258000002\"", // not a list
    };
    for (const char *lista : lists) {
        SCOPED_TRACE(lista);
        EXPECT_EQ(settle(1, 2, "1430", "0", "0", "0", lista, true).find("001255"), std::string::npos);
        EXPECT_EQ(snapshot(), ready);
    }

    // A settled order cannot be settled again.
    ASSERT_EQ(settle(1, 2, "1430", "0", "0", "0", "{\"001258000001\",\"001258000002\"}", true), "001255000001");
    const std::string settled = snapshot();
    EXPECT_EQ(settle(1, 2, "1430", "0", "0", "0", "{\"001258000001\",\"001258000002\"}", true).find("001255"),
              std::string::npos);
    EXPECT_EQ(snapshot(), settled);
}

} // namespace
