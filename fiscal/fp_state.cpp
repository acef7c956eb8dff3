#include "fiscal/fp_state.h"

#include "app/appsys.h"
#include "app/till_session.h"
#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "fiscal/placanje.h"

#include <functional>
#include <utility>
#include <vector>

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

// Whether the last statement met a lost session (its box shown already).
bool sessionWasLost()
{
    const dravlink::TDravlinkPtr db = dravlink::host::oPg();
    return db && db->lastStatementLost();
}

// Whether the session is open, opened again (without a box) when it was lost.
bool sessionOpen()
{
    const dravlink::TDravlinkPtr db = dravlink::host::oPg();
    return db && (!db->lost() || db->reconnect());
}

FpStanje stateOf(const std::string &letter);

FpStanje stateNow(const std::string &dokId)
{
    return stateOf(dravlink::PGGET(Value(receiptQuery(
                                       "select fp_stanje from kasa_dok where kid=$KLIJENT and dokid=$DOKID;\r\n",
                                       dokId)))
                       .toText());
}

// What a device gave (printed, nothing printed, what it holds) and could not be
// written because the session was lost: kept until a statement runs on a working
// session again, never thrown away. The device's answer is the only evidence of it.
struct DeviceResult
{
    std::string dokId;
    FpStanje state;
    std::function<TQueryPtr()> statement;
};
std::vector<DeviceResult> &unwrittenResults()
{
    static std::vector<DeviceResult> results;
    return results;
}

enum class Written { Yes, No, Lost };

// Runs it; a statement whose session was lost may have been done before the loss,
// so a receipt that already holds the state counts as written.
Written writeResult(const DeviceResult &result)
{
    if (changed(result.statement()))
        return Written::Yes;
    if (sessionWasLost())
        return Written::Lost;
    return stateNow(result.dokId) == result.state ? Written::Yes : Written::No;
}

// Writes the results left unwritten, in the order the device gave them; those that
// meet a lost session again wait for the next time.
void writeUnwritten()
{
    std::vector<DeviceResult> &results = unwrittenResults();
    if (results.empty() || !sessionOpen())
        return;
    for (auto it = results.begin(); it != results.end();) {
        if (writeResult(*it) == Written::Lost)
            return;
        it = results.erase(it);
    }
}

// A device's result: after a lost session it is written again on the session
// opened again (the lost-session box has been shown once); while the server is
// away it waits for the next statement of the fiscal state.
bool deviceResult(const std::string &dokId, FpStanje state, std::function<TQueryPtr()> statement)
{
    writeUnwritten();
    DeviceResult result{dokId, state, std::move(statement)};
    if (changed(result.statement()))
        return true;
    if (!sessionWasLost())
        return false;
    switch (sessionOpen() ? writeResult(result) : Written::Lost) {
    case Written::Yes: return true;
    case Written::No: return false;
    case Written::Lost: break;
    }
    unwrittenResults().push_back(std::move(result));
    return false;
}

FpStanje stateOf(const std::string &letter)
{
    if (letter.empty())
        return FpStanje::None;
    switch (letter[0]) {
    case 'C': return FpStanje::Pending;
    case 'U': return FpStanje::Sending;
    case 'O': return FpStanje::Opened;
    case 'S': return FpStanje::Printed;
    case 'G': return FpStanje::Failed;
    case 'N': return FpStanje::Incomplete;
    default: return FpStanje::None;
    }
}

std::string transition(const char *to, const char *from, const char *extra = "", const char *condition = "")
{
    // A receipt without a state (written by other means) counts as waiting.
    return std::string("update kasa_dok set fp_stanje='") + to + "'" + extra
           + "\r\nwhere kid=$KLIJENT and dokid=$DOKID and coalesce(fp_stanje, 'C') in (" + from + ")" + condition
           + "\r\nreturning dokid;\r\n";
}

} // namespace

FpStanje fpStanje(const std::string &dokId)
{
    writeUnwritten();
    return stateNow(dokId);
}

bool fpBeginReceipt(const std::string &dokId, const std::optional<Decimal> &turnover)
{
    writeUnwritten();
    // A till taken over by another process after a reconnect issues nothing.
    if (tillLost())
        return false;
    // One receipt in flight per till: the device holds one open receipt at most. A till
    // claims only its own receipts: only its station settles them against its device, and
    // only while no other live session has the till. The claim names its session.
    TQueryPtr query = receiptQuery("update kasa_dok set fp_stanje='U', fp_promet=$PROMET, fp_pocetak=clock_timestamp(),\r\n"
                                   "fp_placanje=null, fp_sesija=pg_backend_pid()\r\n"
                                   "where kid=$KLIJENT and dokid=$DOKID and objekat=$OBJEKAT\r\n"
                                   "and coalesce(funkcije.kasa_sesija(objekat), pg_backend_pid())=pg_backend_pid()\r\n"
                                   "and coalesce(fp_stanje, 'C') in ('C','G')\r\n"
                                   "and not exists (select 1 from kasa_dok o where o.kid=kasa_dok.kid\r\n"
                                   "and o.objekat=kasa_dok.objekat and o.fp_stanje in ('U','O') and o.dokid<>kasa_dok.dokid)\r\n"
                                   "returning dokid;\r\n",
                                   dokId);
    query->SetNoIVar("PROMET", turnover ? Value(*turnover) : Value());
    return changed(query);
}

bool fpSessionLost()
{
    return sessionWasLost();
}

bool fpMarkOpened(const std::string &dokId)
{
    return changed(receiptQuery(transition("O", "'U'"), dokId));
}

bool fpMarkPaying(const std::string &dokId)
{
    // The first time counts: a later payment changes nothing of what may stand on the device.
    return changed(receiptQuery("update kasa_dok set fp_placanje=coalesce(fp_placanje, clock_timestamp())\r\n"
                                "where kid=$KLIJENT and dokid=$DOKID and fp_stanje in ('U','O')\r\n"
                                "returning dokid;\r\n",
                                dokId));
}

bool fpMarkPrinted(const std::string &dokId)
{
    return deviceResult(dokId, FpStanje::Printed, [dokId] { return receiptQuery(transition("S", "'U','O'"), dokId); });
}

bool fpMarkConfirmedLate(const std::string &dokId)
{
    // Not one the administrator has settled already.
    return deviceResult(dokId, FpStanje::Printed, [dokId] {
        return receiptQuery(transition("S", "'U','O','N'", "", " and fp_resenje is null"), dokId);
    });
}

bool fpMarkRefusedLate(const std::string &dokId)
{
    return changed(receiptQuery(transition("G", "'U','O','N'", "", " and fp_resenje is null"), dokId));
}

bool fpMarkFailed(const std::string &dokId)
{
    return deviceResult(dokId, FpStanje::Failed, [dokId] { return receiptQuery(transition("G", "'C','U','O'"), dokId); });
}

bool fpMarkIncomplete(const std::string &dokId, const std::string &device, const std::string &message)
{
    return deviceResult(dokId, FpStanje::Incomplete, [dokId, device, message] {
        TQueryPtr query = receiptQuery(transition("N", "'U','O'", ", fp_uredjaj=$UREDJAJ, fp_poruka=$PORUKA"), dokId);
        query->SetNoIVar("UREDJAJ", device);
        query->SetNoIVar("PORUKA", message);
        return query;
    });
}

bool fpMarkRefused(const std::string &dokId, const std::string &message)
{
    // Nothing reached the device: no open receipt of it to vouch for.
    TQueryPtr query = receiptQuery(transition("N", "'C','G'",
                                              ", fp_uredjaj=$UREDJAJ, fp_poruka=$PORUKA, fp_potvrda=clock_timestamp()"),
                                   dokId);
    query->SetNoIVar("UREDJAJ", cp852("ništa"));
    query->SetNoIVar("PORUKA", message);
    return changed(query);
}

bool fpConfirmDeviceFree(const std::string &dokId)
{
    return changed(receiptQuery(transition("N", "'N'", ", fp_potvrda=clock_timestamp()"), dokId));
}

namespace {

// Not a receipt whose claim's session still lives and has the till: that one is its
// own to settle, never another session's to judge.
const char *const ClaimedByAnotherLiveSession =
    "and not (fp_stanje in ('U','O') and coalesce(fp_sesija, 0)<>pg_backend_pid()\r\n"
    "and coalesce(fp_sesija, 0)=coalesce(funkcije.kasa_sesija(objekat), -1))";

std::vector<FpUnconfirmed> unconfirmed(const std::vector<FpStanje> &states, const char *extra)
{
    writeUnwritten();
    std::vector<FpUnconfirmed> list;
    if (states.empty() || tillLost())
        return list;
    std::string in;
    for (const FpStanje state : states) {
        if (!in.empty())
            in += ',';
        in += std::string("'") + static_cast<char>(state) + "'";
    }
    TQueryPtr query = receiptQuery("select dokid, fp_stanje, iznos, pl_got, pl_cek+pl_ost as cek, pl_kre, fp_promet,\r\n"
                                   "fp_promet is not null as promet_known,\r\n"
                                   "fp_placanje is not null as paying\r\n"
                                   "from kasa_dok\r\n"
                                   "where kid=$KLIJENT and objekat=$OBJEKAT and vd='255' and fp_stanje in ("
                                       + in + ")" + extra
                                       + "\r\n" + ClaimedByAnotherLiveSession + "\r\norder by fp_pocetak nulls last, datum, dokid;\r\n",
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
        receipt.paying = res->Get(Value("paying")).toBool();
        list.push_back(std::move(receipt));
    }
    dravlink::PGCLOSE(res);
    return list;
}

} // namespace

std::vector<FpUnconfirmed> fpUnconfirmed(const std::vector<FpStanje> &states)
{
    return unconfirmed(states, "");
}

std::vector<FpUnconfirmed> fpInFlight()
{
    return unconfirmed({FpStanje::Sending, FpStanje::Opened}, "");
}

std::vector<FpUnconfirmed> fpUnconfirmedFree()
{
    return unconfirmed({FpStanje::Incomplete}, " and fp_potvrda is null and fp_resenje is null");
}

std::vector<FpUnconfirmed> fpLeftForChecking()
{
    return unconfirmed({FpStanje::Incomplete}, " and fp_resenje is null");
}

std::vector<FpForChecking> fpForChecking()
{
    std::vector<FpForChecking> list;
    TQueryPtr query = receiptQuery("select dokid, objekat, to_char(datum, 'DD.MM.YYYY HH24:MI') as kada, iznos, pl_got,\r\n"
                                   "pl_cek+pl_ost as cek, pl_kre, coalesce(fp_uredjaj, '') as uredjaj,\r\n"
                                   "coalesce(fp_poruka, '') as poruka\r\n"
                                   "from kasa_dok\r\n"
                                   "where kid=$KLIJENT and vd='255' and fp_stanje='N' and fp_resenje is null\r\n"
                                   "order by datum, dokid;\r\n",
                                   std::string());
    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    if (!res)
        return list;
    for (res->GoTop(); !res->Eof(); res->Skip()) {
        FpForChecking receipt;
        receipt.dokId = res->Get(Value("dokid")).toText();
        receipt.objekat = res->Get(Value("objekat")).toText();
        receipt.datum = res->Get(Value("kada")).toText();
        receipt.iznos = res->Get(Value("iznos")).toNumber();
        receipt.got = res->Get(Value("pl_got")).toNumber();
        receipt.cek = res->Get(Value("cek")).toNumber();
        receipt.kre = res->Get(Value("pl_kre")).toNumber();
        receipt.device = res->Get(Value("uredjaj")).toText();
        receipt.message = res->Get(Value("poruka")).toText();
        list.push_back(std::move(receipt));
    }
    dravlink::PGCLOSE(res);
    return list;
}

bool fpSettleChecked(const std::string &dokId, FpSettlement how, const std::string &who)
{
    TQueryPtr query = receiptQuery("update kasa_dok set fp_resenje=$RESENJE, fp_resio=$KO, fp_reseno=clock_timestamp()\r\n"
                                   "where kid=$KLIJENT and dokid=$DOKID and fp_stanje='N' and fp_resenje is null\r\n"
                                   "returning dokid;\r\n",
                                   dokId);
    query->SetNoIVar("RESENJE", std::string(1, static_cast<char>(how)));
    query->SetNoIVar("KO", who);
    return changed(query);
}

TTypePtr fpRecordedPayment(const FpUnconfirmed &receipt)
{
    TTypePtr pay = newPlacanje(receipt.iznos, receipt.got, receipt.cek, receipt.kre);
    pay->set("Upl", receipt.got + receipt.cek + receipt.kre);
    pay->set("Pov", receipt.got + receipt.cek + receipt.kre - receipt.iznos);
    return pay;
}

} // namespace kelvora::fiscal
