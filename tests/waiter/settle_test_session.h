#pragma once

// A waiter's session on a fresh copy of the demo database for the tests of settling,
// moves and reports: the program's role, search path and date style, the type table,
// the connection in oPg, till 001 of client 001 without a ticket printer, waiter 01
// (Marko Petrović) logged in, the computer's clock standing at 17.05.2024 14:30:05,
// and every message box recorded. Orders and receipts are written with plain SQL.

#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/dravlink.h"
#include "dravlink/tpgtable.h"
#include "fiscal/fake_fp_driver.h"
#include "fiscal/fp_state.h"
#include "platform/clock.h"
#include "app/appsys.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvora::test {

// A fiscal driver that records the receipts and reports it is asked for.
class RecordingFpDriver : public FakeFpDriver
{
public:
    struct Call
    {
        std::string operation; // "Racun" or "Izvestaj"
        std::string argument;  // the receipt key or the report letter
        TTypePtr payment;      // Racun's record
        dravlink::Date from, to;
        QWidget *owner = nullptr;
    };

    RecordingFpDriver() : FakeFpDriver(std::make_shared<FakeFpScript>()) {}

    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override
    {
        calls.push_back({"Racun", cDokId, oPay, {}, {}, oWin});
        if (onCall)
            onCall(calls.back());
        // As a device that printed it.
        if (prints && fiscal::fpBeginReceipt(cDokId, dravlink::Decimal(0)))
            fiscal::fpMarkPrinted(cDokId);
        return true;
    }
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom,
                             const dravlink::Date &dTo) override
    {
        calls.push_back({"Izvestaj", cType, nullptr, dFrom, dTo, oWin});
        if (onCall)
            onCall(calls.back());
        return true;
    }

    std::vector<Call> calls;
    std::function<void(const Call &)> onCall;
    bool prints = true;
};

// One item of an order: article code, tax rate code, quantity, price.
struct OrderItem
{
    std::string sifra;
    int tarifa;
    std::string kol;
    std::string cena;
};

class SettleSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>("kelvora_demo");
        ASSERT_TRUE(db->created());
        connectTill(db->conninfo("tovik"));
        if (HasFatalFailure())
            return;

        std::tm local{};
        local.tm_year = 2024 - 1900;
        local.tm_mon = 4;
        local.tm_mday = 17;
        local.tm_hour = 14;
        local.tm_min = 30;
        local.tm_sec = 5;
        local.tm_isdst = -1;
        clock.setWallTime(std::chrono::system_clock::from_time_t(std::mktime(&local)));
        scopedClock = std::make_unique<platform::ScopedClock>(clock);

        logIn("01", "Marko ", cp852("Petrović"));
    }

    // The program's connection to a till database as the waiter station makes it,
    // with the demo till's settings.
    void connectTill(const std::string &conninfo)
    {
        APPSYS();
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(conninfo));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije;"));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(pg->exec(LockWaitBound));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        ASSERT_TRUE(dravlink::PGSCHEMAADD(pg, "public"));
        setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        const TTypePtr pos = SysPos();
        pos->set("Kli_Sifra", "001");
        pos->set("Pos_Sifra", "001");
        pos->set("Obj_Sifra", "001");
        pos->set("Nfp_Driver", "NfNoPrinter");
        pos->set("Nfp_Type", "LPT");
        pos->set("Nfp_Port", 1);
        pos->set("Nfp_Speed", 9600);
    }

    void TearDown() override
    {
        scopedClock.reset();
        boxes.reset();
        setOPg(nullptr);
        if (pg)
            pg->disconnect();
        pg.reset();
        db.reset();
    }

    static void logIn(const std::string &sifra, const std::string &ime, const std::string &prezime)
    {
        const TTypePtr usr = SysUsr();
        usr->SetData();
        usr->set("Sifra", sifra);
        usr->set("Ime", ime);
        usr->set("Prezime", prezime);
    }

    // One query's unaligned output through psql, as the program's role.
    std::string query(const std::string &sql) const
    {
        return db->query("set role tovik;\nset search_path to public, root, funkcije;\n" + sql);
    }
    bool exec(const std::string &sql) const
    {
        return db->exec("set role tovik;\nset search_path to public, root, funkcije;\n" + sql);
    }

    // An open order as the order screen leaves it: its items under the key, then the
    // header with their total (client 001, till `objekat`). Gives the order's key.
    std::string addOrder(int reon, int sto, const std::string &kasir, const std::vector<OrderItem> &items,
                         const std::string &objekat = "001")
    {
        const std::string broj = std::to_string(++m_orders[objekat]);
        const std::string number = std::string(6 - broj.size(), '0') + broj;
        const std::string key = objekat + "258" + number;
        std::string sql;
        for (const OrderItem &i : items) {
            sql += "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob)"
                   " values ('001','" + key + "','001',current_date,'" + i.sifra + "'," + std::to_string(i.tarifa)
                   + ",20," + i.kol + "," + i.cena + ",round(" + i.kol + "*" + i.cena + ",2),true);\n";
        }
        sql += "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,stt_fp)"
               " select '001','" + objekat + "','258','" + number + "','001','S','" + kasir + "',"
               + std::to_string(reon) + "," + std::to_string(sto) + ",t,0,0,0,t,false"
               " from (select coalesce(sum(iznos),0) as t from kasa_stav where kid='001' and dokid='" + key
               + "') s;\n";
        EXPECT_TRUE(exec(sql));
        return key;
    }

    // A receipt made of the orders by porudzbina, as another station would make it.
    std::string addReceipt(int reon, int sto, const std::string &kasir, const std::vector<std::string> &keys,
                           const std::string &got, const std::string &cek, const std::string &kre,
                           const std::string &ost, bool fp, const std::string &objekat = "001")
    {
        std::string list = "{";
        for (const std::string &k : keys)
            list += (list.size() > 1 ? ",\"" : "\"") + k + "\"";
        list += "}";
        return query("select porudzbina('001','" + objekat + "'," + std::to_string(reon) + "," + std::to_string(sto)
                     + ",'" + kasir + "'," + got + "," + cek + "," + kre + "," + ost + ",'" + list + "',"
                     + (fp ? "true" : "false") + ");");
    }

    // The panel's list of the logged-in waiter's open orders of a table, highest
    // number first, every row unmarked.
    static dravlink::TPgTablePtr orderList(int reon, int sto)
    {
        TQueryPtr q = TQuery::New();
        q->Query = "select false as sel, dokid, broj, reon, sto, datum::time::char(8) as vreme, iznos\r\n"
                   "from kasa_dok\r\n"
                   "where kid=$KLIJENT and vd='258' and kasir=$KONOBAR and reon=$REON and sto=$STO and stt=false\r\n"
                   "order by broj desc;\r\n";
        q->set("KLIJENT", SysPos()->get("Kli_Sifra"));
        q->set("KONOBAR", SysUsr()->get("Sifra"));
        q->set("REON", reon);
        q->set("STO", sto);
        dravlink::TPgTablePtr list = dravlink::TPgTable::New(nullptr, dravlink::Value(q));
        list->Create();
        return list;
    }

    std::string table(int reon, int sto) const
    {
        return query("select porudzbina, konobar, iznos from stolovi where reon=" + std::to_string(reon)
                     + " and sifra=" + std::to_string(sto) + ";");
    }

    // The texts of the message boxes shown so far, one per line.
    std::string shownBoxes() const
    {
        std::string all;
        for (const auto &m : boxes->messages())
            all += m.title + ": " + m.text + "\n";
        return all;
    }

    std::unique_ptr<TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
    platform::FakeClock clock;
    std::unique_ptr<platform::ScopedClock> scopedClock;

private:
    std::map<std::string, int> m_orders;
};

} // namespace kelvora::test
