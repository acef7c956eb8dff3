// Several stations on one database, all with the same till code, each a process with
// its own connection: they open orders on shared tables, take lines, close the orders
// and settle the tables at the same time. No key is taken twice, no order gets another
// order's lines, every receipt holds exactly its orders' lines, and the tables' counters
// agree with their open orders.

#include "waiter/order_lines.h"
#include "waiter/order_ticket.h"
#include "waiter/till_documents.h"

#include "order_test_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;
using dravlink::Value;

namespace {

constexpr int Stations = 4;
constexpr int Tables = 3;
constexpr auto RunFor = std::chrono::seconds(10);

// One station's work; the number of its failures (a key not taken, a line or a header
// not written). A settlement that another station got to first is refused by the
// database and is no failure.
int runStation(int station, const std::string &conninfo)
{
    dravlink::host::MessageRecorder boxes;
    dravlink::TDravlinkPtr pg = dravlink::TDravlink::New();
    if (!pg->connect(conninfo) || !pg->exec("set role tovik;")
        || !pg->exec("set search_path to public, root, funkcije;") || !pg->exec("set datestyle to sql, dmy;")
        || !dravlink::PGTYPES(pg) || !dravlink::PGSCHEMAADD(pg, "public"))
        return 100;
    setOPg(pg);
    const TTypePtr pos = SysPos();
    pos->set("Kli_Sifra", "001");
    pos->set("Pos_Sifra", "001");
    pos->set("Obj_Sifra", "001");
    SysUsr()->set("Sifra", "0" + std::to_string(station));

    std::mt19937 random(static_cast<unsigned>(station));
    int failures = 0;
    int orders = 0;
    const auto end = std::chrono::steady_clock::now() + RunFor;
    while (std::chrono::steady_clock::now() < end) {
        const int sto = 1 + static_cast<int>(random() % Tables);
        const NewOrderKey key = openOrderKey(1, sto);
        if (!key.ok()) {
            ++failures;
            continue;
        }
        {
            OrderLines lines(key.key);
            lines.Create();
            const int count = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < count; ++i) {
                const std::string typed = std::to_string(1 + random() % 3) + "*" + std::to_string(1 + random() % 12);
                if (lines.TakeSearchLine(typed, nullptr) != SearchLineResult::Appended)
                    ++failures;
            }
            if (!dravlink::PGEXEC(Value(orderHeaderQuery(key.key, 1, sto, lines.GetIznos()))))
                ++failures;
            lines.Destroy();
        }
        releaseOrder(key.key);
        if (++orders % 3 == 0) {
            // Settles every open order of the table, paid in cash.
            const std::string s = std::to_string(sto);
            pg->exec("select porudzbina('001','001',1," + s + ",'0" + std::to_string(station)
                     + "',(select coalesce(sum(iznos),0) from kasa_dok where vd='258' and not stt and reon=1 and sto="
                     + s + "),0,0,0,(select array_agg(dokid)::text from kasa_dok where vd='258' and not stt and reon=1"
                     " and sto=" + s + "),false);");
        }
    }
    setOPg(nullptr);
    pg->disconnect();
    return std::min(failures, 99);
}

} // namespace

using StationsTest = OrderSession;

TEST_F(StationsTest, FourStationsShareOneTillCode)
{
    std::vector<pid_t> children;
    for (int station = 1; station <= Stations; ++station) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(runStation(station, db->conninfo()));
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failures of a station";
    }

    const int closed = std::stoi(query("select count(*) from kasa_dok where vd='258';"));
    EXPECT_GT(closed, 4 * Stations) << "the stations hardly ran";
    EXPECT_EQ(query("select count(*) from kasa_dok where vd='258' and broj::int8 > (select broj from brojaci"
                    " where tabela='kasa_dok' and vd='258');"),
              "0");
    // Every order holds the lines its station took for it: its amount is theirs.
    EXPECT_EQ(query("select count(*) from kasa_dok d where vd='258' and iznos <>"
                    " (select coalesce(sum(s.iznos),0) from kasa_stav s where s.kid=d.kid and s.dokid=d.dokid);"),
              "0");
    // No line is left without its order.
    EXPECT_EQ(query("select count(*) from kasa_stav s where not exists"
                    " (select 1 from kasa_dok d where d.kid=s.kid and d.dokid=s.dokid);"),
              "0");
    // Every receipt holds exactly the lines of the orders linked to it.
    EXPECT_GT(std::stoi(query("select count(*) from kasa_dok where vd='255';")), 0);
    EXPECT_EQ(query("select count(*) from kasa_dok r where r.vd='255' and"
                    " (select string_agg(sifra||' '||kol||' '||cena, ',' order by sifra, kol, cena) from kasa_stav s"
                    "   where s.kid=r.kid and s.dokid=r.dokid)"
                    " is distinct from"
                    " (select string_agg(s.sifra||' '||s.kol||' '||s.cena, ',' order by s.sifra, s.kol, s.cena)"
                    "   from kasa_dok o join kasa_stav s on s.kid=o.kid and s.dokid=o.dokid"
                    "   where o.vd='258' and o.kid=r.kid and o.lnk_dokid=r.dokid);"),
              "0");
    // The tables count their open orders and amounts.
    EXPECT_EQ(query("select count(*) from stolovi t where t.reon=1 and (t.porudzbina, t.iznos) <>"
                    " (select count(*), coalesce(sum(d.iznos),0) from kasa_dok d"
                    "   where d.vd='258' and not d.stt and d.reon=t.reon and d.sto=t.sifra);"),
              "0");
    EXPECT_EQ(query("select count(*) from porudzbine_u_radu;"), "0");
}
