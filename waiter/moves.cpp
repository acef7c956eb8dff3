/*
 * Offers the tables a waiter may move orders to, moves chosen orders between two tables, and books
 * orders with nothing paid on them. A table from moveTargets can serve as the target of
 * moveOrders, which moves the orders and corrects both tables' counters in a single statement.
 * Both compare the waiter with stolovi.konobar by the start of his code, through tableHolder.
 * putOnHouse changes no table itself: it fills a PorudzbinaArgs and leaves the booking to
 * callPorudzbina.
 */
#include "waiter/moves.h"

#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "app/appsys.h"
#include "core/text_utils.h"

using dravlink::Decimal;
using dravlink::Value;

namespace kelvora {

namespace {

// Tables are held under the first two characters of the waiter's code.
std::string tableHolder(const std::string &konobar)
{
    // "0417" gives "04". A shorter code comes back whole, and an empty one gives "", with which
    // moveTargets finds just the free tables.
    return konobar.substr(0, 2);
}

} // namespace

std::string MoveTarget::caption() const
{
    // The amount is the one read when the list was built; it is not queried again here.
    return "Reon " + NTRIM(table.reon) + " Sto " + NTRIM(table.sto) + " Iznos " + NTRIM(iznos);
}

std::vector<MoveTarget> moveTargets(const TableRef &from, const std::string &konobar)
{
    TQueryPtr query = TQuery::New();
    // The first condition drops exactly one table. Coming from area 1 table 4, both area 2 table 4
    // and area 1 table 5 stay in the list.
    query->Query = "select reon, sifra, iznos\r\n"
                   "from stolovi\r\n"
                   "where (reon<>$REON or (reon=$REON and sifra<>$STO)) and (konobar='' or konobar=$KONOBAR)\r\n"
                   "order by reon, sifra;\r\n";
    query->SetNoIVar("REON", from.reon);
    query->SetNoIVar("STO", from.sto);
    query->SetNoIVar("KONOBAR", tableHolder(konobar));

    std::vector<MoveTarget> targets;
    // A failed query gives the same empty list as having no table to offer.
    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    if (!res)
        return targets;
    for (res->GoTop(); !res->Eof(); res->Skip()) {
        MoveTarget target;
        target.table.reon = static_cast<int>(res->Get(Value("reon")).toInt());
        target.table.sto = static_cast<int>(res->Get(Value("sifra")).toInt());
        target.iznos = res->Get(Value("iznos")).toNumber();
        targets.push_back(target);
    }
    dravlink::PGCLOSE(res);
    return targets;
}

MoveResult moveOrders(const TableRef &from, const TableRef &to, const std::vector<std::string> &keys,
                      const std::string &konobar)
{
    MoveResult result;
    // Source and target must differ: src and dst would otherwise update the same stolovi row twice
    // in one statement, and PostgreSQL applies just one of such updates.
    if (keys.empty() || from == to)
        return result;

    dravlink::Array keyList;
    for (const std::string &key : keys)
        keyList.emplace_back(key);

    // One statement: the orders and both counters change together, and the counters
    // change by the orders the update really found open on the source table.
    TQueryPtr query = TQuery::New();
    // The counters work from total, not from the number of keys. With 3 orders worth 900.00 on the
    // source and 2 of them worth 500.00 moved, the source keeps 1 and 400.00 and its waiter; had
    // all 3 moved, its konobar would become ''. When nothing moved, porudzbina>0 fails and both
    // tables stay untouched. PostgreSQL runs src and dst to completion although the final select
    // does not read them.
    query->Query =
        "with moved as (\r\n"
        "update kasa_dok set reon=$NEWREON, sto=$NEWSTO\r\n"
        "where kid=$KLIJENT and dokid=any($KEYS::bpchar[]) and vd='258' and stt=false and reon=$OLDREON and sto=$OLDSTO\r\n"
        "and exists (select 1 from stolovi where reon=$NEWREON and sifra=$NEWSTO)\r\n"
        "returning iznos),\r\n"
        "total as (select count(*)::int4 as porudzbina, coalesce(sum(iznos),0)::numeric(15,2) as iznos from moved),\r\n"
        "src as (\r\n"
        "update stolovi s set porudzbina=s.porudzbina-t.porudzbina, iznos=s.iznos-t.iznos, "
        "konobar=case when (s.porudzbina-t.porudzbina)=0 then '' else s.konobar end\r\n"
        "from total t where s.reon=$OLDREON and s.sifra=$OLDSTO and t.porudzbina>0),\r\n"
        "dst as (\r\n"
        "update stolovi s set porudzbina=s.porudzbina+t.porudzbina, iznos=s.iznos+t.iznos, "
        "konobar=case when s.konobar='' then $KONOBAR else s.konobar end\r\n"
        "from total t where s.reon=$NEWREON and s.sifra=$NEWSTO and t.porudzbina>0)\r\n"
        "select porudzbina, iznos from total;\r\n";
    // The keys as one array literal, so no key is ever read as part of the statement.
    query->SetNoIVar("KEYS", Value::array(std::move(keyList)));
    // The old table filters the orders as well as naming the row to reduce, so an order that has
    // left it since the keys were collected is neither moved nor counted.
    query->SetNoIVar("OLDREON", from.reon);
    query->SetNoIVar("OLDSTO", from.sto);
    query->SetNoIVar("NEWREON", to.reon);
    query->SetNoIVar("NEWSTO", to.sto);
    query->SetNoIVar("KONOBAR", tableHolder(konobar));
    query->SetNoIVar("KLIJENT", SysPos()->get("Kli_Sifra"));

    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    if (!res)
        return result;
    // total is an aggregate without grouping and yields one row even when no order matched: ok is
    // then true with count 0 and amount 0.
    if (res->exist()) {
        res->GoTop();
        result.ok = true;
        result.count = static_cast<int>(res->Get(Value("porudzbina")).toInt());
        result.amount = res->Get(Value("iznos")).toNumber();
    }
    dravlink::PGCLOSE(res);
    return result;
}

std::string putOnHouse(const TableRef &table, const OrderPick &orders)
{
    if (orders.empty())
        return {};
    PorudzbinaArgs args;
    args.klijent = SysPos()->get("Kli_Sifra").toText();
    args.objekat = SysPos()->get("Pos_Sifra").toText();
    args.table = table;
    // The whole code goes here, trimmed, not the two characters that mark a table's holder.
    args.konobar = std::string(trimBlanks(SysUsr()->get("Sifra").toText()));
    args.got = 0;
    args.cek = 0;
    args.kre = 0;
    // With the other three at 0, the parts still add up to the orders' total: 1250.50 gives 0 + 0
    // + 0 + 1250.50.
    args.ost = orders.amount;
    args.keys = orders.keys;
    args.fp = false;
    return callPorudzbina(args);
}

} // namespace kelvora
