/*
 * Runs the waiter's panel: a page for each area with its tables as buttons, the chosen table's
 * open orders, and the lines of the current order. The constructor lays out the fixed controls and
 * Create adds pages and tables from the database, while RunForm has ShowPanel load fresh figures
 * whenever the panel is shown again. StoSelect keeps the chosen table's record in StoInfo->Cargo,
 * which the order actions start from, and sets QryPor; the current order in turn sets QryStv.
 * After an action StoProperty updates the table's button, then StoSelect reads the lists again.
 */
#include "waiter/konobar.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"
#include "fiscal/screens/naplata.h"
#include "grid/dsbrowse.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/edit_number.h"
#include "gui/focus_rect.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/image.h"
#include "gui/img_button.h"
#include "gui/keys.h"
#include "core/number_picture.h"
#include "gui/placement_qt.h"
#include "gui/prompt.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "app/appsys.h"
#include "gui/form_controls.h"
#include "waiter/moves.h"
#include "waiter/prodaja.h"
#include "waiter/reports.h"
#include "waiter/settle.h"
#include "waiter/table_states.h"
#include "core/text_utils.h"

#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <array>

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

// Shared by the orders' amount column and the InfIznos field, so that both show an amount alike.
const char *const AmountPicture = "999,999.99";

// The four texts are the rules for x, y, width and height in that order. All have the same type,
// so a swapped pair would still compile.
AnchorEntry anchorEntry(QWidget *control, const char *x, const char *y, const char *width, const char *height)
{
    return AnchorEntry{gui::placedWindow(control), {x, y}, {width, height}};
}

// A static text of the panel: bold, on a coloured background.
gui::Label *makeText(QWidget *parent, QPoint pos, QSize size, const std::string &caption, int background,
                       Qt::Alignment alignment)
{
    auto *label = new gui::Label(parent, pos, size, caption);
    label->setFont(gui::fontFromName("10.MS Sans Serif Bold"));
    label->setAlignment(alignment);
    gui::setBackgroundColor(label, background);
    return label;
}

gui::PushButton *makeButton(QWidget *parent, QPoint pos, QSize size, const char *utf8Caption, const char *font)
{
    // The caption is converted to code page 852 here, whereas makeText passes its caption on as
    // given; a caller of makeText has to convert letters outside ASCII itself.
    auto *button = new gui::PushButton(parent, pos, size, cp852(utf8Caption));
    button->setFont(gui::fontFromName(font));
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

gui::TIcon *makeIcon(QWidget *parent, QPoint pos, int number)
{
    auto *icon = new gui::TIcon(parent, pos, QSize(48, 48));
    icon->setIconNumber(number);
    return icon;
}

// The grids of the panel: no footer, no scroll bar, fixed columns, a line
// under every row and between the columns.
grid::TDsBrowse *makeGrid(QWidget *parent, QPoint pos, QSize size, const dravlink::TPgTablePtr &ds,
                          std::array<int, 3> colours, std::vector<std::string> names,
                          std::vector<Value> pictures)
{
    auto *grid = new grid::TDsBrowse(parent, pos, size);
    grid->DataSet = ds;
    grid->ColorSchema = colours;
    grid->FntSize = 10;
    grid->SizeCols = false;
    grid->Footter = false;
    grid->hScroll = false;
    // The two lists are parallel: a picture belongs to the name at the same position, so a column
    // added to one needs an entry in the other.
    grid->ColNames = std::move(names);
    grid->ColPictures = std::move(pictures);
    grid->ColAttrib = {{grid::ColumnSetting::RowLines, Value(true)}, {grid::ColumnSetting::ColumnLines, Value(true)}};
    grid->TabStop = true;
    return grid;
}

void paintState(gui::TImgButton *button, std::string_view state)
{
    // StoSelect takes its colours from the same lookup, which keeps the info fields in step with
    // the table's button.
    const TableColors colours = TableStates::colorsOf(state);
    button->SetColorBg(colours.fill);
    button->SetColorFg(colours.caption);
}

} // namespace

// ----------------------------------------------------------------- TKonobar

TKonobar::TKonobar(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Radni panel konobara"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);

    // Positions count from the bottom-left corner, so a larger y is higher up. This label reaches
    // from 544 to 564, and BtnFp at 568 stands above it.
    LblKonobar = makeText(this, {528, 544}, {260, 20}, "", gui::color::DarkGray, Qt::AlignCenter);
    gui::setForegroundColor(LblKonobar, gui::color::Neutral);

    BtnAdd = makeIcon(this, {528, 480}, gui::icon::Add);
    BtnAdd->Activate = [this](QPoint, gui::TIcon &) { Prodaja(); };

    StoInfo = new TStoInfo(this, {584, 464}, {148, 76});
    // Holds the record of the chosen table. An empty array means that no table is chosen, which
    // the order actions test before they do anything.
    StoInfo->Cargo = Value::array();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    LblReon = makeText(StoInfo, {4, 52}, {60, 20}, "Reon", gui::color::PaleGray, left);
    InfReon = makeText(StoInfo, {68, 52}, {76, 20}, "", gui::color::PaleGray, right);
    LblSto = makeText(StoInfo, {4, 28}, {60, 20}, "Sto", gui::color::PaleGray, left);
    InfSto = makeText(StoInfo, {68, 28}, {76, 20}, "", gui::color::PaleGray, right);
    LblIznos = makeText(StoInfo, {4, 4}, {60, 20}, "Iznos", gui::color::PaleGray, left);
    InfIznos = makeText(StoInfo, {68, 4}, {76, 20}, "", gui::color::PaleGray, right);

    BtnPay = makeIcon(this, {740, 480}, gui::icon::Pay);
    BtnPay->Activate = [this](QPoint, gui::TIcon &) { Naplata(); };

    QryPor = TQuery::New();
    // "sel" is a constant in the statement and not a column of kasa_dok. Marks therefore live in
    // the loaded rows alone, and reading the orders again starts with none marked.
    QryPor->Query = "select false as sel, dokid, broj, reon, sto, datum::time::char(8) as vreme, iznos\r\n"
                    "from kasa_dok\r\n"
                    "where kid=$KLIJENT and vd='258' and kasir=$KONOBAR and reon=$REON and sto=$STO and stt=false\r\n"
                    "order by broj desc;\r\n";
    // The till's own code stays for the panel's life. KASADISP sets KONOBAR at each log-in, and
    // StoSelect sets REON and STO, where 0 stands for no table chosen.
    QryPor->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    QryPor->set("KONOBAR", "");
    QryPor->set("REON", 0);
    QryPor->set("STO", 0);
    // The data set is built on the query object itself, so a changed parameter works from the next
    // ReFresh on.
    DsPor = dravlink::TPgTable::New(nullptr, Value(QryPor));
    BrwPor = makeGrid(this, {528, 180}, {260, 280}, DsPor,
                      {gui::rgbColor(128, 128, 255), gui::rgbColor(200, 200, 255), gui::rgbColor(220, 220, 255)},
                      {"sel", "broj", "vreme", "iznos"}, {Value(), Value(6), Value(8), Value(AmountPicture)});
    // Mouse actions are turned into keys, so that marking has one path, through PorKey. Moving the
    // cursor is different: PorSelect then loads the lines of the order reached.
    BrwPor->ItemSelected = [this](grid::TDsBrowse &) { PorKey(gui::key::Space); };
    BrwPor->ItemRbDown = [this](int, grid::TDsBrowse &) { PorKey(gui::key::Tab); };
    BrwPor->ItemMarked = [this](grid::TDsBrowse &) { PorSelect(); };
    BrwPor->KeyBoard = [this](int key, grid::TDsBrowse &) { PorKey(key); };

    BtnPrenesi = makeButton(this, {528, 152}, {100, 24}, "Prenesi na sto", "8.MS Sans Serif");
    BtnPrenesi->Activate = [this](gui::PushButton &button) { PorPrenesi(&button); };
    BtnRk = makeButton(this, {688, 152}, {100, 24}, "Na račun kuće", "8.MS Sans Serif");
    BtnRk->Activate = [this](gui::PushButton &) { PorRk(); };

    QryStv = TQuery::New();
    // The inner select narrows kasa_stav to one order before the join. The outer join keeps a line
    // whose article is not in artikli; it shows without a name.
    QryStv->Query = "select s.dokstav as rbroj, a.naziv, s.kol, s.cena, s.iznos\r\n"
                    "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) s\r\n"
                    "left outer join artikli a on a.sifra=s.sifra\r\n"
                    "order by dokstav;\r\n";
    QryStv->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    QryStv->set("DOKID", "");
    DsStv = dravlink::TPgTable::New(nullptr, Value(QryStv));
    BrwStv = makeGrid(this, {240, 4}, {548, 144}, DsStv,
                      {gui::rgbColor(255, 128, 128), gui::rgbColor(255, 200, 200), gui::rgbColor(255, 220, 220)},
                      {"rbroj", "naziv", "kol", "cena", "iznos"},
                      {Value("999"), Value(30), Value("99.999"), Value("9,999.99"), Value("9,999,999.99")});

    PanFoto = new gui::TBoxRaised(this, {4, 4}, {124, 144});
    Foto = new gui::TImage(PanFoto, {2, 12}, {120, 120});

    const char *bold = "8.MS Sans Serif Bold";
    Btn1 = makeButton(this, {132, 116}, {104, 32}, "Izdati računi", bold);
    Btn1->Activate = [this](gui::PushButton &) { Racuni(); };
    Btn2 = makeButton(this, {132, 80}, {104, 32}, "Presek stanja", bold);
    Btn2->Activate = [this](gui::PushButton &) { Presek(); };
    Btn3 = makeButton(this, {132, 44}, {104, 32}, "Dnevni izveštaj", bold);
    Btn3->Activate = [this](gui::PushButton &) { Dnevni(); };
    Btn4 = makeButton(this, {132, 8}, {104, 32}, "Završi", bold);
    // Hiding is enough to leave the panel: KASADISP keeps it and shows it again for the next
    // waiter.
    Btn4->Activate = [this](gui::PushButton &) { hide(); };
    // Above the waiter's name, where the panel has room; the same look as the buttons above.
    BtnFp = makeButton(this, {628, 568}, {160, 28}, "Bez fiskalnog isečka", bold);
    BtnFp->Activate = [this](gui::PushButton &) { Nepotvrdjeni(); };

    // The fixed controls alone are listed here; OnFormLoad appends the pages, pictures and table
    // buttons.
    Anchor.entries = {
        anchorEntry(LblKonobar, "XR", "YR", "XF", "YF"), anchorEntry(BtnAdd, "XR", "YR", "XF", "YF"),
        anchorEntry(StoInfo, "XR", "YR", "XF", "YF"),    anchorEntry(BtnPay, "XR", "YR", "XF", "YF"),
        anchorEntry(BrwPor, "XR", "YF", "XF", "YR"),     anchorEntry(BtnPrenesi, "XR", "YF", "XF", "YF"),
        anchorEntry(BtnRk, "XR", "YF", "XF", "YF"),      anchorEntry(BrwStv, "XR", "YF", "XF", "YF"),
        anchorEntry(PanFoto, "XF", "YF", "XF", "YF"),    anchorEntry(Btn1, "XR", "YF", "XF", "YF"),
        anchorEntry(Btn2, "XR", "YF", "XF", "YF"),       anchorEntry(Btn3, "XR", "YF", "XF", "YF"),
        anchorEntry(Btn4, "XR", "YF", "XF", "YF"),       anchorEntry(BtnFp, "XR", "YR", "XF", "YF"),
    };
}

TKonobar::~TKonobar() = default;

void TKonobar::Create()
{
    // The order matters. The constructor's controls are created first, OnFormLoad creates its own
    // as it adds them, and ANCHORING comes last because it needs the complete list of entries.
    gui::Control::createChildren(this);
    OnFormLoad();
    ANCHORING(Anchor);
}

void TKonobar::OnFormLoad()
{
    // Areas and tables are read once for the panel's life. Positions, sizes and pictures changed
    // in the database later show after the station is started again, while the orders and amounts
    // are renewed by ShowPanel.
    TQueryPtr areas = TQuery::New();
    areas->Query = "select sifra, naziv, encode(slika,'hex') as slika\r\n"
                   "from reoni\r\n"
                   "order by sifra;\r\n";
    dravlink::TResultPtr resAreas = dravlink::PGUSE(Value(areas));
    // Without a result the count is 0 and the loop is skipped, which leaves a panel without pages;
    // RunForm and ShowPanel allow for that.
    const int count = resAreas ? resAreas->rows() : 0;
    // Each page gets an equal share of 100. With four areas the step is 25, and the second page
    // has 25 before it and 50 after it.
    const double step = count > 0 ? 100.0 / count : 0.0;
    int i = 0;
    for (; resAreas && !resAreas->Eof(); resAreas->Skip()) {
        ++i;
        auto *page = new TAreaPage(this, {4, 152}, {520, 412});
        page->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
        page->Caption = std::string(trimBlanks(resAreas->Get(Value("naziv")).toText()));
        page->Cargo = resAreas->Get(Value("sifra"));
        page->PreOffset = (i - 1) * step;
        page->PostOffset = 100.0 - i * step;
        page->TabActivate = [this](TAreaPage &activated) { TabSelect(&activated); };
        aTab.push_back(page);
        Anchor.entries.push_back(anchorEntry(page, "XF", "YF", "XR", "YR"));
        page->Create();

        page->Picture = new gui::TImage(page, {4, 4}, {512, 384});
        Anchor.entries.push_back(anchorEntry(page->Picture, "XF", "YF", "XR", "YR"));
        page->Picture->Create();
        const std::string slika = resAreas->Get(Value("slika")).toText();
        // The statement delivers the picture as hex text, which PGDECODE turns back into bytes. An
        // area without a picture keeps its empty image, since the table buttons need it as their
        // parent.
        if (!slika.empty())
            page->Picture->SetData(dravlink::PGDECODE(slika));

        TQueryPtr tables = TQuery::New();
        tables->Query = "select reon, sifra, naziv, pozicija[1] as pozx, pozicija[2] as pozy, velicina[1] as velx, "
                        "velicina[2] as vely, porudzbina, konobar, iznos\r\n"
                        "from stolovi\r\n"
                        "where reon=$REON\r\n"
                        "order by sifra;\r\n";
        tables->set("REON", page->Cargo);
        dravlink::TResultPtr resTables = dravlink::PGUSE(Value(tables));
        for (; resTables && !resTables->Eof(); resTables->Skip()) {
            // The position is relative to the area's picture, the button's parent, and not to the
            // panel.
            const QPoint pos(static_cast<int>(resTables->Get(Value("pozx")).toInt()),
                             static_cast<int>(resTables->Get(Value("pozy")).toInt()));
            const QSize size(static_cast<int>(resTables->Get(Value("velx")).toInt()),
                             static_cast<int>(resTables->Get(Value("vely")).toInt()));
            auto *button = new gui::TImgButton(page->Picture, pos, size);
            button->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
            button->CaptionHAlign = 17;
            button->CaptionVAlign = 4;
            button->BorderFillColor = gui::color::Cyan;
            button->CaptionColor = gui::color::Blue;
            button->Caption = "Sto:" + std::string(trimBlanks(resTables->Get(Value("naziv")).toText()));
            // The state is Missing for now because it depends on who is logged in; ShowPanel sets
            // the real one.
            button->Cargo = TableRecord::make(resTables->Get(Value("reon")).toInt(),
                                              resTables->Get(Value("sifra")).toInt(),
                                              resTables->Get(Value("porudzbina")).toInt(),
                                              resTables->Get(Value("iznos")).toNumber(), tablestate::Missing)
                                .value();
            // Cargo is read at the moment of the click, so the handler gets the figures as last
            // updated and not those loaded here.
            QObject::connect(button, &QPushButton::clicked, this, [this, button] { StoSelect(button->Cargo); });
            page->Tables.push_back(button);
            Anchor.entries.push_back(anchorEntry(button, "XC", "YC", "XC", "YC"));
            button->Create();
        }
        dravlink::PGCLOSE(resTables);
        page->Minimize();
    }
    dravlink::PGCLOSE(resAreas);
}

int TKonobar::RunForm()
{
    // A panel without areas still needs a control to start on, so the button that leaves it takes
    // that place.
    QWidget *first = aTab.empty() ? static_cast<QWidget *>(Btn4) : aTab.front();
    // The panel is filled when this finds it hidden. A call while it is visible returns at once,
    // so the figures are not loaded twice and the waiter's choice is kept.
    return runModal(first, [this] {
        if (isVisible())
            return;
        show();
        ShowPanel();
        if (!(windowState() & Qt::WindowMaximized))
            gui::fillScreen(this);
    });
}

void TKonobar::ShowPanel()
{
    // One query object serves all the areas; just REON changes from page to page.
    TQueryPtr query = TQuery::New();
    query->Query = "select sifra, porudzbina, konobar, iznos\r\n"
                   "from stolovi\r\n"
                   "where reon=$REON\r\n"
                   "order by sifra;\r\n";
    const std::string waiter = SysUsr()->get("Sifra").toText();
    for (TAreaPage *page : aTab) {
        query->set("REON", page->Cargo);
        dravlink::TPgTablePtr ds = dravlink::TPgTable::New(nullptr, Value(query));
        ds->Create();
        // Seek below looks the table up through this index.
        ds->IndexOn(Value("sifra"));
        for (gui::TImgButton *button : page->Tables) {
            TableRecord record(button->Cargo);
            // A table deleted from the database since the panel was built is not found. Its button
            // stays, but is painted and recorded as Missing.
            if (!ds->Empty() && ds->Seek(Value(record.sifra()))) {
                // The state compares the table's waiter with the one logged in, so the same table
                // can have another state after the next log-in.
                const std::string state = TableStates::stateOf(ds->Get(Value("konobar")).toText(), waiter);
                const int64_t porudzbina = ds->Get(Value("porudzbina")).toInt();
                const Decimal iznos = ds->Get(Value("iznos")).toNumber();
                paintState(button, state);
                // The record is not assigned back to the button. The update relies on TableRecord
                // sharing its contents with button->Cargo.
                record.setCounts(porudzbina, iznos, state);
                button->SetCaption(TableStates::caption(ds->Get(Value("sifra")).toInt(), porudzbina, iznos));
            } else {
                paintState(button, tablestate::Missing);
                record.setCounts(0, Decimal(0), tablestate::Missing);
                button->SetCaption(TableStates::missingCaption(record.sifra()));
            }
        }
        ds->Destroy();
    }

    // The choice left by the previous waiter is dropped before the lists are read below, so that
    // his table's orders do not appear.
    StoInfo->Cargo = Value::array();
    QryPor->set("REON", 0);
    QryPor->set("STO", 0);
    for (gui::Label *field : {InfReon, InfSto, InfIznos}) {
        gui::setBackgroundColor(field, gui::color::PaleGray);
        field->SetCaption("");
    }

    for (TAreaPage *page : aTab)
        page->show();
    // The pages have to be shown first; TabSelect then folds them and opens the first.
    if (!aTab.empty())
        TabSelect(aTab.front());

    DsPor->ReFresh();
    DsStv->ReFresh();
}

void TKonobar::TabSelect(TAreaPage *page)
{
    // The page asked for is folded too if it is open, and opened last, so one page at most stays
    // open. A null page leaves all of them folded.
    for (TAreaPage *other : aTab) {
        if (!other->IsMinimized())
            other->Minimize();
    }
    if (page)
        page->Maximize();
}

void TKonobar::StoSelect(const Value &record)
{
    TableRecord table(record);
    const std::string state = table.state();
    const TableColors colours = TableStates::colorsOf(state);
    // The figures are shown for every state, also for a table that cannot be chosen.
    for (gui::Label *field : {InfReon, InfSto, InfIznos}) {
        gui::setBackgroundColor(field, colours.fill);
        gui::setForegroundColor(field, colours.caption);
    }
    InfReon->SetCaption(NTRIM(Decimal(table.reon())));
    InfSto->SetCaption(NTRIM(Decimal(table.sifra())));
    InfIznos->SetCaption(formatNumber(table.iznos(), AmountPicture));

    // For a table that cannot be chosen the stored record is emptied as well. Otherwise the next
    // action would work on the table chosen before.
    if (TableStates::selectable(state)) {
        StoInfo->Cargo = table.value();
        QryPor->set("REON", table.reon());
        QryPor->set("STO", table.sifra());
    } else {
        StoInfo->Cargo = Value::array();
        QryPor->set("REON", 0);
        QryPor->set("STO", 0);
    }
    // The orders come first: PorSelect reads the current order from them to find the lines to
    // show.
    DsPor->ReFresh();
    BrwPor->RefreshAll();
    PorSelect();
}

void TKonobar::StoProperty(int64_t reon, int64_t sto, int64_t porudzbina, const Decimal &iznos,
                           std::string_view state)
{
    TAreaPage *page = pageOfArea(reon);
    if (!page)
        return;
    for (gui::TImgButton *button : page->Tables) {
        TableRecord record(button->Cargo);
        // Empty records are skipped. Area and table must both match, and the search ends at the
        // first button that does.
        if (TableRecord::isEmpty(button->Cargo) || record.reon() != reon || record.sifra() != sto)
            continue;
        // A state other than these three leaves the colours as they are, while caption and record
        // still change.
        if (state == tablestate::Own || state == tablestate::Free || state == tablestate::Other)
            paintState(button, state);
        button->SetCaption(TableStates::caption(sto, porudzbina, iznos));
        record.setCounts(porudzbina, iznos, state);
        return;
    }
}

void TKonobar::PorKey(int key)
{
    // The grid is redrawn just when markOrders returns true.
    if (markOrders(*DsPor, key))
        BrwPor->RefreshAll();
}

void TKonobar::PorSelect()
{
    // Without orders there is no current row to take dokid from.
    QryStv->set("DOKID", DsPor->Empty() ? Value("") : DsPor->Get(Value("dokid")));
    DsStv->ReFresh();
    BrwStv->RefreshAll();
}

void TKonobar::Prodaja()
{
    if (TableRecord::isEmpty(StoInfo->Cargo))
        return;
    const Value chosen = StoInfo->Cargo;
    const TableRecord table(chosen);
    // The record as it is now: the button shows one order more once the order is closed.
    const int64_t reon = table.reon();
    const int64_t sto = table.sifra();
    const int64_t porudzbina = table.porudzbina();
    const Decimal iznos = table.iznos();
    // The table's figures travel as plain values in a fixed order: area, table, number of orders,
    // amount.
    const ProdajaResult order = runProdaja(this, {Value(reon), Value(sto), Value(porudzbina), Value(iznos)});
    if (order.ModalResult != 1)
        return;
    // A table with 2 orders worth 500.00 shows 3 and 620.00 after an order of 120.00. It becomes
    // Own, as a free table is taken by its first order.
    StoProperty(reon, sto, porudzbina + 1, iznos + order.Iznos, tablestate::Own);
    // Chosen was taken before the sale. Showing the new totals relies on it sharing its contents
    // with the button's Cargo, which StoProperty has just updated.
    StoSelect(chosen);
}

void TKonobar::Naplata()
{
    // A table that is not the waiter's own is left alone, even if orders are listed.
    if (DsPor->Empty() || TableRecord(StoInfo->Cargo).state() != tablestate::Own)
        return;
    const OrderPick orders = ordersToSettle(readOrderList(*DsPor));

    fiscal::TNaplata dialog(this);
    // The dialog starts with the whole amount in Got and Upl and nothing in the other kinds, so a
    // plain payment needs no typing.
    dialog.InpParam->set("Izn", orders.amount);
    dialog.InpParam->set("Got", orders.amount);
    dialog.InpParam->set("Cek", 0);
    dialog.InpParam->set("Kre", 0);
    dialog.InpParam->set("Rac", 0);
    dialog.InpParam->set("Upl", orders.amount);
    dialog.Create();
    dialog.centerOver();
    if (dialog.ShowModal(dialog.EdtGot) == 1) {
        // Read while the dialog still exists; Destroy comes after the settlement, which also uses
        // OutParam.
        const bool fiscalReceipt = dialog.Fp;
        // The callback ignores the key it is given: it counts the chosen table's orders again,
        // whichever receipt was made. When it runs is up to settleTable.
        const std::string key = settleTable(Fp, this, chosenTable(), orders, dialog.OutParam, fiscalReceipt,
                                            [this](const std::string &) { refreshChosenTable(); });
        // The driver gives the focus back to the window that had it when the receipt
        // began; the payment dialog had only just closed then, so the window system may
        // not have made the panel active yet, and without this the input would go nowhere.
        if (!key.empty() && fiscalReceipt && Fp)
            activateWindow();
    }
    dialog.Destroy();
}

void TKonobar::PorPrenesi(QWidget *button)
{
    if (DsPor->Empty() || TableRecord::isEmpty(StoInfo->Cargo))
        return;
    // Moving needs marked orders; without a mark nothing happens and no menu opens.
    const OrderPick marked = markedOrders(readOrderList(*DsPor));
    if (marked.empty())
        return;
    const std::vector<MoveTarget> targets = moveTargets(chosenTable(), SysUsr()->get("Sifra").toText());
    if (targets.empty())
        return;

    auto *menu = new QMenu(button);
    // popup returns at once, so the menu outlives this method and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MoveTarget &target : targets) {
        QAction *entry = menu->addAction(gui::cp852ToQString(target.caption()));
        const TableRef to = target.table;
        // The target and the marked orders are captured by value, because the local variables are
        // gone by the time an entry is picked.
        QObject::connect(entry, &QAction::triggered, this, [this, to, marked] {
            PorNaSto(to.reon, to.sto, marked.count(), marked.amount, marked.keys);
        });
    }
    // Its upper-left corner at the button's lower-left one.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TKonobar::PorNaSto(int64_t reon, int64_t sto, int count, const Decimal & /*amount*/,
                        const std::vector<std::string> &keys)
{
    // The check is repeated since the choice may have changed while the menu was open.
    if (TableRecord::isEmpty(StoInfo->Cargo) || count <= 0)
        return;
    const TableRecord source(StoInfo->Cargo);
    const TableRef from = chosenTable();
    const TableRef to{static_cast<int>(reon), static_cast<int>(sto)};
    // The buttons follow what the database really moved (only the orders still
    // open on the source table), not the figures the menu was built with.
    const MoveResult moved = moveOrders(from, to, keys, SysUsr()->get("Sifra").toText());
    // After a failure the buttons and lists stay as they were.
    if (!moved.ok)
        return;
    if (moved.count == 0) {
        // Another till settled or moved them meanwhile: the list shows what is left.
        gui::prompt().message(this, "Obavestenje",
                              cp852("Nijedna porudžbina nije prebačena: označene porudžbine više nisu "
                                    "otvorene na ovom stolu."));
        StoSelect(StoInfo->Cargo);
        return;
    }

    // From 3 orders worth 900.00, moving two worth 500.00 leaves 1 and 400.00, still Own. Moving
    // all three leaves 0, and the table becomes Free.
    const int64_t left = source.porudzbina() - moved.count;
    StoProperty(from.reon, from.sto, left, source.iznos() - moved.amount,
                left > 0 ? tablestate::Own : tablestate::Free);
    gui::TImgButton *target = tableButton(reon, sto);
    // A target without a button on this panel cannot be shown as chosen, so the source table stays
    // chosen and its lists are read again.
    if (!target) {
        StoSelect(StoInfo->Cargo);
        return;
    }
    const TableRecord received(target->Cargo);
    StoProperty(reon, sto, received.porudzbina() + moved.count, received.iznos() + moved.amount, tablestate::Own);
    // The choice follows the orders to their new table. This comes last, as it replaces the record
    // in StoInfo->Cargo.
    StoSelect(target->Cargo);
}

void TKonobar::PorRk()
{
    if (DsPor->Empty() || TableRecord(StoInfo->Cargo).state() != tablestate::Own)
        return;
    const OrderPick orders = ordersToSettle(readOrderList(*DsPor));
    const int answer = gui::ALERTBOX(this, cp852("Pažnja"), cp852("Staviti na račun kuće"), {"Ne", "Da"},
                                     gui::sysicon::Question);
    // The answer is the position of the button counted from 1, so 2 is "Da". Any other answer,
    // such as 1 for "Ne", changes nothing.
    if (answer != 2)
        return;
    const std::string key = putOnHouse(chosenTable(), orders);
    // An empty key means there is no receipt: nothing is refreshed and nothing is printed.
    if (key.empty())
        return;
    refreshChosenTable();
    Report(key);
}

void TKonobar::Racuni()
{
    openReceiptReview(this);
}

void TKonobar::Presek()
{
    const std::string title = cp852("Pažnja");
    // Answer 2 is the non-fiscal report and 3 the fiscal one. Without a driver the fiscal choice
    // does nothing.
    const int kind = gui::ALERTBOX(this, title, "Presek stanja Konobara ?", {"Ne", "Nefiskalni", "Fiskalni"},
                                   gui::sysicon::Question);
    if (kind == 2) {
        nonFiscalInterimCut(this);
    } else if (kind == 3 && Fp) {
        // Asked before the report starts. Dnevni instead passes its question along as a function,
        // so that fiscalDailyReport decides if and when it is asked.
        const bool articles = gui::ALERTBOX(this, title, cp852("Izveštaj artikala fiskalnog preseka ?"),
                                            {"Ne", "Da"}, gui::sysicon::Question)
                              == 2;
        fiscalInterimCut(this, *Fp, articles);
    }
}

void TKonobar::Dnevni()
{
    const std::string title = cp852("Pažnja");
    const int kind = gui::ALERTBOX(this, title, cp852("Dnevni izveštaj ?"), {"Ne", "Nefiskalni", "Fiskalni"},
                                   gui::sysicon::Question);
    if (kind == 2) {
        nonFiscalDailyReport(this);
    } else if (kind == 3 && Fp) {
        fiscalDailyReport(this, *Fp, [this, title] {
            return gui::ALERTBOX(this, title, cp852("Izveštaj artikala fiskalnog dnevnog ?"), {"Ne", "Da"},
                                 gui::sysicon::Question)
                   == 2;
        });
    }
}

void TKonobar::Report(const std::string &receiptKey)
{
    printFinalBill(this, receiptKey);
}

void TKonobar::Nepotvrdjeni()
{
    if (!Fp)
        return;
    using fiscal::FpStanje;
    if (fiscal::fpUnconfirmed({FpStanje::Pending, FpStanje::Sending, FpStanje::Opened, FpStanje::Failed}).empty()) {
        // Receipts left for checking have no confirmed fiscal receipt either: they wait for the administrator.
        const bool checking = !fiscal::fpLeftForChecking().empty();
        gui::prompt().message(this, "Obavestenje",
                              checking ? cp852("Nijedan račun ove kase ne čeka izdavanje fiskalnog isečka; "
                                               "računi označeni za proveru čekaju administratora.")
                                       : cp852("Svi računi ove kase imaju fiskalni isečak."));
        return;
    }
    fiscal::fpRecover(this, *Fp);
    // The panel is made active again after the driver's work, for the reason given in Naplata.
    activateWindow();
}

gui::TImgButton *TKonobar::tableButton(int64_t reon, int64_t sto) const
{
    // Null comes back both for an unknown area and for a table without a button, so the caller has
    // to test the result.
    TAreaPage *page = pageOfArea(reon);
    if (!page)
        return nullptr;
    for (gui::TImgButton *button : page->Tables) {
        const TableRecord record(button->Cargo);
        if (record.reon() == reon && record.sifra() == sto)
            return button;
    }
    return nullptr;
}

void TKonobar::resizeEvent(QResizeEvent *event)
{
    gui::TDialog::resizeEvent(event);
    // A resize can arrive before Create has run ANCHORING; while there are no groups there is
    // nothing to lay out.
    if (!Anchor.groups.empty())
        ONRESIZE(Anchor);
}

void TKonobar::closeEvent(QCloseEvent *event)
{
    // The event is accepted without the base class's handler, so closing the window hides the
    // panel much as Btn4 does.
    event->accept();
}

TAreaPage *TKonobar::pageOfArea(int64_t reon) const
{
    for (TAreaPage *page : aTab) {
        if (page->Cargo.toInt() == reon)
            return page;
    }
    return nullptr;
}

TableRef TKonobar::chosenTable() const
{
    // This makes sense with a table chosen; the actions that use it check StoInfo->Cargo first.
    const TableRecord record(StoInfo->Cargo);
    return TableRef{static_cast<int>(record.reon()), static_cast<int>(record.sifra())};
}

void TKonobar::refreshChosenTable()
{
    const TableRef table = chosenTable();
    // The figures are counted again from the database rather than reduced by what was settled, so
    // changes made at another till are included.
    DsPor->ReFresh();
    Decimal total(0);
    int count = 0;
    // Two remaining orders of 150.00 and 250.00 give 2 and 400.00, and the table stays Own. With
    // none left the total is 0 and the table becomes Free.
    for (DsPor->GoTop(); !DsPor->Empty() && !DsPor->Eof(); DsPor->Skip()) {
        ++count;
        total = total + DsPor->Get(Value("iznos")).toNumber();
    }
    // The loop ends behind the last row, so the data set goes back to a real one.
    DsPor->GoTop();
    StoProperty(table.reon, table.sto, count, total, count == 0 ? tablestate::Free : tablestate::Own);
    StoSelect(StoInfo->Cargo);
}

} // namespace kelvora
