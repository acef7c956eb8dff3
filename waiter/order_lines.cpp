/*
 * Keeps the rows of one order in kasa_stav and a running total in step with them, through a single
 * data set. The constructor prepares the query and the data set; Create must run before the lines
 * are used, and sums what is stored. Later changes act on the current row and correct the total by
 * that row's amount instead of summing again. After construction m_iznos is assigned in SetIznos
 * alone, so IznosChanged hears of each change. TakeSearchLine leads from typed text through the
 * article lookup to Append.
 */
#include "waiter/order_lines.h"

#include "app/appsys.h"
#include "core/text_utils.h"

#include <vector>

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

} // namespace

Decimal lineAmount(const Decimal &quantity, const Decimal &price)
{
    // Rounding the factors first matters: 0.3334 at 150.00 gives 0.333 x 150.00 = 49.95, the
    // product of the stored values, where the unrounded quantity would give 50.01.
    return (quantity.round(3) * price.round(2)).round(2);
}

// Members are initialised in the order of their declaration, and each step needs the one before:
// the query takes m_dokId, since dokId has been moved from, and the data set takes m_qry.
OrderLines::OrderLines(std::string dokId)
    : m_dokId(std::move(dokId))
    , m_qry(itemQuery(SysPos()->get("Kli_Sifra"), m_dokId))
    , m_ds(dravlink::TPgTable::New(nullptr, Value(m_qry), "kasa_stav"))
    , m_iznos(Decimal(0).round(2))
{
}

OrderLines::~OrderLines()
{
    // m_ds is not reset by Destroy, so after an explicit Destroy this calls the data set's Destroy
    // a second time.
    Destroy();
}

TQueryPtr OrderLines::itemQuery(const Value &klijent, const std::string &dokId)
{
    TQueryPtr query = TQuery::New();
    // The table's oid column is among its columns: "select *" brings it.
    query->Query = std::string("select s.dokstav as rbr, a.orgsifra as sifra, a.naziv::char(15) as naziv,"
                               " a.naziv as pnaziv, a.jm, s.kol, s.cena, s.iznos, s.oid")
                   + text::CrLf + "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID #OID) s" + text::CrLf
                   + "left outer join artikli a on a.sifra=s.sifra" + text::CrLf + "order by dokstav;" + text::CrLf;
    query->set("Klijent", klijent);
    query->set("DokId", dokId);
    return query;
}

void OrderLines::Create()
{
    m_ds->Create();
    // Starting from 0 keeps a repeated Create from doubling the total. Rows of 120.00 and 80.50
    // take it through 0, 120.00 and 200.50, with a call of IznosChanged at each step.
    SetIznos(0);
    const int column = m_ds->ColPos("iznos");
    for (int row = 1; row <= m_ds->RowCount(); ++row)
        SetIznos(m_iznos + m_ds->cell(row, column).toNumber());
    m_ds->GoTop();
}

void OrderLines::Destroy()
{
    if (m_ds)
        m_ds->Destroy();
}

Decimal OrderLines::SetIznos(const Decimal &iznos)
{
    m_iznos = iznos.round(2);
    if (IznosChanged)
        IznosChanged(m_iznos);
    return m_iznos;
}

Decimal OrderLines::currentAmount() const
{
    return m_ds->Get(Value("iznos")).toNumber();
}

bool OrderLines::Append(const Article &article, const Decimal &quantity)
{
    if (!isLineQuantity(quantity))
        return false;
    const TTypePtr pos = SysPos();
    // Rounded once here, so that the values written and those multiplied for iznos are the same.
    const Decimal kol = quantity.round(3);
    const Decimal cena = article.cena.round(2);
    // names and values pair up by position; a new column needs its entry at the same place in
    // both.
    const std::vector<std::string> names = {"kid",  "dokid", "magacin", "datum", "sifra",  "tarifa",
                                            "stopa", "kol",  "cena",    "iznos", "stt_rob"};
    const std::vector<Value> values = {pos->get("Kli_Sifra"), m_dokId,      pos->get("Obj_Sifra"),
                                       computerTime().date,   article.id,   article.tarifa,
                                       article.stopa,         kol,          cena,
                                       lineAmount(kol, cena), true};
    if (!m_ds->Append(names, values))
        return false;
    // The appended row is now the current one, and its amount is read back from the data set
    // rather than calculated again.
    SetIznos(m_iznos + currentAmount());
    return true;
}

SearchLineResult OrderLines::TakeSearchLine(std::string_view line, const ArticleChooser &choose)
{
    const SearchText search = parseSearchText(line);
    const ArticleLookup lookup = lookupArticle(search, choose);
    switch (lookup.outcome) {
    case LookupOutcome::NoSearch:
        return SearchLineResult::NoSearch;
    case LookupOutcome::NotFound:
        return SearchLineResult::NotFound;
    case LookupOutcome::Failed:
        return SearchLineResult::Failed;
    case LookupOutcome::Cancelled:
        return SearchLineResult::Cancelled;
    case LookupOutcome::Taken:
        break;
    }
    return Append(lookup.article, search.quantity) ? SearchLineResult::Appended : SearchLineResult::Refused;
}

bool OrderLines::changeQuantity(const Decimal &delta)
{
    // Fractions survive the step: 2.500 plus 1 is 3.500. The new quantity is checked before the
    // total or the row is touched.
    const Decimal kol = (m_ds->Get(Value("kol")).toNumber() + delta).round(3);
    if (!isLineQuantity(kol))
        return false;
    const Decimal cena = m_ds->Get(Value("cena")).toNumber();
    // Taken off and added back from the row as it reads after the write: a refused
    // write leaves the row, and so the total, as it was.
    SetIznos(m_iznos - currentAmount());
    // iznos is written together with kol so the product still holds. At 45.00, going from 2 to 3
    // turns 90.00 into 135.00, and an order total of 300.00 goes to 210.00 and then 345.00.
    const bool written = m_ds->Update({"kol", "iznos"}, {kol, lineAmount(kol, cena)});
    SetIznos(m_iznos + currentAmount());
    return written;
}

bool OrderLines::IncrPlus()
{
    if (m_ds->Empty())
        return false;
    return changeQuantity(Decimal(1));
}

bool OrderLines::IncrMinus()
{
    // 1.500 passes this test and asks for 0.500, while 1.000 stops here: taking a line off
    // altogether is left to Storno.
    if (m_ds->Empty() || m_ds->Get(Value("kol")).toNumber() <= Decimal(1))
        return false;
    return changeQuantity(Decimal(-1));
}

bool OrderLines::Storno()
{
    if (m_ds->Empty())
        return false;
    // Read before the delete, because afterwards another row is current.
    const Decimal amount = currentAmount();
    if (!m_ds->Delete())
        return false;
    SetIznos(m_iznos - amount);
    return true;
}

bool OrderLines::StornoSve(const std::function<bool()> &confirm)
{
    // The order of the tests matters: an empty order asks no question, and a missing confirm
    // counts as a refusal.
    if (m_ds->Empty() || !confirm || !confirm())
        return false;
    if (!m_ds->Zap())
        return false;
    SetIznos(0);
    return true;
}

} // namespace kelvora
