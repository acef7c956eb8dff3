#include "fiscal/fp_state.h"

#include "app/appsys.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "fiscal/placanje.h"

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

TQueryPtr receiptQuery(const std::string &text, const std::string &dokId)
{
    TQueryPtr query = TQuery::New();
    query->Query = text;
    query->SetNoIVar("KLIJENT", SysPos()->get("Kli_Sifra"));
    query->SetNoIVar("OBJEKAT", SysPos()->get("Pos_Sifra"));
    query->SetNoIVar("DOKID", dokId);
    return query;
}

// Runs an update that returns the key of the row it changed; true when it changed one.
bool changed(TQueryPtr query)
{
    return !dravlink::PGGET(Value(query)).toText().empty();
}

FpStanje stateOf(const std::string &letter)
{
    if (letter.empty())
        return FpStanje::None;
    switch (letter[0]) {
    case 'C': return FpStanje::Pending;
    case 'U': return FpStanje::Sending;
    case 'S': return FpStanje::Printed;
    case 'G': return FpStanje::Failed;
    case 'N': return FpStanje::Incomplete;
    default: return FpStanje::None;
    }
}

std::string transition(const char *to, const char *from, const char *extra = "")
{
    // A receipt without a state (written by other means) counts as waiting.
    return std::string("update kasa_dok set fp_stanje='") + to + "'" + extra
           + "\r\nwhere kid=$KLIJENT and dokid=$DOKID and coalesce(fp_stanje, 'C') in (" + from
           + ")\r\nreturning dokid;\r\n";
}

} // namespace

FpStanje fpStanje(const std::string &dokId)
{
    return stateOf(dravlink::PGGET(Value(receiptQuery(
                                       "select fp_stanje from kasa_dok where kid=$KLIJENT and dokid=$DOKID;\r\n",
                                       dokId)))
                       .toText());
}

bool fpBeginReceipt(const std::string &dokId, const std::optional<Decimal> &turnover)
{
    TQueryPtr query = receiptQuery(transition("U", "'C','G'", ", fp_promet=$PROMET"), dokId);
    query->SetNoIVar("PROMET", turnover ? Value(*turnover) : Value());
    return changed(query);
}

bool fpMarkPrinted(const std::string &dokId)
{
    return changed(receiptQuery(transition("S", "'U'"), dokId));
}

bool fpMarkFailed(const std::string &dokId)
{
    return changed(receiptQuery(transition("G", "'C','U'"), dokId));
}

bool fpMarkIncomplete(const std::string &dokId)
{
    return changed(receiptQuery(transition("N", "'U'"), dokId));
}

std::vector<FpUnconfirmed> fpUnconfirmed(const std::vector<FpStanje> &states)
{
    std::vector<FpUnconfirmed> list;
    if (states.empty())
        return list;
    std::string in;
    for (const FpStanje state : states) {
        if (!in.empty())
            in += ',';
        in += std::string("'") + static_cast<char>(state) + "'";
    }
    TQueryPtr query = receiptQuery("select dokid, fp_stanje, iznos, pl_got, pl_cek+pl_ost as cek, pl_kre, fp_promet,\r\n"
                                   "fp_promet is not null as promet_known\r\n"
                                   "from kasa_dok\r\n"
                                   "where kid=$KLIJENT and objekat=$OBJEKAT and vd='255' and fp_stanje in ("
                                       + in + ")\r\norder by datum, dokid;\r\n",
                                   std::string());
    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    if (!res)
        return list;
    for (res->GoTop(); !res->Eof(); res->Skip()) {
        FpUnconfirmed receipt;
        receipt.dokId = res->Get(Value("dokid")).toText();
        receipt.state = stateOf(res->Get(Value("fp_stanje")).toText());
        receipt.iznos = res->Get(Value("iznos")).toNumber();
        receipt.got = res->Get(Value("pl_got")).toNumber();
        receipt.cek = res->Get(Value("cek")).toNumber();
        receipt.kre = res->Get(Value("pl_kre")).toNumber();
        // An empty number reads as 0: whether it is there is asked apart.
        if (res->Get(Value("promet_known")).toBool())
            receipt.promet = res->Get(Value("fp_promet")).toNumber();
        list.push_back(std::move(receipt));
    }
    dravlink::PGCLOSE(res);
    return list;
}

TTypePtr fpRecordedPayment(const FpUnconfirmed &receipt)
{
    TTypePtr pay = newPlacanje(receipt.iznos, receipt.got, receipt.cek, receipt.kre);
    pay->set("Upl", receipt.got + receipt.cek + receipt.kre);
    pay->set("Pov", receipt.got + receipt.cek + receipt.kre - receipt.iznos);
    return pay;
}

} // namespace kelvora::fiscal
