/*
 * Copies the identity of a point of sale, its firm and its outlet, from a master database into the
 * local table postavka. synchronizeFromMaster checks the input, picks the lookup for the master's
 * version, runs it over a second connection and feeds the row it finds into an update on the
 * default connection. The lookups name their columns alike, and these names must match the $ names
 * in masterSyncUpdateTemplate. masterSyncMessage turns the outcome into text for the user.
 */
#include "settings/master_sync.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "settings/connection_settings.h"
#include "core/text_utils.h"

namespace kelvora {

using dravlink::Value;

namespace {

constexpr int TuplesOk = 2; // the client library's PGRES_TUPLES_OK

// Each text gets a line end, the last one too; the line ends also keep the words of neighbouring
// texts apart in the SQL.
std::string lines(std::initializer_list<const char *> texts)
{
    std::string out;
    for (const char *line : texts) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace

std::string masterConnectionText(const std::string &host, const std::string &port, const std::string &db,
                                 const std::string &user, const std::string &password)
{
    std::string text = "host=" + conninfoValue(host);
    // With no port given the keyword is left out, and the client library chooses the port.
    if (!port.empty())
        text += " port=" + conninfoValue(port);
    text += " dbname=" + conninfoValue(db) + " user=" + conninfoValue(user) + " password=" + conninfoValue(password);
    // Bounds the wait for a server that does not answer.
    text += " connect_timeout=" + conninfoValue(std::to_string(MasterConnectTimeout));
    return text;
}

// Versions are compared as text, so "1.5" is not "1.500" and gives "", which the caller reports as
// an unknown version.
std::string masterLookupTemplate(const std::string &version)
{
    const std::string v = std::string(trimBlanks(version));
    // This master keeps the data in a postavka table of its own, read without a filter: the client
    // and point of sale play no part in this lookup.
    if (v == "0.000")
        return lines({"select kli_sifra, kli_pib, kli_naziv, kli_adresa, kli_mesto, kli_mb, kli_sd, kli_obveznik,",
                      "obj_sifra, obj_naziv, obj_adresa, obj_mesto, obj_maska",
                      "from postavka;"});
    // Partner codes here are "00" plus the client code, and the outlet is the first two characters
    // of the point of sale. Client 123 with point of sale 0501 looks for partner 00123 and outlet
    // 05, and substr gives 123 back as the client. The mask then depends on tip_a: G gives XXXXX,
    // F gives 123XX, L gives 12305, and another type gives NULL.
    if (v == "1.500")
        return lines({"select substr(k.sifra,3,3)::char(3) as kli_sifra, k.pib as kli_pib, k.naziv as kli_naziv, "
                      "k.adresa as kli_adresa, k.mesto as kli_mesto, k.mb as kli_mb, k.sd as kli_sd, case when "
                      "k.pdv_obv='D' then true else false end as kli_obveznik,",
                      "p.sifra as obj_sifra, p.naziv as obj_naziv, p.adresa as obj_adresa, p.mesto as obj_mesto, "
                      "case p.tip_a when 'G' then 'XXXXX' when 'F' then substr(p.partner,3,3)||'XX' when 'L' then "
                      "substr(p.partner,3,3)||p.sifra end::char(6) as obj_maska",
                      "from (select * from magacini where partner='00'||$KLIJENT and sifra=substr($POS,1,2)) p",
                      "left outer join partneri k on k.sifra=p.partner;"});
    // The entered point of sale must be active, but the outlet's data come from the row its
    // pripada names: entering 07 with pripada 01 returns 01 as obj_sifra. The outer joins keep the
    // row even when the firm is not found, which lets the caller tell a missing firm from an
    // inactive point of sale.
    if (v == "2.000")
        return lines({"select k.sifra as kli_sifra, k.pib as kli_pib, k.naziv as kli_naziv, k.adresa as kli_adresa, "
                      "k.mesto as kli_mesto, k.mb as kli_mb, k.sd as kli_sd, case when k.pdv_obv='D' then true else "
                      "false end as kli_obveznik,",
                      "m.sifra as obj_sifra, m.naziv as obj_naziv, m.adresa as obj_adresa, m.mesto as obj_mesto, "
                      "m.maska as obj_maska",
                      "from (select * from magacini where klijent=$KLIJENT and sifra=$POS and status=true) p",
                      "left outer join klijenti k on k.sifra=p.klijent",
                      "left outer join magacini m on m.klijent=p.klijent and m.sifra=p.pripada;"});
    return "";
}

// There is no where clause, so the update reaches every row of postavka. A column added here must
// be added to all three lookups too.
std::string masterSyncUpdateTemplate()
{
    return lines({"update postavka",
                  "set kli_sifra=$KLI_SIFRA, kli_pib=$KLI_PIB, kli_naziv=$KLI_NAZIV, kli_adresa=$KLI_ADRESA, "
                  "kli_mesto=$KLI_MESTO, kli_mb=$KLI_MB, kli_sd=$KLI_SD, kli_obveznik=$KLI_OBVEZNIK,",
                  "obj_sifra=$OBJ_SIFRA, obj_naziv=$OBJ_NAZIV, obj_adresa=$OBJ_ADRESA, obj_mesto=$OBJ_MESTO, "
                  "obj_maska=$OBJ_MASKA,",
                  "stamp=now();"});
}

MasterSyncResult synchronizeFromMaster(const MasterSyncInput &input)
{
    MasterSyncResult result;
    const std::string klijent = std::string(trimBlanks(input.klijent));
    const std::string pos = std::string(trimBlanks(input.pos));
    const std::string host = std::string(trimBlanks(input.host));
    const std::string db = std::string(trimBlanks(input.db));
    const std::string user = std::string(trimBlanks(input.user));
    const std::string password = std::string(trimBlanks(input.password));
    const std::string version = std::string(trimBlanks(input.version));
    // One blank field ends the run before a connection is tried, with the outcome the result
    // starts with.
    for (const std::string *field : {&klijent, &pos, &host, &db, &user, &password, &version}) {
        if (field->empty())
            return result;
    }
    // Settled before connecting, so that an unsupported version does not cost a wait for the
    // server.
    const std::string lookup = masterLookupTemplate(version);
    if (lookup.empty()) {
        result.outcome = MasterSyncOutcome::UnknownVersion;
        return result;
    }

    const dravlink::TDravlinkPtr master = dravlink::TDravlink::New();
    if (!master->connect(masterConnectionText(host, "5432", db, user, password))) {
        result.outcome = MasterSyncOutcome::NoServer;
        return result;
    }
    // The lookups name their tables without a schema, so the search path decides where they are
    // found.
    dravlink::PGEXEC(master, Value("set search_path to public, root, funkcije;"));
    dravlink::PGEXEC(master, Value("set datestyle to sql, dmy;"));
    dravlink::PGTYPES(master);

    const TQueryPtr query = TQuery::New();
    query->Query = lookup;
    // Fills $KLIJENT and $POS in the lookup text.
    query->SetNoIVar("Klijent", Value(klijent));
    query->SetNoIVar("Pos", Value(pos));
    const dravlink::TResultPtr found = dravlink::PGUSE(master, Value(query));
    // A failed statement is kept apart from an empty answer: tables or columns the master lacks
    // fail here, while an unknown or inactive point of sale gives no row.
    if (!found || found->resultStatus() != TuplesOk) {
        result.outcome = MasterSyncOutcome::LookupFailed;
    } else if (!found->exist()) {
        result.outcome = MasterSyncOutcome::NotActive;
    } else {
        found->GoTop();
        // Without the firm's row its columns are NULL; writing them would blank the
        // firm and the client code of a working till.
        const int kliSifra = found->columnNumber(Value("kli_sifra"));
        // columnNumber counts from 1 and getIsNULL from 0, hence the subtraction; a number below 1
        // means the result has no such column.
        if (kliSifra < 1 || found->getIsNULL(found->curTuple(), kliSifra - 1)) {
            result.outcome = MasterSyncOutcome::NoFirm;
        } else {
            const TQueryPtr update = TQuery::New();
            update->Query = masterSyncUpdateTemplate();
            // The row is both the source of the update and what the caller gets back. It is
            // cleared again when the update fails, so it comes back filled only with Done.
            result.row = found->GetData();
            update->SetData(result.row);
            if (dravlink::PGEXEC(Value(update))) {
                result.outcome = MasterSyncOutcome::Done;
            } else {
                result.outcome = MasterSyncOutcome::UpdateFailed;
                result.row.clear();
            }
        }
    }
    // Once connected, every outcome passes through here: the result is closed first, then the
    // connection it came from.
    dravlink::PGCLOSE(found);
    if (master->Connected())
        master->disconnect();
    return result;
}

std::string masterSyncMessage(MasterSyncOutcome outcome)
{
    // Done has no message. Texts with letters beyond ASCII go through cp852, the plain ones are
    // returned as they are. The switch has no default, so a compiler can warn when a new outcome
    // lacks its text.
    switch (outcome) {
    case MasterSyncOutcome::Done:
        return "";
    case MasterSyncOutcome::Incomplete:
        return "Nepotpuni podaci !";
    case MasterSyncOutcome::UnknownVersion:
        return cp852("Verzija matične baze nije podržana !");
    case MasterSyncOutcome::NoServer:
        return "Master server nije u funkciji !";
    case MasterSyncOutcome::LookupFailed:
        return cp852("Čitanje iz matične baze nije uspelo (proverite verziju) !");
    case MasterSyncOutcome::NotActive:
        return "Uneto mesto prodaje nije aktivno !";
    case MasterSyncOutcome::NoFirm:
        return cp852("Firma nije pronađena u matičnoj bazi !");
    case MasterSyncOutcome::UpdateFailed:
        return "Neuspesan prenos podataka !";
    }
    return "";
}

} // namespace kelvora
