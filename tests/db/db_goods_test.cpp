// Goods documents and stock movements as the database keeps them, and the zero sums of
// report rows made over an empty period.

#include "support/test_database.h"

#include <gtest/gtest.h>

#include <string>

using kelvora::test::TestDatabase;

namespace {

// Batches that write start with these settings, so the inserts run under role tovik and find their
// tables by bare name in public, root and funkcije, in that order. The settings and the insert
// travel in one string; where such a string goes to query(), the expected text holds just the rows
// of the last statement.
const char *const kSession = "set role tovik;\nset search_path to public, root, funkcije;\n";

// The key dokid is outlet, kind and number run together: 001, 100 and 000001 give 001100000001.
// The client is not part of it, so clients 001 and 002 both own a 001100000001, and a document is
// identified by kid and dokid together.
TEST(Goods, HeadersAreKeyedAndNumberedPerClientOutletAndKind)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    // A null broj leaves the number to the database. It takes one above the highest of that
    // client, outlet and kind and does not fill gaps: after 000001, 000002 and the given 000009
    // comes 000010. The expected text is the returned dokid and broj, joined by a bar.
    struct Case
    {
        const char *kid, *objekat, *vd, *broj, *expected;
    } cases[] = {
        {"001", "001", "100", nullptr, "001100000001|000001"},  // first calculation
        {"001", "001", "001", nullptr, "001001000001|000001"},  // first stock-taking
        {"001", "001", "100", nullptr, "001100000002|000002"},
        {"001", "001", "100", "000009", "001100000009|000009"}, // number read by the program
        {"001", "001", "100", nullptr, "001100000010|000010"},
        {"001", "002", "100", nullptr, "002100000001|000001"},  // another outlet
        {"002", "001", "100", nullptr, "001100000001|000001"},  // another client
    };
    // The rows go into one database in this order and the expected numbers count on the rows
    // before them, so moving a case changes the results.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // The word null must stay outside quotes, or the insert would hand over the text 'null'
        // instead of leaving the number open.
        const std::string broj = c.broj ? std::string("'") + c.broj + "'" : "null";
        EXPECT_EQ(db.query(std::string(kSession)
                           + "insert into dokument (kid,objekat,vd,broj,datum,tip,owner_id,stt) values ('" + c.kid
                           + "','" + c.objekat + "','" + c.vd + "'," + broj
                           + ",current_date,'U','000000',false) returning dokid, broj;"),
                  c.expected);
    }
    // No insert above names owner_stamp, so a count of 0 shows that the database filled it in.
    EXPECT_EQ(db.query("select count(*) from dokument where owner_stamp is null;"), "0");
    // The header list orders by number as text, which is the number order.
    EXPECT_EQ(db.query("select string_agg(broj, ',' order by broj) from dokument where kid='001' and objekat='001' and vd='100';"),
              "000001,000002,000009,000010");
    // A number already used is refused, never stored twice.
    EXPECT_FALSE(db.exec(std::string(kSession)
                         + "insert into dokument (kid,objekat,vd,broj,tip) values ('001','001','100','000009','U');"));
    EXPECT_EQ(db.query("select count(*) from dokument where broj='000009';"), "1");
}

TEST(Goods, ItemsAreNumberedAndLeaveWithTheirHeader)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    // The headers go first because the items name their keys: without a broj they become
    // 001100000001 and 001001000001. The amounts fit together per piece: 100 + 83.3333 = 183.3333,
    // 20% of that is 36.6667, and both make 220; the second item has 60 + 65 = 125, and 25 more
    // make 150.
    ASSERT_TRUE(db.exec(std::string(kSession)
                        + "insert into dokument (kid,objekat,vd,tip,owner_id,stt) values"
                          " ('001','001','100','U','000000',true), ('001','001','001','U','000000',false);"
                          "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,pdv,pcena,owner_id,fp)"
                          " values ('001','001100000001','100','U',current_date,'000005',24,1,20,100,83.3333,183.3333,36.6667,220,'000000',true);"
                          "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,pdv,pcena,owner_id,fp)"
                          " values ('001','001100000001','100','U',current_date,'000006',24,1,20,60,65,125,25,150,'000000',true);"
                          "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,osnovica,pdv,pcena,owner_id)"
                          " values ('001','001001000001','001','U',current_date,'000005',3,1,20,183.3333,36.6667,220,'000000');"));
    // Items numbered per document; izlaz 0 where it does not apply; fp left unwritten stays empty.
    EXPECT_EQ(db.query("select dokid, dokstav, sifra, ulaz, izlaz, coalesce(fp::text,'-') from rpromet order by dokid, dokstav;"),
              "001001000001|1|000005|3.000|0.000|-\n"
              "001100000001|1|000005|24.000|0.000|true\n"
              "001100000001|2|000006|24.000|0.000|true");

    // Deleting a header takes its items, and only its items.
    ASSERT_TRUE(db.exec(std::string(kSession) + "delete from dokument where dokid='001100000001';"));
    // The item that stays has article 000005, like one of the deleted ones, so the removal goes by
    // document and not by article.
    EXPECT_EQ(db.query("select string_agg(dokid, ',') from rpromet;"), "001001000001");
}

TEST(Goods, ItemsNeedTheirHeaderAndTakeItsDate)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    ASSERT_TRUE(db.exec(std::string(kSession)
                        + "insert into dokument (kid,objekat,vd,broj,datum,tip,owner_id,stt) values"
                          " ('001','001','100','000001','2024-05-10','U','000000',true);"
                          "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz) values"
                          " ('001','001100000001','100','U','2024-05-10','000005',3);"
                          "insert into rpromet (kid,dokid,vd,tip,datum,sifra,izlaz) values"
                          " ('001','001255000001','255','I','2024-05-10','000005',1);"));
    // No header of this client and key: refused, also a blank key and another client's.
    for (const char *row : {"('001','            ','100','U'", "('002','001100000001','100','U'",
                            "('001','001100000002','100',null"}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(db.exec(std::string(kSession) + "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz) values "
                             + row + ",'2024-05-10','000005',1);"));
    }
    // The rule also holds when an existing item is moved to a key without a header.
    EXPECT_FALSE(db.exec(std::string(kSession) + "update rpromet set dokid='001100000002' where tip='U';"));
    EXPECT_EQ(db.query("select count(*) from rpromet;"), "2");

    // A new header date reaches its items, not the sale rows; the same date changes nothing.
    ASSERT_TRUE(db.exec(std::string(kSession) + "update dokument set datum='2024-05-12', stt=false;"));
    EXPECT_EQ(db.query("select tip, datum from rpromet order by tip;"), "I|2024-05-10\nU|2024-05-12");
    ASSERT_TRUE(db.exec(std::string(kSession) + "update rpromet set datum='2024-05-11' where tip='U';"
                        "update dokument set stt=true;"));
    // The header still says 2024-05-12 here, so copying the date on every header update would
    // overwrite the 11th set by hand.
    EXPECT_EQ(db.query("select datum from rpromet where tip='U';"), "2024-05-11");
}

// An aggregate without group by returns one row even when nothing matches, so the insert does
// write a report row, and the NULL sums have to end up as 0.00 in the table.
TEST(Reports, EmptyPeriodStoresZeroSums)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    // The fiscal daily report sums its receipts in the insert; with none, the sums are NULL.
    ASSERT_TRUE(db.exec(std::string(kSession)
                        + "insert into fp_report(tip,korisnik,got,cek,kre,iznos)\r\n"
                          "select 'FD' as tip, '000000' as korisnik, sum(pl_got) as got, sum(pl_cek+pl_ost) as cek,"
                          " sum(pl_kre) as kre, sum(iznos) as iznos\r\n"
                          "from kasa_dok\r\n"
                          "where kid='001' and vd='255' and (datum>'01.01.1970 00:00:00' and datum<=now()) and stt_fp=true;"));
    // The insert does not name t0 and t9, and they still read 0.00. It gives no vreme either: the
    // stored one must lie within the last minute and equal itself cut to whole seconds.
    EXPECT_EQ(db.query("select tip, korisnik, got, cek, kre, iznos, t0, t9,"
                       " vreme between localtimestamp - interval '1 minute' and localtimestamp,"
                       " vreme = date_trunc('second', vreme) from fp_report;"),
              "FD|000000|0.00|0.00|0.00|0.00|0.00|0.00|t|t");

    // A waiter's interim cut keeps what it writes.
    ASSERT_TRUE(db.exec(std::string(kSession)
                        + "insert into fp_report(tip,korisnik,got,cek,kre,iznos,t0,t1,t2,t3,t4,t5,t6,t7,t8,t9)"
                          " values ('NP','01',100.5,0,20,120.5,0,0,0,120.5,0,0,0,0,0,0);"));
    // Amounts come back with two decimals, 100.5 as 100.50. The filter is needed because the FD
    // row is in the table too.
    EXPECT_EQ(db.query("select got, kre, iznos, t3 from fp_report where tip='NP' and korisnik='01';"),
              "100.50|20.00|120.50|120.50");
}

TEST(Reports, DailyReportRecordOfTheDevice)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());

    // The report row states its dokid outright, while the document row gives only outlet 001, kind
    // 250 and number 000001, from which the database makes 001250000001. The report's own number
    // 17 is independent of the document number.
    ASSERT_TRUE(db.exec(std::string(kSession)
                        + "insert into kasa_report (kid,dokid,datum,vreme,broj,iznos,gotovina,cek,kartica,"
                          "t0,t1,t2,t3,t4,t5,t6,t7,t8,t9,stamp)\r\n"
                          "values ('001','001250000001',null,'00:00:00',17,1000.00,800.00,0,200.00,"
                          "0,0,0,1000.00,0,0,0,0,0,0,now());"
                          "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,stt_pers)\r\n"
                          "values ('001','001','250','000001','001','D','01',true);"));
    // The join yields a row only if both keys agree. The explicit null date must stay null, not
    // turn into a default.
    EXPECT_EQ(db.query("select r.broj, d.broj, r.datum is null, r.vreme, r.t9, d.stt_pers from kasa_report r"
                       " join kasa_dok d on d.kid=r.kid and d.dokid=r.dokid;"),
              "17|000001|t|00:00:00|0.00|t");
}

} // namespace
