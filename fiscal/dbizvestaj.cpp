#include "fiscal/dbizvestaj.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "platform/prompt.h"
#include "app/appsys.h"
#include "core/text_utils.h"

#include <string>

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

using text::CrLf;

// The document kind of a daily-report record.
const char *const VdIzvestaj = "250";

// The highest number of this client's and till's daily-report records; no
// value when it could not be read (the library has shown why).
Value highestNumber(const Value &klijent, const Value &objekat)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("select max(broj) from kasa_dok") + CrLf
                   + "where kid=$KLIJENT and objekat=$OBJEKAT and vd='250';" + CrLf;
    query->set("KLIJENT", klijent);
    query->set("OBJEKAT", objekat);
    return dravlink::PGGET(Value(query));
}

Decimal asNumber(const Value &value)
{
    return value.isText() ? STRTONUM(value.toText()) : value.toNumber();
}

// "000042" of 42.
std::string sixDigits(const Decimal &number)
{
    std::string digits = number.trunc().toString();
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    return digits;
}

std::string headerStatement(const TTypePtr &pos, const std::string &broj)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,stt_pers)") + CrLf
                   + "values ($KLIJENT,$OBJEKAT,$VD,$BROJ,$MAGACIN,$TIP,$KASIR,$PERS);" + CrLf;
    query->set("KLIJENT", pos->get("Kli_Sifra"));
    query->set("OBJEKAT", pos->get("Pos_Sifra"));
    query->set("VD", VdIzvestaj);
    query->set("BROJ", broj);
    query->set("MAGACIN", pos->get("Obj_Sifra"));
    query->set("TIP", "D");
    query->set("KASIR", SysUsr()->get("Sifra"));
    query->set("PERS", pos->get("Master_Persist").toBool());
    return query->Result();
}

std::string reportStatement(const TTypePtr &pos, const std::string &dokId, const dravlink::NamedValues &aPairs)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("insert into kasa_report (kid,dokid,datum,vreme,broj,iznos,gotovina,cek,kartica,"
                               "t0,t1,t2,t3,t4,t5,t6,t7,t8,t9,stamp)")
                   + CrLf
                   + "values ($KID,$DOKID,$DATUM,$VREME,$BROJ,$IZNOS,$GOTOVINA,$CEK,$KARTICA,"
                     "$T0,$T1,$T2,$T3,$T4,$T5,$T6,$T7,$T8,$T9,now());"
                   + CrLf;
    for (const auto &[name, value] : aPairs)
        query->SetNoIVar(name, value);
    query->set("KID", pos->get("Kli_Sifra"));
    query->set("DOKID", dokId);
    return query->Result();
}

} // namespace

TTypePtr newIzvestajRecord()
{
    TTypePtr record = TType::New();
    record->set("Datum", dravlink::Date());
    record->set("Vreme", "00:00:00");
    record->set("Broj", 0);
    record->set("Iznos", 0);
    record->set("Gotovina", 0);
    record->set("Cek", 0);
    record->set("Kartica", 0);
    for (int group = 0; group <= 9; ++group)
        record->set("T" + std::to_string(group), 0);
    return record;
}

void DBIZVESTAJ(const dravlink::NamedValues &aPairs)
{
    TTypePtr pos = SysPos();
    const Value klijent = pos->get("Kli_Sifra");
    const Value objekat = pos->get("Pos_Sifra");

    // Number 1 stands only for "no record yet": a failed read must not hand out
    // a number that is already taken.
    const Value highest = highestNumber(klijent, objekat);
    if (highest.isNil()) {
        platform::prompt().message(nullptr, "Greska",
                              std::string(cp852("Broj dnevnog izveštaja nije pročitan !")) + CrLf
                                  + cp852("Dnevni izveštaj nije zapisan u bazu."));
        return;
    }
    const std::string broj = sixDigits(asNumber(highest) + 1);
    const std::string dokId = objekat.toText() + VdIzvestaj + broj;

    // One request is one transaction: the header first, so that a key another
    // record took meanwhile fails both rows, and never a report row without
    // its header.
    dravlink::PGEXEC(Value(headerStatement(pos, broj) + reportStatement(pos, dokId, aPairs)));
}

} // namespace kelvora::fiscal
