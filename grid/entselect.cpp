/*
 * Supplies a selection field with the SQL for the kind of record it looks up, where a kind is a
 * one-letter code. A table pairs each letter with a search query, which finds rows by typed text,
 * and a return query, which fetches the one row for a chosen key. TEntSelect::SetData splits an
 * incoming text into kind and key, lets SetTip put that kind's queries and the current client into
 * Structure, and then hands the key to TSelSelect. The client comes from a function shared by all
 * fields, so setEntityClient has to run before a field changes kind for its queries to get a
 * client.
 */
#include "grid/entselect.h"

#include "core/text_utils.h"
#include "grid/dsbrowse.h"

#include <initializer_list>

namespace kelvora::grid {

using dravlink::Value;

namespace {

// Returns a reference to the one stored function, so setEntityClient writes the same object that
// entityClient reads. Being local to the function, it is built on first use and does not depend on
// the initialization order of other files.
std::function<Value()> &clientSource()
{
    static std::function<Value()> source;
    return source;
}

// Every line of a template ends with CR LF, the last one too.
std::string lines(std::initializer_list<const char *> parts)
{
    std::string sql;
    // Neighbouring literals with no comma between them reach this loop as one part, so a line
    // break falls only where the table has a comma. Dropping a comma would join two SQL lines with
    // no space between them.
    for (const char *part : parts) {
        sql += part;
        sql += "\r\n";
    }
    return sql;
}

// The typed text as a part of a pattern: only ever inside the literal.
#define CONTAINS_ACCENT_FREE(x) "to_ascii(funkcije.sr_mala(" x ")) like to_ascii(funkcije.sr_mala('%'||$BUFFER||'%'))"
// Both sides go through the same function, so column and typed text are compared in the same form.
// The argument must be a string literal, because the pieces are joined by the compiler.
#define CONTAINS(x) "funkcije.sr_mala(" x ") like funkcije.sr_mala('%'||$BUFFER||'%')"
// Compares the column as stored, so upper and lower case must match.
#define CONTAINS_CASE(x) x " like ('%'||$BUFFER||'%')"

// One row of the table: the kind's letter with its two queries.
struct Kind
{
    const char *tip;
    // Its id column carries the key that the return query is later given.
    std::string search;
    // Its sifra column is the key in that same prefixed form.
    std::string ret;
};

// Apart from N, which reads no table, the two queries of a kind share one key format: search
// yields 'ID:'||key as id, and return accepts only that form in $BUFFER. Search also accepts the
// bare key. Change the prefix or key expression in both together; V, for example, builds its key
// from grupa||sifra in both. T and L read the same table and are told apart by tip='0' and
// tip='1'. Kinds whose rows belong to a client filter on $KLIJENT in both queries.
const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> table = {
        {"N",
         lines({"select 'Bez analitike'::char(20) as naziv, ''::bpchar as id;"}),
         lines({"select ''::bpchar as sifra, 'Bez analitike'::char(20) as naziv;"})},
        {"B",
         lines({"select sifra, naziv, adresa, mesto, 'ID:'||sifra as id",
                "from banke",
                "where 'ID:'||sifra=$BUFFER or sifra=$BUFFER or " CONTAINS_ACCENT_FREE("naziv"),
                "order by sifra;"}),
         lines({"select 'ID:'||sifra as sifra, naziv, adresa, mesto",
                "from banke",
                "where 'ID:'||sifra=$BUFFER;"})},
        {"M",
         lines({"select sifra, naziv, adresa, mesto, 'ID:'||sifra as id",
                "from magacini",
                "where klijent=$KLIJENT and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or "
                CONTAINS_ACCENT_FREE("naziv") ")",
                "order by sifra;"}),
         lines({"select 'ID:'||sifra as sifra, naziv, adresa, mesto",
                "from magacini",
                "where klijent=$KLIJENT and 'ID:'||sifra=$BUFFER;"})},
        {"F",
         lines({"select sifra::bpchar as sifra, naziv, stopa, 'ID:'||sifra::bpchar as id",
                "from tarife",
                "where 'ID:'||sifra::bpchar=$BUFFER or sifra::bpchar=$BUFFER or " CONTAINS_ACCENT_FREE("naziv"),
                "order by sifra;"}),
         lines({"select 'ID:'||sifra::bpchar as sifra, naziv",
                "from tarife",
                "where 'ID:'||sifra::bpchar=$BUFFER;"})},
        {"P",
         lines({"select naziv, sifra, pib, adresa, mesto, 'ID:'||sifra as id",
                "from partneri",
                "where 'ID:'||sifra=$BUFFER or sifra=$BUFFER or pib=$BUFFER or mb=$BUFFER or "
                CONTAINS_ACCENT_FREE("naziv"),
                "order by oem2ansi(naziv) collate funkcije.srpski;"}),
         lines({"select 'ID:'||sifra as sifra, pib, naziv, adresa, mesto, rb, mb, sd, pdv_zona, pdv_obv, tip",
                "from partneri",
                "where 'ID:'||sifra=$BUFFER;"})},
        {"K",
         lines({"select (k.naziv||' ('||m.naziv||')')::char(50) as naziv, k.sifra, k.pib, k.objekat, k.tip, "
                "('ID:'||k.sifra)::char(15) as id",
                "from (select *",
                "from komitenti",
                "where klijent=$KLIJENT and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or pib=$BUFFER or "
                CONTAINS_ACCENT_FREE("naziv") ")) k",
                "left outer join adr_mesta m on m.drzava=k.drzava and m.sifra=k.mesto",
                "order by oem2ansi(k.naziv) collate funkcije.srpski;"}),
         lines({"select 'ID:'||sifra as sifra, pib, naziv",
                "from komitenti",
                "where klijent=$KLIJENT and 'ID:'||sifra=$BUFFER;"})},
        {"R",
         lines({"select (ime||' '||prezime)::char(40) as naziv, sifra, jmbg, pol, 'ID:'||sifra as id",
                "from radnici",
                "where klijent=$KLIJENT and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or jmbg=$BUFFER or "
                CONTAINS_ACCENT_FREE("ime||' '||prezime") ")",
                "order by oem2ansi(ime||' '||prezime) collate funkcije.srpski;"}),
         lines({"select 'ID:'||sifra as sifra, (ime||' '||prezime)::char(40) as naziv, jmbg, pol",
                "from radnici",
                "where klijent=$KLIJENT and 'ID:'||sifra=$BUFFER;"})},
        {"E",
         lines({"select naziv, sifra, 'ID:'||sifra as id",
                "from mp",
                "where klijent=$KLIJENT and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or "
                CONTAINS_ACCENT_FREE("naziv") ")",
                "order by sifra;"}),
         lines({"select 'ID:'||sifra as sifra, naziv",
                "from mp",
                "where klijent=$KLIJENT and 'ID:'||sifra=$BUFFER;"})},
        {"T",
         lines({"select (rn_banka||'-'||rn_racun||'-'||rn_kb)::char(20) as naziv, sifra, banka, csd, konto, "
                "'ID:'||sifra as id",
                "from tekuci",
                "where entitet='I' and id=$KLIJENT and tip='0' and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or "
                CONTAINS("(rn_banka||'-'||rn_racun||'-'||rn_kb)") ")",
                "order by rn_banka, rn_racun, rn_kb;"}),
         lines({"select 'ID:'||sifra as sifra, (rn_banka||'-'||rn_racun||'-'||rn_kb)::char(20) as naziv, "
                "banka, csd, konto",
                "from tekuci",
                "where entitet='I' and id=$KLIJENT and tip='0' and 'ID:'||sifra=$BUFFER;"})},
        {"L",
         lines({"select naziv, sifra, banka, csd, konto, 'ID:'||sifra as id",
                "from tekuci",
                "where entitet='I' and id=$KLIJENT and tip='1' and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or "
                CONTAINS("naziv") ")",
                "order by sifra;"}),
         lines({"select 'ID:'||sifra as sifra, naziv::char(20) as naziv, banka, csd, konto",
                "from tekuci",
                "where entitet='I' and id=$KLIJENT and tip='1' and 'ID:'||sifra=$BUFFER;"})},
        {"S",
         lines({"select naziv, sifra, invbroj, 'ID:'||sifra as id",
                "from sredstva",
                "where klijent=$KLIJENT and ('ID:'||sifra=$BUFFER or sifra=$BUFFER or invbroj=$BUFFER or "
                CONTAINS_ACCENT_FREE("naziv") ")",
                "order by oem2ansi(naziv) collate funkcije.srpski;"}),
         lines({"select 'ID:'||s.sifra as sifra, s.naziv, s.invbroj, s.tarifa, s.stopa as amrtprc, g.kto as konto, "
                "g.kto_amrt as ktoamrt, g.kto_ispr as ktoispr, t.stopa as porprc",
                "from (select * from sredstva where klijent=$KLIJENT and 'ID:'||sifra=$BUFFER) s",
                "left outer join sredstva_grupa g on g.sifra=s.grupa",
                "left outer join sredstva_stope t on t.sifra=s.portar;"})},
        {"V",
         lines({"select naziv, (grupa||sifra) as sifra, ('ID:'||grupa||sifra) as id",
                "from jprihod",
                "where ('ID:'||grupa||sifra)=$BUFFER",
                "or (grupa||sifra)=$BUFFER",
                "or " CONTAINS_ACCENT_FREE("naziv"),
                "or (grupa||sifra) in (select id from tekuci where entitet='V' and tip='0' and "
                CONTAINS_CASE("(rn_banka||'-'||rn_racun||'-'||rn_kb)") ")",
                "order by oem2ansi(naziv) collate funkcije.srpski;"}),
         lines({"select ('ID:'||grupa||sifra) as sifra, naziv",
                "from jprihod",
                "where ('ID:'||grupa||sifra)=$BUFFER;"})},
    };
    return table;
}

#undef CONTAINS_ACCENT_FREE
#undef CONTAINS
#undef CONTAINS_CASE

} // namespace

// Compares the whole text, case included, with each letter in turn. When nothing matches it
// returns false and leaves both output strings as they were.
bool entityTemplates(const std::string &tip, std::string &querySearch, std::string &queryReturn)
{
    for (const Kind &kind : kinds()) {
        if (tip == kind.tip) {
            querySearch = kind.search;
            queryReturn = kind.ret;
            return true;
        }
    }
    return false;
}

void setEntityClient(std::function<Value()> source)
{
    clientSource() = std::move(source);
}

// Asks the source anew on every call and keeps no copy; with no source set the result is an empty
// Value.
Value entityClient()
{
    return clientSource() ? clientSource()() : Value();
}

TEntSelect::TEntSelect(QWidget *parent, QPoint pos, QSize size) : TSelSelect(parent, pos, size)
{
    SetTip("N");
}

// Anything that is not text, or is blank, counts as N. Setting the kind already in force returns
// early, so Data, the queries and the client stay untouched.
void TEntSelect::SetTip(const Value &tip)
{
    const std::string letter = tip.isText() && !isBlankText(tip.toText()) ? tip.toText() : std::string(1, 'N');
    if (letter == m_tip)
        return;
    Data->SetData();
    m_tip = letter;
    Structure->SetData();
    std::string search;
    std::string ret;
    // A letter missing from the table still becomes the current kind, but no queries are set for
    // it.
    if (entityTemplates(m_tip, search, ret)) {
        Structure->SetNoIVar("QuerySearch", search);
        Structure->SetNoIVar("QueryReturn", ret);
    }
    // The client is read at this moment, so a later change of client reaches this field only at
    // its next change of kind.
    Structure->SetNoIVar("Klijent", entityClient());
}

// Accepts "P:ID:0012" (kind P, value "ID:0012"), "B:abc" (kind B, value "abc"), and "ID:0012" or
// "abc", which keep the current kind. Nil becomes an empty text, and values that are not text pass
// through unchanged.
void TEntSelect::SetData(const Value &given)
{
    Value value = given.isNil() ? Value("") : given;
    if (value.isText()) {
        const std::string text = value.toText();
        const bool kindAndKey = text.find(":ID:") != std::string::npos;
        // The colon in a bare "ID:0012" belongs to the key prefix; without this test the text
        // would be cut as kind "I".
        const bool keyOnly = !kindAndKey && text.find("ID:") != std::string::npos;
        if (kindAndKey || (!keyOnly && text.find(':') != std::string::npos)) {
            // The kind must be exactly one character, since both cuts are at fixed positions.
            // SetTip comes before the value is handed on because it resets Data when the kind
            // changes.
            SetTip(text.substr(0, 1));
            // The length test covers a text of a lone colon, where substr(2) would throw; "B:"
            // gives an empty value.
            value = Value(text.size() > 2 ? text.substr(2) : std::string());
        }
    }
    TSelSelect::SetData(value);
}

// Both settings are already true by default in TDsBrowse, so nothing is changed here.
void TEntSelect::setUpInfoGrid(TDsBrowse &)
{
    // The grid's own SizeCols and Footter: this window shows the footer row.
}

} // namespace kelvora::grid
