#include "fiscal/fp_artsync.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "dravlink/statements.h"
#include "fiscal/fp_state.h"
#include "fiscal/screen_hook.h"
#include "core/text_utils.h"

#include <initializer_list>

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

using text::CrLf;

// The mirror is this till's device's (kasa; the database keeps each session to its own
// till's rows as well). Every article name is added once, whatever number of the
// receipt's articles bear it ("not exists" also keeps working once the mirror holds a row without a name,
// where "not in" would add nothing ever again).
const std::initializer_list<const char *> NewArticles = {
    "insert into fp_artikli (naziv,sifra,jm,tarifa)",
    "select distinct on (a.naziv) a.naziv, a.sifra, a.jm, t.fp_tarifa",
    "from (select *",
    "from artikli",
    "where sifra in (select sifra from kasa_stav where kid=$KLIJENT and dokid=$DOKID)",
    "and not exists (select 1 from fp_artikli f where f.naziv=artikli.naziv and f.kasa=funkcije.fp_kasa()) ) a",
    "left outer join tarife t on t.sifra=a.tarifa",
    "order by a.naziv, a.sifra;",
};

// The mirror rows of the receipt's article names, each once, joined to the receipt's
// lines of the name; the last lines pick the rows of one step and the line whose
// price is ncena.
const std::initializer_list<const char *> MirrorRows = {
    "select distinct on (f.oid) f.oid, f.naziv, f.sifra, f.plu, f.tarifa, f.jm, f.cena, s.cena as ncena",
    "from fp_artikli f",
    "join (select a.naziv, k.sifra, k.cena, k.dokstav",
    "from kasa_stav k",
    "join artikli a on a.sifra=k.sifra",
    "where k.kid=$KLIJENT and k.dokid=$DOKID) s on s.naziv=f.naziv",
};
// A new row takes the price of its own code's first line, else that of the name's
// first line: a row is never programmed without a price.
const std::initializer_list<const char *> WithoutPlu = {
    "where f.plu is null and f.kasa=funkcije.fp_kasa()",
    "order by f.oid, s.sifra=f.sifra desc, s.dokstav;",
};
// A numbered row is repriced only from its own code's lines.
const std::initializer_list<const char *> PriceChanged = {
    "where f.plu is not null and s.sifra=f.sifra and f.cena<>s.cena and f.kasa=funkcije.fp_kasa()",
    "order by f.oid, s.dokstav;",
};

// Each sale line under one mirror row of its article's name, the numbered one first.
const std::initializer_list<const char *> SaleLines = {
    "select distinct on (s.dokstav) f.plu, f.naziv, f.tarifa, f.jm, s.kol, f.cena, s.sifra, a.naziv as anaziv,",
    "f.tarifa is not null as grupa, s.cena as scena, a.orgsifra",
    "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) s",
    "left outer join artikli a    on a.sifra=s.sifra",
    "left outer join fp_artikli f on f.naziv=a.naziv and f.kasa=funkcije.fp_kasa()",
    "order by s.dokstav, f.plu nulls last, f.oid;",
};

TQueryPtr buildQuery(std::initializer_list<std::initializer_list<const char *>> parts, const std::string &dokId)
{
    TQueryPtr query = TQuery::New();
    for (const auto &lines : parts)
        for (const char *line : lines)
            query->Query += std::string(line) + CrLf;
    query->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    query->set("DOKID", dokId);
    return query;
}

std::string trimmed(const std::string &text)
{
    return std::string(trimBlanks(text));
}

struct MirrorRow
{
    int64_t oid = 0;
    std::string naziv;
    std::string jm;
    int64_t plu = 0;
    int64_t tarifa = 0;
    Decimal ncena;
};

// The rows of one step, read at once: the device is talked to after the result is gone.
bool readRows(FpArtSyncStatement statement, const std::string &dokId, std::vector<MirrorRow> &rows)
{
    dravlink::TResultPtr res = dravlink::PGUSE(Value(fpArtSyncQuery(statement, dokId)));
    if (!res)
        return false;
    const bool ok = res->resultStatus() == 2;
    for (res->GoTop(); ok && !res->Eof(); res->Skip()) {
        MirrorRow row;
        row.oid = res->Get(Value("oid")).toInt();
        row.naziv = res->Get(Value("naziv")).toText();
        row.jm = res->Get(Value("jm")).toText();
        row.plu = res->Get(Value("plu")).toInt();
        row.tarifa = res->Get(Value("tarifa")).toInt();
        row.ncena = res->Get(Value("ncena")).toNumber();
        rows.push_back(std::move(row));
    }
    dravlink::PGCLOSE(res);
    return ok;
}

bool writeRow(const char *assignments, const MirrorRow &row, int64_t plu)
{
    TQueryPtr update = TQuery::New();
    update->Query = std::string("update fp_artikli set ") + assignments + " where oid=$OID;";
    update->set("OID", Value(row.oid));
    update->set("PLU", Value(plu));
    update->set("CENA", Value(row.ncena));
    return dravlink::PGEXEC(Value(update));
}

void setRange(SaleProgress &window, SaleProgress::Bar bar, size_t rows)
{
    if (rows == 0)
        return;
    window.setRange(bar, static_cast<int>(rows));
}

std::string refused(const MirrorRow &row)
{
    return cp852("Fiskalni uređaj nije prihvatio artikal ") + trimmed(row.naziv) + ".";
}

std::string notKept(const MirrorRow &row)
{
    return "Artikal " + trimmed(row.naziv) + " nije zapisan u tabelu FP artikala.";
}

} // namespace

const char *const FpArtSyncNextPlu =
    "select max(plu) from fp_artikli where plu is not null and kasa=funkcije.fp_kasa();";

TQueryPtr fpArtSyncQuery(FpArtSyncStatement statement, const std::string &dokId)
{
    switch (statement) {
    case FpArtSyncStatement::NewArticles: return buildQuery({NewArticles}, dokId);
    case FpArtSyncStatement::WithoutPlu: return buildQuery({MirrorRows, WithoutPlu}, dokId);
    case FpArtSyncStatement::PriceChanged: return buildQuery({MirrorRows, PriceChanged}, dokId);
    case FpArtSyncStatement::SaleLines: return buildQuery({SaleLines}, dokId);
    }
    return nullptr;
}

std::string FpArtSync(SaleProgress &window, const std::string &dokId, const FpArticleCommands &device,
                      const std::function<std::string()> &beforeProgramming)
{
    // A refusal has been shown by the library; the lines' check names what is missing.
    // A lost session is no missing article: its box has said it, and the receipt stops.
    if (!dravlink::PGEXEC(Value(fpArtSyncQuery(FpArtSyncStatement::NewArticles, dokId))) && fpSessionLost())
        return cp852("Veza sa bazom podataka je prekinuta.");
    if (beforeProgramming) {
        const std::string problem = beforeProgramming();
        if (!problem.empty())
            return problem;
    }

    std::vector<MirrorRow> rows;
    if (!readRows(FpArtSyncStatement::WithoutPlu, dokId, rows))
        return cp852("Tabela FP artikala se ne može pročitati.");
    if (!rows.empty()) {
        // Without the highest number in use any number could be one already taken.
        const Value highest = dravlink::PGGET(Value(FpArtSyncNextPlu));
        if (highest.isNil())
            return cp852("Tabela FP artikala se ne može pročitati.");
        int64_t plu = highest.toInt() + 1;
        setRange(window, SaleProgress::Articles, rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            window.step(SaleProgress::Articles, static_cast<int>(i + 1));
            const MirrorRow &row = rows[i];
            if (!device.add(plu, row.naziv, row.jm, row.tarifa, row.ncena))
                return refused(row);
            if (!writeRow(device.marksProgrammed ? "plu=$PLU, cena=$CENA, stt=true" : "plu=$PLU, cena=$CENA", row,
                          plu))
                return notKept(row);
            ++plu;
        }
    }

    rows.clear();
    if (!readRows(FpArtSyncStatement::PriceChanged, dokId, rows))
        return cp852("Tabela FP artikala se ne može pročitati.");
    setRange(window, SaleProgress::Prices, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        window.step(SaleProgress::Prices, static_cast<int>(i + 1));
        if (!device.price(rows[i].plu, rows[i].ncena))
            return refused(rows[i]);
        if (!writeRow("cena=$CENA", rows[i], rows[i].plu))
            return notKept(rows[i]);
    }
    return std::string();
}

bool fpSaleLines(const std::string &dokId, std::vector<FpSaleLine> &lines)
{
    lines.clear();
    dravlink::TResultPtr res = dravlink::PGUSE(Value(fpArtSyncQuery(FpArtSyncStatement::SaleLines, dokId)));
    if (!res)
        return false;
    const bool ok = res->resultStatus() == 2;
    for (res->GoTop(); ok && !res->Eof(); res->Skip()) {
        FpSaleLine line;
        line.plu = res->Get(Value("plu")).toInt();
        // An empty number reads as 0, a group the device has: whether there is one is asked apart.
        line.tarifa = res->Get(Value("grupa")).toBool() ? static_cast<int>(res->Get(Value("tarifa")).toInt()) : -1;
        line.kol = res->Get(Value("kol")).toNumber();
        // A line of no quantity (the order screen makes them) is left off the receipt.
        if (line.kol.isZero())
            continue;
        line.cena = res->Get(Value("scena")).toNumber();
        line.orgsifra = res->Get(Value("orgsifra")).toText();
        line.jm = res->Get(Value("jm")).toText();
        line.naziv = trimmed(res->Get(Value("anaziv")).toText());
        line.known = !line.naziv.empty();
        if (!line.known)
            line.naziv = trimmed(res->Get(Value("sifra")).toText());
        lines.push_back(std::move(line));
    }
    dravlink::PGCLOSE(res);
    return ok;
}

std::string fpSaleLineProblem(const std::vector<FpSaleLine> &lines, int taxGroups, bool needPlu)
{
    for (const FpSaleLine &line : lines) {
        if (!line.known)
            return cp852("Artikal šifre ") + line.naziv + " ne postoji u katalogu.";
        if (line.tarifa < 0 || line.tarifa >= taxGroups)
            return "Artikal " + line.naziv + cp852(" nema poresku grupu fiskalnog uređaja.");
        if (needPlu && line.plu <= 0)
            return "Artikal " + line.naziv + cp852(" nije upisan u fiskalni uređaj.");
    }
    return std::string();
}

} // namespace kelvora::fiscal
