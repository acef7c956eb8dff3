/*
 * Shows the movements of food and drink articles in a modal grid and prints them. One query object
 * holds the client, dates, fiscal filter and day-or-period flag; the table reads through it and
 * the grid shows the table. Search copies the controls into the query, refreshes the rows and sums
 * the footers, while a filter key sets Fp in the query and then searches. Report takes its
 * parameters back out of the query, so changed controls count after a search.
 */
#include "documents/stock_book.h"

#include "app/appsys.h"
#include "documents/document_text.h"
#include "core/number_utils.h"
#include "documents/receipt_review.h"
#include "dravlink/tpgtable.h"
#include "grid/dsbrowse.h"
#include "gui/arlistbox.h"
#include "gui/colors.h"
#include "gui/date_picker.h"
#include "gui/fonts.h"
#include "gui/icon.h"
#include "gui/keys.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/form_controls.h"

#include <QKeyEvent>

#include <initializer_list>

namespace kelvora {

using doctext::joinLines;
using dravlink::Value;

namespace {

// Keep this plain ASCII: the constructor reads it as Latin-1 and Key as CP852, which differ beyond
// those characters.
const char *const Title = "LDPU - Knjiga";
const char *const QuantityPicture = "99,999.999";
const char *const SumPicture = "999,999.999";

gui::Label *rowLabel(QWidget *parent, QPoint pos, const char *caption)
{
    auto *label = new gui::Label(parent, pos, {44, 20}, caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(gui::fontFromName("8.MS Sans Serif"));
    label->setAutoFillBackground(true);
    gui::setForegroundColor(label, gui::color::Blue);
    gui::setBackgroundColor(label, gui::color::PaleGray);
    return label;
}

gui::TDatePicker *picker(QWidget *parent, QPoint pos)
{
    auto *p = new gui::TDatePicker(parent, pos, {80, 20});
    p->Type = "date";
    return p;
}

} // namespace

// Joins three sums over rpromet to the articles: p for earlier movements, n for receipts (tip 'U')
// and i for sales (tip 'I'). A single day goes by $DATUMDO alone: p takes the dates before it, n
// and i that date. With 10 brought forward, 5 received and 3 sold at a price of 2, ukupno is 15,
// zaliha 12 and vrednost 10; the sales of 6 go to pice for tip 'P', to hrana for 'H'.
std::string stockBookStatement()
{
    // The outer joins keep an article without a tariff or with one kind of movement, and coalesce
    // turns missing sums into 0. The last where drops articles with no sum at all; a sum of 0 is
    // not null, so its article stays.
    return joinLines({
        "select a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, a.tarifa as t, t.stopa, "
        "coalesce(p.preneta,0) as preneta, coalesce(n.nabavka,0) as nabavka, "
        "coalesce(p.preneta,0)+coalesce(n.nabavka,0) as ukupno, "
        "coalesce(p.preneta,0)+coalesce(n.nabavka,0)-coalesce(i.prodaja,0) as zaliha, "
        "coalesce(i.prodaja,0) as prodaja, a.cena, "
        "case when a.tip='P' then coalesce(i.prodaja,0)*a.cena else 0 end as pice, "
        "case when a.tip='H' then coalesce(i.prodaja,0)*a.cena else 0 end as hrana, "
        "coalesce(n.nabavka,0)*a.cena as vrednost",
        "from (select * from artikli where tip in ('H','P') )a",
        "left outer join tarife t on t.sifra=a.tarifa",
        "left outer join (select sifra, sum(ulaz-izlaz) as preneta",
        "from rpromet",
        "where kid=$KLIJENT and case when $PERIOD then datum<$DATUMOD else datum<$DATUMDO end "
        "and case $FP when 0 then fp=false when 1 then fp=true else true end",
        "group by sifra) p on p.sifra=a.sifra",
        "left outer join (select sifra, sum(ulaz) as nabavka",
        "from rpromet",
        "where kid=$KLIJENT and tip='U' and case when $PERIOD then datum>=$DATUMOD and datum<=$DATUMDO "
        "else datum=$DATUMDO end and case $FP when 0 then fp=false when 1 then fp=true else true end",
        "group by sifra) n on n.sifra=a.sifra",
        "left outer join (select sifra, sum(izlaz) as prodaja",
        "from rpromet",
        "where kid=$KLIJENT and tip='I' and case when $PERIOD then datum>=$DATUMOD and datum<=$DATUMDO "
        "else datum=$DATUMDO end and case $FP when 0 then fp=false when 1 then fp=true else true end",
        "group by sifra) i on i.sifra=a.sifra",
        "where p.preneta is not null or n.nabavka is not null or i.prodaja is not null",
        "order by a.orgsifra;",
    });
}

ReportCall stockBookReport(const dravlink::Date &datumOd, const dravlink::Date &datumDo, int fp, bool period)
{
    // Cuts the eight digits of toDtos into year, month and day, so 20240305 becomes 2024-03-05; an
    // empty date stays an empty string.
    const auto day = [](const dravlink::Date &date) {
        if (date.isEmpty())
            return std::string();
        const std::string d = date.toDtos();
        return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
    };
    return ReportCall{"LDPU", "1",
                      {{"DATUMOD", day(datumOd)},
                       {"DATUMDO", day(datumDo)},
                       {"FP", std::to_string(fp)},
                       {"PERIOD", period ? "1" : "0"}}};
}

TLdpu::TLdpu(QWidget *owner) : gui::TDialog(owner)
{
    setWindowTitle(QString::fromLatin1(Title));
    setFont(gui::fontFromName("8.Arial"));
    setFixedSize(800, 450);
    move(281, 137);

    const dravlink::Date today = gui::todayDate();
    Qry = TQuery::New();
    // Ds is built over this same query object, so Search can change the parameters here and
    // refresh the table. Fp starts at 1, the fiscal movements.
    Qry->Query = stockBookStatement();
    Qry->SetNoIVar("Klijent", SysPos()->get("Kli_Sifra"));
    Qry->SetNoIVar("DatumOd", today);
    Qry->SetNoIVar("DatumDo", today);
    Qry->SetNoIVar("Fp", 1);
    Qry->SetNoIVar("Period", false);
    Ds = dravlink::TPgTable::New(nullptr, Value(Qry), "artikli");

    // One row along the top, the line, the grid under it.
    LblTip = rowLabel(this, {8, 420}, "Tip");
    LstTip = new gui::TArListBox(this, {56, 420}, {124, 20});
    LstTip->Data = {{"Za dan", false}, {"Za period", true}};
    LstTip->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(LstTip, gui::color::EntryBackground);
    // The first date matters for a period alone. The handler looks up EdtDatumOd when it runs, and
    // the picker is made further down, so nothing may be selected before that.
    LstTip->ItemSelected = [this](gui::TArListBox &list) { EdtDatumOd->setEnabled(list.GetData().toBool()); };
    LblDatum = rowLabel(this, {184, 420}, "Period");
    EdtDatumOd = picker(this, {232, 420});
    EdtDatumDo = picker(this, {316, 420});
    IcoSearch = new gui::TIcon(this, {400, 414}, {32, 32});
    IcoSearch->setIconNumber(gui::icon::Search);
    IcoSearch->Activate = [this](QPoint, gui::TIcon &) { Search(); };
    IcoPrint = new gui::TIcon(this, {436, 414}, {32, 32});
    IcoPrint->setIconNumber(gui::icon::Print);
    IcoPrint->Activate = [this](QPoint, gui::TIcon &) { Report(); };
    auto *line = new gui::Separator(this, {8, 406}, {784, 4});
    line->setFrameShadow(QFrame::Sunken);
    StatLine = line;

    Brw = new grid::TDsBrowse(this, {8, 10}, {784, 392});
    Brw->DataSet = Ds;
    Brw->FntSize = 10;
    Brw->TabStop = true;
    Brw->ColorSchema = {gui::rgbColor(255, 128, 255), gui::rgbColor(255, 200, 255), gui::rgbColor(255, 220, 255)};
    Brw->ColNames = {"sifra", "naziv", "stopa", "jm", "preneta", "nabavka", "ukupno", "zaliha", "prodaja",
                     "cena", "pice", "hrana", "vrednost"};
    // Matched to ColNames by position, thirteen of each, so a column added or moved changes both
    // lists.
    Brw->ColPictures = {6,           30,          "99",      3,         QuantityPicture, QuantityPicture, QuantityPicture,
                        QuantityPicture, QuantityPicture, "99,999.99", SumPicture, SumPicture, SumPicture};
    gui::setBackgroundColor(Brw, gui::color::EntryBackground);
}

TLdpu::~TLdpu() = default;

// Fills the controls before the first Search, which reads them. The first date is disabled here to
// agree with the list's starting value, a single day.
void TLdpu::OnFormLoad()
{
    LstTip->SetData(false);
    EdtDatumOd->SetData(gui::todayDate());
    EdtDatumDo->SetData(gui::todayDate());
    Brw->SetLeftFrozen({1, 2, 3, 4});
    EdtDatumOd->setEnabled(false);
    Search();
}

void TLdpu::Search()
{
    Qry->SetNoIVar("DatumOd", EdtDatumOd->GetData());
    Qry->SetNoIVar("DatumDo", EdtDatumDo->GetData());
    Qry->SetNoIVar("Period", LstTip->GetData().toBool());
    Ds->ReFresh();
    // Summed from the refreshed rows; before ReFresh these would be the totals of the previous
    // search.
    Brw->SetCaption("F", "pice", Value(sumColumn(*Ds, "pice")));
    Brw->SetCaption("F", "hrana", Value(sumColumn(*Ds, "hrana")));
    Brw->SetCaption("F", "vrednost", Value(sumColumn(*Ds, "vrednost")));
}

void TLdpu::Report()
{
    VIEWREPORT(this, stockBookReport(Qry->GetNoIVar("DatumOd").toDate(), Qry->GetNoIVar("DatumDo").toDate(),
                                     static_cast<int>(Qry->GetNoIVar("Fp").toInt()),
                                     Qry->GetNoIVar("Period").toBool()));
}

void TLdpu::Key(int key)
{
    if (key == gui::key::Esc) {
        close();
        return;
    }
    const std::optional<int> fp = fiscalFilterForKey(key);
    // Tests the optional and not the number in it, so filter 0 (non-fiscal) gets through.
    if (!fp)
        return;
    setWindowTitle(gui::cp852ToQString(filterTitle(Title, *fp)));
    Qry->SetNoIVar("Fp", *fp);
    // Search reads the controls too, so dates edited since the last search also take effect now.
    Search();
}

void TLdpu::keyPressEvent(QKeyEvent *event)
{
    if (!filterKeyPressed(*event, [this](int key) { Key(key); }))
        gui::TDialog::keyPressEvent(event);
}

void openLdpu(QWidget *owner)
{
    TLdpu screen(owner);
    screen.Create();
    screen.centerOver();
    screen.ShowModal(screen.Brw);
    screen.Destroy();
}

} // namespace kelvora
