#include "fiscal/fptest.h"

#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "fiscal/fpprodaja.h"
#include "gui/progbar.h"
#include "gui/prompt.h"
#include "platform/clock.h"
#include "app/appsys.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <string>

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const CrLf = "\r\n";

// Question box icon: the question mark.
constexpr int QuestionIcon = 12;

Value doNothing(const std::vector<Value> &)
{
    return Value();
}

void say(const std::string &text, const std::string &title = "")
{
    gui::prompt().message(nullptr, title, text);
}

// The receipt's statements. Every article name is added once, whatever number
// of the receipt's articles bear it ("not exists" also keeps working once the
// mirror holds a row without a name, where "not in" would add nothing ever again).
const std::initializer_list<const char *> NewArticles = {
    "insert into fp_artikli (naziv,sifra,jm,tarifa)",
    "select distinct on (a.naziv) a.naziv, a.sifra, a.jm, t.fp_tarifa",
    "from (select *",
    "from artikli",
    "where sifra in (select sifra from kasa_stav where kid=$KLIJENT and dokid=$DOKID)",
    "and not exists (select 1 from fp_artikli f where f.naziv=artikli.naziv) ) a",
    "left outer join tarife t on t.sifra=a.tarifa",
    "order by a.naziv, a.sifra;",
};

// The mirror rows of the receipt's article names with the receipt's price of the
// row's own code as ncena; the last line picks the rows of one step. Each row
// once, though the receipt may hold its article on several lines or several
// articles of its name: a row numbered twice would waste a PLU number.
const std::initializer_list<const char *> MirrorRows = {
    "select distinct f.*, s.cena as ncena",
    "from (select naziv",
    "from artikli",
    "where sifra in (select distinct sifra from kasa_stav where kid=$KLIJENT and dokid=$DOKID) ) a",
    "left outer join (select * from fp_artikli) f on f.naziv=a.naziv",
    "left outer join (select sifra, cena",
    "from kasa_stav",
    "where kid=$KLIJENT and dokid=$DOKID) s on s.sifra=f.sifra",
};
const char *const WithoutPlu = "where f.plu is null #OID;";
const char *const PriceChanged = "where f.plu is not null and f.cena<>s.cena #OID;";


// Each sale line under one mirror row of its article's name, the numbered one first.
const std::initializer_list<const char *> SaleLines = {
    "select distinct on (s.dokstav) f.plu, f.naziv, f.tarifa, f.jm, s.kol, f.cena",
    "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) s",
    "left outer join artikli a    on a.sifra=s.sifra",
    "left outer join fp_artikli f on f.naziv=a.naziv",
    "order by s.dokstav, f.plu nulls last, f.oid;",
};

TQueryPtr buildQuery(std::initializer_list<const char *> lines, const char *lastLine, const std::string &dokId)
{
    TQueryPtr query = TQuery::New();
    for (const char *line : lines)
        query->Query += std::string(line) + CrLf;
    if (lastLine)
        query->Query += std::string(lastLine) + CrLf;
    query->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    query->set("DOKID", dokId);
    return query;
}

void setRange(gui::TProgBar *bar, int rows)
{
    bar->SetMin(0);
    bar->SetMax(rows);
}

} // namespace

const char *const FpArtSyncNextPlu = "select max(plu) from fp_artikli where plu is not null;";

TQueryPtr fpArtSyncQuery(FpArtSyncStatement statement, const std::string &dokId)
{
    switch (statement) {
    case FpArtSyncStatement::NewArticles: return buildQuery(NewArticles, nullptr, dokId);
    case FpArtSyncStatement::WithoutPlu: return buildQuery(MirrorRows, WithoutPlu, dokId);
    case FpArtSyncStatement::PriceChanged: return buildQuery(MirrorRows, PriceChanged, dokId);
    case FpArtSyncStatement::SaleLines: return buildQuery(SaleLines, nullptr, dokId);
    }
    return nullptr;
}

TFpDriver &TFpTest::Init(const FpArgs &)
{
    return *this;
}

TFpDriver &TFpTest::Create(const FpArgs &)
{
    SetRx = doNothing;
    SetTx = doNothing;
    return *this;
}

bool TFpTest::Open()
{
    lConnected = true;
    return true;
}

bool TFpTest::Close()
{
    lConnected = false;
    return true;
}

std::optional<FpClock> TFpTest::Vreme(const dravlink::Date &dDate, const std::string &cTime)
{
    const ComputerTime now = computerTime();
    FpClock clock{dDate.isEmpty() ? now.date : dDate, cTime.empty() ? now.time : cTime};
    Message();
    return clock;
}

Value TFpTest::Papir(int)
{
    Message();
    return true;
}

Value TFpTest::Poruka(const std::string &, const std::string &)
{
    Message();
    return true;
}

Value TFpTest::Depozit(const Decimal &nAmount)
{
    Message();
    const char *kind = nAmount > 0 ? "Sluzbena uplata od " : "Sluzbena isplata od ";
    say(kind + NTRIM(nAmount) + " dinara.", "Info");
    return true;
}

Value TFpTest::Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom,
                        const dravlink::Date &dTo)
{
    Message();
    if (cType == "D") {
        say("Dnevni izvestaj.");
        if (gui::prompt().question(oWin, "Paznja", "Obrisati artikle iz FP-a ?", {"Ne", "Da"}, QuestionIcon) == 2)
            ArtikleBrisi();
    } else if (cType == "P") {
        say("Presek stanja.");
    } else if (cType == "R") {
        say("Periodicni izvestaj od " + dFrom.toString() + " do " + dTo.toString());
    } else if (cType == "A") {
        say("Izvestaj artikala.");
    }
    return true;
}

Value TFpTest::Letnje()
{
    Message();
    say("Setovano letnje vreme.");
    return true;
}

Value TFpTest::Zimsko()
{
    Message();
    say("Setovano zimsko vreme.");
    return true;
}

Value TFpTest::Fioka()
{
    Message();
    say("Fioka otvorena.");
    return true;
}

Value TFpTest::Status(const std::vector<Value> &)
{
    Message();
    say("Prikaz statusnih registara.");
    return true;
}

bool TFpTest::ArtikalTest()
{
    Message();
    return true;
}

Value TFpTest::ArtikleCitaj(FpArticleWindow *)
{
    return Value();
}

Value TFpTest::ArtikleBrisi()
{
    Message();
    dravlink::PGEXEC(Value("delete from fp_artikli;"));
    return true;
}

Value TFpTest::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    // Right after the payment dialog has closed nothing may hold the focus yet:
    // the receipt's owner gets it back then.
    const QPointer<QWidget> focus = QApplication::focusWidget() ? QApplication::focusWidget() : oWin;
    auto window = std::make_unique<TFpProdaja>(oWin);
    window->Create();
    window->centerOver();
    window->Show();

    // New articles: a mirror row for every name the mirror lacks. A refusal has
    // been shown by the library; the numbering goes on with what is there.
    dravlink::PGEXEC(Value(fpArtSyncQuery(FpArtSyncStatement::NewArticles, cDokId)));

    // Numbering: each row without a PLU gets the highest number in use plus one,
    // read afresh for every row, and the receipt's price.
    {
        auto rows = dravlink::TPgTable::New(nullptr, Value(fpArtSyncQuery(FpArtSyncStatement::WithoutPlu, cDokId)),
                                            "fp_artikli");
        rows->Create();
        const int count = rows->RowCount();
        if (count > 0)
            setRange(window->PBarArt, count);
        for (int row = 1; row <= count; ++row) {
            rows->GoTo(row);
            TFpProdaja::step(window->PBarArt, row);
            // A name the mirror could not take has no row to number.
            if (rows->Get(Value("oid")).toInt() <= 0)
                continue;
            // Without the highest number in use any number could be one already
            // taken; the rows left unnumbered get theirs on a later receipt.
            const Value highest = dravlink::PGGET(Value(FpArtSyncNextPlu));
            if (highest.isNil())
                break;
            rows->Update(std::vector<std::string>{"plu", "cena"},
                         std::vector<Value>{Value(highest.toNumber() + 1), rows->Get(Value("ncena"))});
            Message();
        }
        rows->Destroy();
    }

    // Prices: the receipt's price becomes the mirror's where they differ.
    {
        auto rows = dravlink::TPgTable::New(nullptr, Value(fpArtSyncQuery(FpArtSyncStatement::PriceChanged, cDokId)),
                                            "fp_artikli");
        rows->Create();
        const int count = rows->RowCount();
        if (count > 0)
            setRange(window->PBarCene, count);
        for (int row = 1; row <= count; ++row) {
            rows->GoTo(row);
            TFpProdaja::step(window->PBarCene, row);
            rows->Update(std::vector<std::string>{"cena"}, std::vector<Value>{rows->Get(Value("ncena"))});
            Message();
        }
        rows->Destroy();
    }

    // Sale lines, in the receipt's order.
    {
        auto lines = dravlink::TPgTable::New(nullptr, Value(fpArtSyncQuery(FpArtSyncStatement::SaleLines, cDokId)));
        lines->Create();
        const int count = lines->RowCount();
        if (count > 0)
            setRange(window->PBarProd, count);
        for (int row = 1; row <= count; ++row) {
            lines->GoTo(row);
            TFpProdaja::step(window->PBarProd, row);
            Message();
        }
        lines->Destroy();
    }

    window->Destroy();
    window.reset();
    if (focus) {
        focus->window()->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
    return oPay ? pairsToArray(oPay->GetData()) : Value();
}

std::optional<FpReceiptState> TFpTest::RacunInfo()
{
    Message();
    return FpReceiptState{false, Decimal(0)};
}

Value TFpTest::RacunPlati(const Decimal &)
{
    Message();
    return true;
}

Value TFpTest::Tekst(const std::vector<std::string> &aLines)
{
    if (aLines.empty())
        return Value();
    std::string text;
    for (const std::string &line : aLines)
        text += line + CrLf;
    say(text);
    return Value();
}

void TFpTest::Message()
{
    Send();
    Receive();
}

void TFpTest::Send()
{
    LedSend(true);
    platform::currentClock().sleep(PauseMs);
    LedSend(false);
}

void TFpTest::Receive()
{
    LedReceive(true);
    platform::currentClock().sleep(PauseMs);
    LedReceive(false);
}

} // namespace kelvora::fiscal
