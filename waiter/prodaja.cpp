/*
 * Runs the order screen: it takes an order key, shows the order's lines and turns keys, clicks and
 * search text into changes of one OrderLines. runProdaja drives it in a fixed order: InpParam,
 * TakeKey, Create, an event loop until Racun or Kraj sets a result or the program is to end, then
 * Destroy. Article buttons use the same path as typing: ArtSelect fills the search line and posts
 * Enter, and PretragaKeyClick passes the text to TakeSearchLine. OrderKeys sits in front of the
 * widgets and catches the order's keys wherever the focus is. The grid is not told of data
 * changes, so the methods here refresh it.
 */
#include "waiter/prodaja.h"

#include "core/codepage.h"
#include "grid/pselect.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/edit_string.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/img_button.h"
#include "gui/keys.h"
#include "core/number_picture.h"
#include "gui/placement_qt.h"
#include "gui/prompt.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "app/appsys.h"
#include "gui/quit_request.h"
#include "waiter/alarm.h"
#include "waiter/kasa_browse.h"
#include "waiter/order_lines.h"
#include "waiter/order_ticket.h"
#include "station/quick_panels.h"
#include "waiter/till_documents.h"
#include "core/text_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const TotalPicture = "999,999,999.99";
const char *const TableAmountPicture = "999,999.99";
const char *const QuickButtonFont = "8.Times New Roman Bold CE";
const char *const InfoFont = "8.Verdana Bold";

constexpr int TabRowHeight = 24;
constexpr int ClockIntervalMs = 1000;

// The icons of the three actions.
constexpr int IconStornoSve = 162; // a red no-entry disc with a green tick
constexpr int IconStorno = 161;    // a red no-entry disc
constexpr int IconNaplati = gui::icon::Pay;

// A plain Qt widget placed like the program's controls: at its bottom-left
// position when created, hidden until then.
template <class Widget>
class Placed : public Widget, public gui::Control
{
public:
    // Widget is the first base and so already built when gui::Control receives the pointer to it.
    Placed(QWidget *parent, QPoint pos, QSize size) : Widget(parent), gui::Control(this, pos, size) {}
};

QLabel *makeStatic(QWidget *parent, QPoint pos, QSize size, const char *font, int background, int foreground,
                   Qt::Alignment alignment)
{
    auto *label = new Placed<QLabel>(parent, pos, size);
    // Without a font name the label keeps the font it inherits, as Panel does.
    if (font)
        label->setFont(gui::fontFromName(font));
    gui::setBackgroundColor(label, background);
    gui::setForegroundColor(label, foreground);
    label->setAlignment(alignment);
    return label;
}

gui::TBoxGroup *makeGroup(QWidget *parent, QPoint pos, QSize size, const char *caption)
{
    auto *group = new gui::TBoxGroup(parent, pos, size);
    group->setTitle(QString::fromLatin1(caption));
    group->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    gui::setBackgroundColor(group, gui::color::Blue);
    gui::setForegroundColor(group, gui::color::Cyan);
    return group;
}

QLabel *makeInfo(QWidget *group, QPoint pos, QSize size, Qt::Alignment horizontal = Qt::AlignHCenter)
{
    return makeStatic(group, pos, size, InfoFont, gui::color::Blue, gui::color::Neutral,
                      horizontal | Qt::AlignVCenter);
}

gui::TIcon *makeIcon(QWidget *parent, QPoint pos, int number)
{
    auto *icon = new gui::TIcon(parent, pos, QSize(48, 48));
    icon->setIconNumber(number);
    return icon;
}

void setText(QLabel *label, const std::string &cp852Text)
{
    // Program texts are cp852 bytes and must be converted before Qt shows them.
    label->setText(gui::cp852ToQString(cp852Text));
}

// The characters that, typed anywhere on the screen, go to the search line.
bool isSearchCharacter(int code)
{
    // Codes above 255 must stop here, since the cast below would fold them onto letters: 321 would
    // become 65, an "A".
    if (code <= 0 || code > 255)
        return false;
    const char c = static_cast<char>(code);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // The accented letters are converted to cp852, one byte each, so that find can compare them
    // with a single char.
    static const std::string others = std::string("@*. ") + cp852("ŠĐŽČĆšđžčć");
    return others.find(c) != std::string::npos;
}

// The order loop's keys. The screen's control takes every key first (so the
// search line already holds a typed character); only then does the loop act.
class OrderKeys : public QObject
{
public:
    explicit OrderKeys(TProdaja &screen) : m_screen(screen) {}

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // sendEvent below brings the same event through this application-wide filter again; the
        // flag lets that second pass go to the widget, where otherwise the filter would call
        // itself without end.
        if (m_dispatching || event->type() != QEvent::KeyPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(receiver);
        // Qt offers a key to the native window object before the widget. That object is no QWidget
        // and falls out here, so a press is acted on once. Keys for another window, such as a
        // message box, are left alone too.
        if (!widget || widget->window() != &m_screen)
            return false;
        const int code = gui::keyCode(*static_cast<QKeyEvent *>(event));
        const OrderKey action = orderKeyAction(code);
        if (action == OrderKey::None)
            return false;
        // The flag covers the delivery alone and is cleared before act, which sends key events of
        // its own.
        m_dispatching = true;
        QCoreApplication::sendEvent(receiver, event);
        m_dispatching = false;
        // Handled here: accepted, it goes on to no parent.
        event->accept();
        act(action, code);
        return true;
    }

private:
    void act(OrderKey action, int code)
    {
        gui::TEditString *search = m_screen.EdtPretraga;
        switch (action) {
        case OrderKey::None:
            break;
        case OrderKey::Close:
            m_screen.Racun();
            break;
        case OrderKey::Cancel:
            // Delete cancels the order's current line even when it was pressed in the search line.
            m_screen.Brw->setFocus(Qt::OtherFocusReason);
            m_screen.Storno();
            break;
        case OrderKey::Plus:
        case OrderKey::Minus:
            // With the focus elsewhere the search line has received no character, and a Backspace
            // would remove one typed earlier.
            if (search->hasFocus()) {
                // The search line has just taken the "+" or "-": take it back.
                const std::unique_ptr<QKeyEvent> backspace = gui::makeKeyEvent(QEvent::KeyPress, gui::key::Backspace);
                QCoreApplication::sendEvent(search, backspace.get());
            }
            m_screen.Brw->setFocus(Qt::OtherFocusReason);
            if (action == OrderKey::Plus)
                m_screen.IncrPlus();
            else
                m_screen.IncrMinus();
            break;
        case OrderKey::Search:
            // If the search line has the focus, the delivery in eventFilter has already put the
            // character in; sending it again would double it.
            if (!search->hasFocus()) {
                search->setFocus(Qt::OtherFocusReason);
                // Handed over at once rather than posted: keys of a barcode
                // reader already waiting in the queue must not overtake it.
                const std::unique_ptr<QKeyEvent> typed = gui::makeKeyEvent(QEvent::KeyPress, code);
                // This event passes the filter as well, but the search line now has the focus, so
                // that pass delivers the character and adds nothing.
                if (typed)
                    QCoreApplication::sendEvent(search, typed.get());
            }
            break;
        }
    }

    TProdaja &m_screen;
    bool m_dispatching = false;
};

} // namespace

OrderKey orderKeyAction(int code)
{
    switch (code) {
    case gui::key::End:
        return OrderKey::Close;
    case gui::key::Delete:
        return OrderKey::Cancel;
    case '+':
        return OrderKey::Plus;
    case '-':
        return OrderKey::Minus;
    default:
        // None leaves the key to Qt's normal route, as for Enter, which the search line handles
        // itself.
        return isSearchCharacter(code) ? OrderKey::Search : OrderKey::None;
    }
}

// Builds the fixed controls, their handlers and their anchoring entries. No order data is read
// here, and the quick buttons follow in OnFormLoad, because their number and texts come from the
// database.
TProdaja::TProdaja(QWidget *owner, QPoint pos, QSize size) : gui::ModalForm(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Prodaja"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::Blue);
    gui::setBottomLeftGeometry(this, pos, size);

    Panel = makeStatic(this, QPoint(252, 4), QSize(536, 512), nullptr, gui::color::Blue, gui::color::Neutral,
                       Qt::AlignLeft | Qt::AlignTop);

    // The two tab pages share one place; the tab row lies over the top of both.
    TabPice = new Placed<QWidget>(Panel, QPoint(4, 324), QSize(528, 184));
    TabHrana = new Placed<QWidget>(Panel, QPoint(4, 324), QSize(528, 184));
    for (QWidget *page : {TabPice, TabHrana})
        gui::setBackgroundColor(page, gui::color::ButtonFace);
    // The row's bottom is at 324 + 184 - 24 = 484 and its top at 508, level with the top of the
    // pages.
    Tabs = new Placed<QTabBar>(Panel, QPoint(4, 324 + 184 - TabRowHeight), QSize(528, TabRowHeight));
    Tabs->addTab(QStringLiteral("PICE"));
    Tabs->addTab(QStringLiteral("HRANA"));
    Tabs->setExpanding(true);
    Tabs->setFocusPolicy(Qt::TabFocus);
    // Needed beside currentChanged, which is silent when the current tab is clicked again; such a
    // click closes the open article group. A click beside the tabs gives -1 and is ignored.
    connect(Tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            SetTab(index == 0 ? TabPice : TabHrana);
    });
    // Catches changes made without the mouse. It is connected after addTab because adding the
    // first tab already changes the current index, and SetTab uses SpeedGrp and SpeedPan, which
    // are made further down.
    connect(Tabs, &QTabBar::currentChanged, this, [this](int index) { SetTab(index == 0 ? TabPice : TabHrana); });

    SpeedGrp = makeStatic(Panel, QPoint(4, 300), QSize(528, 20), "10.Verdana Bold", gui::color::Blue,
                          gui::color::ButtonFace, Qt::AlignCenter);
    SpeedPan = new Placed<QWidget>(Panel, QPoint(4, 4), QSize(528, 292));

    Brw = new TKasaBrowse(this, QPoint(4, 92), QSize(240, 424));
    Brw->FntName = "Courier New CE";
    Brw->FntSize = 10;
    Brw->ColNames = {"rbr", "naziv", "kol", "cena", "iznos"};
    // Pictures belong to ColNames by position. The name has a plain 15 in place of a picture,
    // matching the length to which the item query cuts naziv.
    Brw->ColPictures = {Value("999"), Value(15), Value("999.999"), Value("9,999.99"), Value("9,999,999.99")};

    EdtPretraga = new gui::TEditString(this, QPoint(4, 520), QSize(212, 20));
    EdtPretraga->setFont(gui::fontFromName("12.Courier New CE Bold"));
    gui::setForegroundColor(EdtPretraga, gui::color::Blue);
    EdtPretraga->Length = 100;
    EdtPretraga->setFocusPolicy(Qt::StrongFocus);
    EdtPretraga->KeyBoard = [this](int key, gui::TEditString &) { PretragaKeyClick(key); };

    BtnTrazi = new Placed<QPushButton>(this, QPoint(220, 520), QSize(24, 20));
    BtnTrazi->setText(QStringLiteral("..."));
    // Buttons in a Qt dialog are auto-default unless told otherwise, and Enter in the search line
    // could then press this one.
    BtnTrazi->setAutoDefault(false);
    BtnTrazi->setDefault(false);
    gui::setBackgroundColor(BtnTrazi, gui::color::ButtonFace);
    gui::setForegroundColor(BtnTrazi, gui::color::ButtonText);

    LblIznos = makeStatic(this, QPoint(4, 64), QSize(240, 24), "16.Verdana Bold", gui::color::Blue,
                          gui::color::Neutral, Qt::AlignRight | Qt::AlignVCenter);
    LblRacun = makeStatic(this, QPoint(4, 544), QSize(240, 20), "14.Verdana Bold", gui::color::Blue,
                          gui::color::Neutral, Qt::AlignCenter);

    GrpDatum = makeGroup(this, QPoint(252, 520), QSize(92, 44), "Datum");
    LblDatum = makeInfo(GrpDatum, QPoint(8, 4), QSize(80, 20));
    GrpVreme = makeGroup(this, QPoint(352, 520), QSize(80, 44), "Vreme");
    LblVreme = makeInfo(GrpVreme, QPoint(8, 4), QSize(68, 20));
    GrpReon = makeGroup(this, QPoint(440, 520), QSize(52, 44), "Reon");
    LblReon = makeInfo(GrpReon, QPoint(8, 4), QSize(40, 20));
    GrpSto = makeGroup(this, QPoint(500, 520), QSize(112, 44), "Sto");
    LblSto = makeInfo(GrpSto, QPoint(8, 4), QSize(20, 20));
    LblStoIznos = makeInfo(GrpSto, QPoint(32, 4), QSize(76, 20), Qt::AlignRight);
    GrpKonobar = makeGroup(this, QPoint(620, 520), QSize(168, 44), "Konobar");
    LblKonobar = makeInfo(GrpKonobar, QPoint(8, 4), QSize(156, 20));

    IcoStornoSve = makeIcon(this, QPoint(4, 4), IconStornoSve);
    // The icons call the same methods as the keys: Storno is also on Delete and Racun on End.
    // StornoSve has no key in orderKeyAction.
    IcoStornoSve->Activate = [this](QPoint, gui::TIcon &) { StornoSve(); };
    IcoStorno = makeIcon(this, QPoint(96, 4), IconStorno);
    IcoStorno->Activate = [this](QPoint, gui::TIcon &) { Storno(); };
    IcoNaplati = makeIcon(this, QPoint(196, 4), IconNaplati);
    IcoNaplati->Activate = [this](QPoint, gui::TIcon &) { Racun(); };

    // Passed on by PretragaKeyClick for the case that a search finds several articles; the list
    // opens at the search line.
    Chooser = [this](const dravlink::TResultPtr &rows) {
        return grid::PSELECT(this, EdtPretraga, rows, 10, 440);
    };

    // These calls just collect entries. ANCHORING uses them in Create, after OnFormLoad has added
    // those of the quick buttons.
    anchor(Panel, "XF", "YF", "XR", "YR");
    anchor(TabPice, "XC", "YC", "XC", "YC");
    anchor(TabHrana, "XC", "YC", "XC", "YC");
    anchor(Tabs, "XC", "YC", "XC", "YC");
    anchor(SpeedGrp, "XC", "YC", "XC", "YC");
    anchor(SpeedPan, "XC", "YC", "XC", "YC");
    anchor(Brw, "XF", "YF", "XF", "YR");
    anchor(EdtPretraga, "XF", "YR", "XF", "YF");
    anchor(BtnTrazi, "XF", "YR", "XF", "YF");
    anchor(LblRacun, "XF", "YR", "XF", "YF");
    anchor(GrpDatum, "XF", "YR", "XF", "YF");
    anchor(GrpVreme, "XF", "YR", "XF", "YF");
    anchor(GrpReon, "XF", "YR", "XF", "YF");
    anchor(GrpSto, "XF", "YR", "XF", "YF");
    anchor(GrpKonobar, "XF", "YR", "XR", "YF");
    // Positions count from the bottom: these keep theirs, as Qt would keep the top.
    for (QWidget *fixed : std::initializer_list<QWidget *>{LblIznos, IcoStornoSve, IcoStorno, IcoNaplati})
        anchor(fixed, "XF", "YF", "XF", "YF");
}

TProdaja::~TProdaja() = default;

// Needs Reon and Sto in InpParam and must come before Create. On failure KeyError holds the
// message and m_lines stays null, which Create and the order actions take as a sign to do nothing.
bool TProdaja::TakeKey()
{
    const NewOrderKey key = openOrderKey(InpParam->get("Reon"), InpParam->get("Sto"));
    DokId = key.key;
    KeyError = key.message;
    if (!HasKey())
        return false;
    m_lines = std::make_unique<OrderLines>(DokId);
    // Set before the lines are read, so the label follows the total from the first sum on.
    m_lines->IznosChanged = [this](const Decimal &iznos) { setText(LblIznos, formatNumber(iznos, TotalPicture)); };
    Brw->DataSet = m_lines->Ds();
    // A new session after a lost connection holds the order again.
    if (const dravlink::TDravlinkPtr db = oPg()) {
        // The hook gets its own copy of the key and does not reach into the screen. Destroy
        // removes it again.
        const std::string dokId = DokId;
        m_reconnectHook = db->onReconnect([dokId] { holdOrder(dokId); });
    }
    return true;
}

void TProdaja::anchor(QWidget *control, const char *posX, const char *posY, const char *sizeX, const char *sizeY)
{
    Anchor.entries.push_back({gui::placedWindow(control), {posX, posY}, {sizeX, sizeY}});
}

// This and the three accessors below use m_lines unchecked: they may be called only after TakeKey
// has returned true.
const TQueryPtr &TProdaja::Qry() const
{
    return m_lines->Qry();
}

const dravlink::TPgTablePtr &TProdaja::Ds() const
{
    return m_lines->Ds();
}

Decimal TProdaja::GetIznos() const
{
    return m_lines->GetIznos();
}

Decimal TProdaja::SetIznos(const Decimal &iznos)
{
    return m_lines->SetIznos(iznos);
}

void TProdaja::Create()
{
    if (!m_lines)
        return;
    // The grid shows the rows, so they are read first.
    m_lines->Create();
    gui::Control::createChildren(this);
    // Comes after createChildren, so the quick buttons made here call Create themselves.
    OnFormLoad();
    // Last, when the entries of the quick buttons are in Anchor as well.
    ANCHORING(Anchor);
}

void TProdaja::Destroy()
{
    // The window goes before the rows, because its grid still refers to the data set. After that
    // the hold on the order is released and the reconnect hook removed, so a later reconnect does
    // not take the hold again.
    gui::ModalForm::Destroy();
    if (m_lines) {
        m_lines->Destroy();
        releaseOrder(DokId);
        if (const dravlink::TDravlinkPtr db = oPg())
            db->removeReconnectHook(m_reconnectHook);
    }
}

void TProdaja::makeGroupButtons(QWidget *page, const std::vector<QuickButton> &buttons)
{
    for (const QuickButton &b : buttons) {
        auto *button = new gui::TImgButton(page, b.pos, QuickButtonSize);
        button->setFont(gui::fontFromName(QuickButtonFont));
        button->Caption = b.caption;
        button->CaptionHAlign = 16;
        button->CaptionVAlign = 0;
        button->ImageSize = QSize(24, 24);
        // The group's id travels with its button and is what SetSp receives on a click.
        button->Cargo = b.id;
        button->SetImage(b.picture);
        connect(button, &QPushButton::clicked, this,
                [this, button] { SetSp(button->Cargo, Value(button->Caption)); });
        anchor(button, "XC", "YC", "XC", "YC");
        button->Create();
        GroupButtons.push_back(button);
    }
}

void TProdaja::makeArticleButtons()
{
    // The buttons are made once and refilled by SetSp for each group. SetSp matches them by index,
    // so this nesting matters: column by column, the button sits at (column - 1) x ArticleRows +
    // row - 1. With 4 rows, column 2 row 1 would be index 4.
    for (int column = 1; column <= ArticleColumns; ++column) {
        for (int row = 1; row <= ArticleRows; ++row) {
            auto *button = new gui::TImgButton(SpeedPan, articleButtonPos(column, row), QuickButtonSize);
            button->setFont(gui::fontFromName(QuickButtonFont));
            button->Caption = "";
            button->CaptionHAlign = 16;
            button->CaptionVAlign = 0;
            button->ImageSize = QSize(24, 24);
            // A pair: the article's code, which ArtSelect reads, and the key of the slot. The code
            // stays empty until SetSp fills the button.
            button->Cargo = Value::array({Value(), Value(articleSlotKey(column, row))});
            // Cargo is read at the moment of the click, because SetSp replaces it whenever another
            // group is opened.
            connect(button, &QPushButton::clicked, this, [this, button] { ArtSelect(button->Cargo.at(0)); });
            anchor(button, "XC", "YC", "XC", "YC");
            button->Create();
            ArticleButtons.push_back(button);
        }
    }
}

void TProdaja::OnFormLoad()
{
    // One read of the groups serves both tabs; the data set can go once the buttons are made.
    const dravlink::TPgTablePtr groups = dravlink::TPgTable::New(nullptr, Value(groupQuery()));
    groups->Create();
    makeGroupButtons(TabPice, groupButtons(*groups, DrinksTab));
    makeGroupButtons(TabHrana, groupButtons(*groups, FoodTab));
    groups->Destroy();
    makeArticleButtons();
    Tabs->raise();

    // The screen opens on the first tab with no group chosen, so the article panel starts hidden.
    SetTab(TabPice);

    setText(LblReon, InpParam->get("Reon").toDisplay());
    setText(LblSto, InpParam->get("Sto").toDisplay());
    // This is the table's amount as the caller passed it in; it does not follow the lines taken
    // here, unlike LblIznos.
    setText(LblStoIznos, formatNumber(InpParam->get("Iznos").toNumber(), TableAmountPicture));
    const TTypePtr usr = SysUsr();
    setText(LblKonobar, std::string(trimBlanks(usr->get("Ime").toText())) + " " + std::string(trimBlanks(usr->get("Prezime").toText())));
    setText(LblRacun, formatDocumentKey(DokId));
    // The lines' Create has summed the rows stored under the key.
    SetIznos(GetIznos());
}

void TProdaja::SetTab(QWidget *page)
{
    TabPice->setVisible(page == TabPice);
    TabHrana->setVisible(page == TabHrana);
    {
        // Without the blocker, setCurrentIndex would emit currentChanged and call SetTab a second
        // time.
        const QSignalBlocker quiet(Tabs);
        Tabs->setCurrentIndex(page == TabPice ? 0 : 1);
    }
    Tabs->raise();
    // The caption's text and the article panel take the colour of the visible page, so they show
    // which tab they belong to.
    const int pageColour = gui::fromQColor(page->palette().color(QPalette::Window));
    gui::setForegroundColor(SpeedGrp, pageColour);
    gui::setBackgroundColor(SpeedPan, pageColour);
    // Empty values mean no group: the articles of the tab just left must not stay on show.
    SetSp(Value(), Value());
}

void TProdaja::SetSp(const Value &grupa, const Value &naziv)
{
    setText(SpeedGrp, groupCaption(grupa, naziv));
    // The buttons keep their old contents, but these are out of sight with the panel and are
    // replaced before it is shown again.
    if (grupa.toText().empty()) {
        SpeedPan->hide();
        return;
    }
    // The articles are read anew each time a group is opened, so catalogue changes appear without
    // reopening the screen.
    const dravlink::TPgTablePtr articles = dravlink::TPgTable::New(nullptr, Value(groupArticlesQuery(grupa)));
    articles->Create();
    const std::vector<QuickButton> panel = articleSlots(*articles);
    articles->Destroy();
    // Bounded by both lists, so a difference in length reads past neither.
    for (size_t i = 0; i < ArticleButtons.size() && i < panel.size(); ++i) {
        gui::TImgButton *button = ArticleButtons[i];
        button->SetImage(panel[i].picture);
        button->SetCaption(panel[i].caption);
        button->Cargo = Value::array({panel[i].id, Value(panel[i].key)});
        // A slot without an article to show hides its button; the button itself is kept for the
        // next group.
        button->setVisible(panel[i].shown);
    }
    SpeedPan->show();
}

void TProdaja::ArtSelect(const Value &tillCode)
{
    // A button whose article the catalogue no longer holds names nothing: said
    // at once, not a press that does nothing.
    if (std::string(trimBlanks(tillCode.toText())).empty()) {
        EdtPretraga->SetData("");
        PRODAJASTOP(this);
        keepSearchFocus();
        return;
    }
    // What is already in the search line is passed along with the till code, so the new text is
    // formed from both.
    EdtPretraga->SetData(articleButtonText(EdtPretraga->GetData(), tillCode.toText()));
    // Posted, not sent: the click handler finishes first, and Enter then arrives as if typed and
    // ends in PretragaKeyClick.
    gui::postKeyCode(EdtPretraga, gui::key::Enter);
}

void TProdaja::keepSearchFocus()
{
    EdtPretraga->setFocus(Qt::OtherFocusReason);
    // Enter moves on from an entry field once its handler returns: the search
    // line takes the focus back then, ready for the next article.
    QPointer<gui::TEditString> field = EdtPretraga;
    QTimer::singleShot(0, this, [field] {
        if (field && field->isEnabled())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void TProdaja::PretragaKeyClick(int key)
{
    if (key != gui::key::Enter || !m_lines)
        return;
    const std::string typed = std::string(trimBlanks(EdtPretraga->GetData()));
    // Enter on an empty or blank line leaves the order alone and does not pull the focus back.
    if (typed.empty())
        return;
    // Returns after the pick list, if one was needed, has been closed.
    switch (m_lines->TakeSearchLine(typed, Chooser)) {
    case SearchLineResult::NotFound:
        PRODAJASTOP(this);
        break;
    case SearchLineResult::Appended:
        // The new line is the last one, and this key takes the grid down to it.
        gui::postKeyCode(Brw, gui::key::CtrlPgDn);
        break;
    // Nothing was added and no alarm is due, so the grid stays as it is.
    case SearchLineResult::NoSearch:
    case SearchLineResult::Failed:
    case SearchLineResult::Cancelled:
    case SearchLineResult::Refused:
        break;
    }
    // The line is emptied whatever the outcome, a refusal included, so the next article starts on
    // a blank field.
    EdtPretraga->SetData("");
    keepSearchFocus();
}

void TProdaja::IncrPlus()
{
    if (!m_lines)
        return;
    m_lines->IncrPlus();
    // One row is enough here, because a changed quantity moves no other line. It is redrawn even
    // when the change was refused.
    Brw->RefreshCurrent();
}

void TProdaja::IncrMinus()
{
    if (!m_lines)
        return;
    m_lines->IncrMinus();
    Brw->RefreshCurrent();
}

void TProdaja::Storno()
{
    if (!m_lines)
        return;
    m_lines->Storno();
    // A deleted line shifts those after it, so the whole grid is drawn again.
    Brw->RefreshAll();
}

void TProdaja::StornoSve()
{
    if (!m_lines)
        return;
    m_lines->StornoSve([this] {
        // Buttons count from 1, so 2 is "Da"; another answer keeps the order.
        return gui::ALERTBOX(this, StornoSveTitle, StornoSveText, {"Ne", "Da"}, gui::sysicon::Question) == 2;
    });
    Brw->RefreshAll();
}

void TProdaja::Racun()
{
    if (!m_lines)
        return;
    // Result 1 ends the loop in runProdaja. If the order could not be closed, the result stays 0
    // and the waiter can go on working on it.
    if (closeOrder(this, *m_lines, InpParam->get("Reon"), InpParam->get("Sto")))
        setModalResult(1);
}

void TProdaja::Kraj()
{
    // Both closeEvent and reject come here, so the same rule holds for each way out. Without a key
    // there is no order to protect and the screen may go.
    if (!m_lines || canLeaveOrder(*m_lines))
        setModalResult(2);
    else
        gui::prompt().message(this, KrajTitle, KrajText);
}

void TProdaja::closeEvent(QCloseEvent *event)
{
    // The order loop ends the screen once Kraj has set its result.
    event->ignore();
    Kraj();
}

void TProdaja::resizeEvent(QResizeEvent *event)
{
    gui::ModalForm::resizeEvent(event);
    // anchor fills just the entries; a resize that comes before ANCHORING has run finds no groups
    // and is left to the base class.
    if (!Anchor.groups.empty())
        ONRESIZE(Anchor);
}

void TProdaja::keyPressEvent(QKeyEvent *event)
{
    // Esc reaches only the control with the focus; it does not close the screen.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    gui::ModalForm::keyPressEvent(event);
}

void TProdaja::reject()
{
    Kraj();
}

// Empty on purpose: the dialog's own done would hide the window and set a result, while here
// runProdaja ends the screen from ModalResult.
void TProdaja::done(int) {}

void TIMER(TProdaja &screen)
{
    const ComputerTime now = computerTime();
    setText(screen.LblDatum, now.date.toString());
    setText(screen.LblVreme, now.time);
}

ProdajaResult runProdaja(QWidget *owner, const OrderTable &table)
{
    ProdajaResult result;
    // A QPointer, since the widget may be deleted while the order screen is open.
    QPointer<QWidget> previousFocus = QApplication::focusWidget();
    TProdaja screen(owner);
    // Set before TakeKey, which asks for a key by Reon and Sto.
    screen.InpParam->set("Reon", table.Reon);
    screen.InpParam->set("Sto", table.Sto);
    screen.InpParam->set("BPor", table.BPor);
    screen.InpParam->set("Iznos", table.Iznos);
    // Nothing has been created yet, so the default result can be returned without Destroy.
    if (!screen.TakeKey()) {
        gui::prompt().message(owner, OrderKeyErrorTitle, screen.KeyError);
        return result;
    }
    screen.Create();

    screen.setWindowModality(Qt::ApplicationModal);
    if (owner && owner->window()->windowHandle()) {
        // Kept above the panel, without making the panel its Qt parent.
        screen.winId();
        screen.windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    screen.centerOver();
    screen.show();
    screen.activateWindow();
    screen.EdtPretraga->setFocus(Qt::OtherFocusReason);

    // The clock runs on the GUI thread's own timer, so it never writes to the
    // screen once the screen is gone.
    QTimer clock;
    clock.setInterval(ClockIntervalMs);
    QObject::connect(&clock, &QTimer::timeout, &screen, [&screen] { TIMER(screen); });
    clock.start();

    OrderKeys keys(screen);
    // Installed on the application, not on the screen, because the filter has to see a key before
    // whichever child has the focus.
    qApp->installEventFilter(&keys);
    // Also left when the program is asked to end: the order stays as its lines are
    // stored, as after a power cut.
    while (screen.ModalResult() == 0 && !gui::quitRequested())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Taken off before the screen is torn down, so no key can start an action on it any more.
    qApp->removeEventFilter(&keys);
    clock.stop();

    // Both values are read before Destroy. ModalResult is 1 for a closed order, 2 for a screen
    // left empty, and 0 when the program was asked to end.
    result.ModalResult = screen.ModalResult();
    result.Iznos = screen.GetIznos();
    // Hidden while still modal: Qt lifts the block on the other windows only when
    // a modal window hides, so a screen made modeless first would leave the panel
    // deaf to the mouse and the keyboard.
    screen.hide();
    screen.setWindowModality(Qt::NonModal);
    screen.Destroy();
    // The owner's window is activated first, so that the focus returns inside an active window.
    if (owner)
        owner->window()->activateWindow();
    if (previousFocus)
        previousFocus->setFocus(Qt::OtherFocusReason);
    return result;
}

} // namespace kelvora
