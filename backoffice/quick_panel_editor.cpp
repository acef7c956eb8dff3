/*
 * Edits the quick panels: two tabs of group buttons, and below them one set of article buttons
 * that is refilled for the group last clicked. Each button carries its slot key in Cargo, and the
 * dialogs and deletes work from that key. A right click records the button and its kind, then the
 * menu choice comes back through Operacije. OnFormLoad must run before the window is usable, as it
 * creates the buttons and menu entries. A button changes its look after the database write has
 * succeeded.
 */
#include "backoffice/quick_panel_editor.h"

#include "backoffice/group_button_dialog.h"
#include "backoffice/speed_button_dialog.h"
#include "core/text_utils.h"
#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "grid/dsbrowse.h"
#include "gui/alert_box.h"
#include "gui/edit_string.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/img_button.h"
#include "gui/text.h"
#include "gui/form_controls.h"
#include "station/quick_panels.h"

#include <QMenu>
#include <QPainter>

namespace kelvora {

using dravlink::Value;

namespace {

constexpr const char *ButtonFont = "8.Times New Roman Bold CE";
// A stored picture: a whole BMP file; a button holds it without its file header.
constexpr std::size_t BmpFileHeader = 14;

std::string textOf(const Value &value)
{
    // NULL and other non-text values become "", so callers can trim, compare or decode without a
    // test.
    return value.isText() ? value.toText() : std::string();
}

gui::TImgButton *panelButton(QWidget *parent, QPoint pos)
{
    auto *button = new gui::TImgButton(parent, pos, QuickButtonSize);
    button->setFont(gui::fontFromName(ButtonFont));
    button->CaptionHAlign = 16;
    button->CaptionVAlign = 0;
    button->ImageSize = QSize(24, 24);
    button->setFocusPolicy(Qt::StrongFocus);
    // Makes Qt emit customContextMenuRequested, which OnFormLoad connects to SetOper.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    return button;
}

// The rows of a read, indexed on sifra; no rows when the read failed.
dravlink::TPgTablePtr readIndexed(const TQueryPtr &query)
{
    dravlink::TPgTablePtr ds = dravlink::TPgTable::New(nullptr, Value(query));
    ds->Create();
    // Callers find rows with Seek on this index, so a query read here has to select sifra.
    ds->IndexOn(Value("sifra"));
    return ds;
}

} // namespace

// ------------------------------------------------------------------ TQuickTab

TQuickTab::TQuickTab(QWidget *parent, QPoint pos, QSize size) : TTabPage(parent, pos, size, false)
{
}

void TQuickTab::activate()
{
    // The tab does not open itself: the handler set in TPanelEdt calls SetTab, which also closes
    // the other tab.
    if (TabActivate)
        TabActivate(*this);
}

void TQuickTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect tab = tabRect();
    const QColor line(128, 128, 128);
    const QColor fill = gui::toQColor(BackgroundClr);
    if (!IsMinimized()) {
        const QRect body(0, TabHeight, width(), height() - TabHeight);
        p.fillRect(body, fill);
        p.setPen(line);
        // drawRect draws its right and bottom lines one pixel beyond the given size. With a width
        // of 528 the -1 puts the right line at x 527, the last visible column.
        p.drawRect(body.adjusted(0, 0, -1, -1));
    }
    p.fillRect(tab, fill);
    p.setPen(line);
    // On an open tab the bottom line falls one pixel below the tab rectangle; on a minimized one
    // it stays inside.
    p.drawRect(tab.adjusted(0, 0, -1, IsMinimized() ? -1 : 0));
    p.setPen(gui::toQColor(gui::color::Blue));
    p.setFont(font());
    p.drawText(tab, Qt::AlignCenter, gui::cp852ToQString(Caption));
}

// ------------------------------------------------------------------ TPanelEdt

TPanelEdt::TPanelEdt(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    // The constructor makes the empty containers; the database is first read in OnFormLoad.
    setWindowTitle(QStringLiteral("Brzi panel"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::DarkGray);
    gui::setBottomLeftGeometry(this, pos, size);

    Opcije = new QMenu(this);
    Opcije->setTitle(QStringLiteral("Opcije"));

    const auto makeTab = [this](const char *caption, int colour, double pre, double post) {
        // Both pages get the same rectangle, so SetTab has to keep one of them minimized.
        auto *tab = new TQuickTab(this, {4, 324}, {528, 184});
        tab->Caption = caption;
        tab->BackgroundClr = colour;
        tab->PreOffset = pre;
        tab->PostOffset = post;
        tab->TabActivate = [this](TQuickTab &t) { SetTab(&t); };
        return tab;
    };
    TabPice = makeTab("PICE", gui::color::Neutral, 0, 50);
    TabHrana = makeTab("HRANA", gui::color::Pink, 50, 0);

    SpeedGrp = new gui::Label(this, {4, 300}, {528, 20});
    SpeedGrp->setFont(gui::fontFromName("10.Verdana Bold"));
    gui::setForegroundColor(SpeedGrp, gui::color::Blue);

    SpeedPan = new QWidget(this);
    // A plain child widget shows its parent's background unless this is on, and SetTab gives this
    // panel the colour of the open tab.
    SpeedPan->setAutoFillBackground(true);
    gui::setBottomLeftGeometry(SpeedPan, {4, 4}, {528, 292});
}

void TPanelEdt::OnFormLoad()
{
    // The letter is the second half of the code that Operacije puts together.
    Opcije->addAction(QStringLiteral("Modifikuj"), this, [this] { Operacije("M"); });
    Opcije->addAction(QStringLiteral("Oslobodi"), this, [this] { Operacije("O"); });

    // All groups are read once and looked up per slot, instead of one query per button. Pictures
    // travel as hex text and are decoded below.
    const dravlink::TPgTablePtr groups =
        readIndexed(quickPanelQuery({"select sifra, naziv, encode(slika,'hex') as slika", "from podgrupa", "order by sifra;"}));
    for (TQuickTab *tab : {TabPice, TabHrana}) {
        const char letter = tab == TabPice ? DrinksTab : FoodTab;
        for (int c = 1; c <= GroupColumns; ++c) {
            for (int r = 1; r <= GroupRows; ++r) {
                const std::string key = groupSlotKey(letter, c, r);
                gui::TImgButton *button = panelButton(tab, groupButtonPos(c, r));
                // A slot without a row keeps an empty caption and no picture, but still gets its
                // key and handlers so that it can be filled.
                if (groups->Seek(Value(key))) {
                    button->Caption = std::string(trimBlanks(textOf(groups->get("naziv"))));
                    const std::string picture = dravlink::PGDECODE(textOf(groups->get("slika")));
                    // Image is set directly here, before Create, so the header is cut off by hand:
                    // 1000 bytes leave 986. A picture of 14 bytes or fewer is skipped.
                    if (picture.size() > BmpFileHeader)
                        button->Image = picture.substr(BmpFileHeader);
                }
                button->Cargo = Value(key);
                // Cargo and Caption are read at the click, so a group renamed meanwhile shows its
                // new name.
                connect(button, &QPushButton::clicked, this,
                        [this, button] { SetSp(button->Cargo, Value(button->Caption)); });
                connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint &at) {
                    // Qt reports the point from the top left; SetOper expects it from the bottom
                    // left and converts it back for the popup.
                    SetOper("P", button, gui::bottomLeftPixel(at, button->height()));
                });
                button->Create();
            }
        }
    }
    groups->Destroy();

    for (int c = 1; c <= ArticleColumns; ++c) {
        for (int r = 1; r <= ArticleRows; ++r) {
            gui::TImgButton *button = panelButton(SpeedPan, articleButtonPos(c, r));
            // The pair is group and slot. The group stays Nil until SetSp fills it in.
            button->Cargo = Value::array({Value(), Value(articleSlotKey(c, r))});
            connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint &at) {
                SetOper("S", button, gui::bottomLeftPixel(at, button->height()));
            });
            button->Create();
        }
    }
    // Opens the drinks tab and, through SetSp, hides the article panel until a group is clicked.
    SetTab(TabPice);
}

void TPanelEdt::SetTab(TQuickTab *tab)
{
    // Both tabs are closed first, so the call also works for a tab that is already open.
    for (TQuickTab *t : {TabPice, TabHrana})
        if (!t->IsMinimized())
            t->Minimize();
    tab->Maximize();
    gui::setBackgroundColor(SpeedPan, tab->BackgroundClr);
    // The articles shown belong to a group on the tab being left, so the choice is cleared.
    SetSp(Value(), Value());
}

void TPanelEdt::SetSp(const dravlink::Value &cGrupa, const dravlink::Value &cNaziv)
{
    SpeedGrp->SetCaption(cGrupa.isNil() ? std::string() : textOf(cGrupa) + " " + textOf(cNaziv));
    if (cGrupa.isNil()) {
        // Hiding the panel keeps its buttons out of reach while no group is chosen; modifySpeed
        // and freeSlot rely on a group in Cargo.
        SpeedPan->hide();
        return;
    }
    // The outer join keeps a slot whose article no longer exists: it shows its picture with an
    // empty caption.
    TQueryPtr q = quickPanelQuery({"select g.sifra, a.naziv, encode(g.slika,'hex') as slika",
                                   "from (select * from subgrupa where podgrupa=$GRUPA) g",
                                   "left outer join artikli a on a.sifra=g.artikal", "order by g.sifra;"});
    q->set("Grupa", cGrupa);
    const dravlink::TPgTablePtr speed = readIndexed(q);
    for (QObject *child : SpeedPan->children()) {
        auto *button = qobject_cast<gui::TImgButton *>(child);
        if (!button)
            continue;
        const Value key = button->Cargo.at(1);
        if (speed->Seek(key)) {
            button->SetImage(dravlink::PGDECODE(textOf(speed->get("slika"))));
            button->SetCaption(std::string(trimBlanks(textOf(speed->get("naziv")))));
        } else {
            // The buttons are reused from group to group, so an unused slot must be wiped or it
            // would show the previous group's article.
            button->SetImage("");
            button->SetCaption("");
        }
        // Empty slots get the group as well, since "Modifikuj" on one needs both keys to write its
        // row.
        button->Cargo = Value::array({cGrupa, key});
    }
    speed->Destroy();
    SpeedPan->show();
}

void TPanelEdt::SetOper(const std::string &kind, gui::TImgButton *button, QPoint pos)
{
    // popup returns at once and the choice arrives later, so button and kind are kept in members
    // for Operacije.
    oOper = button;
    cOper = kind;
    button->setFocus(Qt::PopupFocusReason);
    Opcije->popup(button->mapToGlobal(gui::qtPixel(pos, button->height())));
}

void TPanelEdt::Operacije(const std::string &item)
{
    gui::TImgButton *button = oOper;
    // Kind and action make one code: "P" for a group button and "M" for modify give "PM".
    const std::string code = cOper + item;
    if (button) {
        if (code == "PM")
            modifyGroup(button);
        else if (code == "PO")
            freeSlot(button, true);
        else if (code == "SM")
            modifySpeed(button);
        else if (code == "SO")
            freeSlot(button, false);
    }
    // Cleared after use, so a call without a new SetOper finds no button and does nothing.
    oOper = nullptr;
    cOper.clear();
}

void TPanelEdt::modifyGroup(gui::TImgButton *button)
{
    TPanelBtn dialog(this);
    dialog.InpParam->set("Sifra", button->Cargo);
    dialog.Create();
    dialog.centerOver();
    // Result 1 is what saveSlot sets after a successful write; otherwise the button stays as it
    // was.
    if (dialog.ShowModal(dialog.EdtNaziv) == 1) {
        button->SetCaption(std::string(trimBlanks(textOf(dialog.OutParam->get("Naziv")))));
        button->SetImage(textOf(dialog.OutParam->get("Image")));
    }
    dialog.Destroy();
}

void TPanelEdt::modifySpeed(gui::TImgButton *button)
{
    TPanelSpd dialog(this);
    // An article slot needs two keys, as the same slot code occurs in every group.
    dialog.InpParam->set("Grupa", button->Cargo.at(0));
    dialog.InpParam->set("Sifra", button->Cargo.at(1));
    dialog.Create();
    dialog.centerOver();
    if (dialog.ShowModal(dialog.Brw) == 1) {
        button->SetCaption(std::string(trimBlanks(textOf(dialog.OutParam->get("Naziv")))));
        button->SetImage(textOf(dialog.OutParam->get("Image")));
    }
    dialog.Destroy();
}

void TPanelEdt::freeSlot(gui::TImgButton *button, bool group)
{
    const char *question = group ? "Osloboditi dugme grupe ?" : "Osloboditi dugme brzog biranja ?";
    if (gui::ALERTBOX(this, "Paznja", question, {"Ne", "Da"}, 12) != 2)
        return;
    TQueryPtr q;
    if (group) {
        q = quickPanelQuery({"delete from podgrupa", "where sifra=$SIFRA;"});
        q->set("Sifra", button->Cargo);
    } else {
        q = quickPanelQuery({"delete from subgrupa", "where podgrupa=$GRUPA and sifra=$SIFRA;"});
        q->set("Grupa", button->Cargo.at(0));
        q->set("Sifra", button->Cargo.at(1));
    }
    // After a failed delete the button keeps its look, matching the row that is still stored.
    // Cargo is not touched on success either, so the freed slot can be filled again.
    if (!dravlink::PGEXEC(Value(q)))
        return;
    button->SetCaption("");
    button->SetImage("");
}

gui::TImgButton *TPanelEdt::groupButton(const std::string &key) const
{
    for (TQuickTab *tab : {TabPice, TabHrana})
        for (QObject *child : tab->children())
            if (auto *button = qobject_cast<gui::TImgButton *>(child))
                if (button->Cargo.isText() && button->Cargo.toText() == key)
                    return button;
    return nullptr;
}

gui::TImgButton *TPanelEdt::speedButton(const std::string &key) const
{
    for (QObject *child : SpeedPan->children())
        if (auto *button = qobject_cast<gui::TImgButton *>(child))
            if (textOf(button->Cargo.at(1)) == key)
                return button;
    return nullptr;
}

} // namespace kelvora
