#pragma once

// TProdaja: the order screen, in which the logged-in waiter takes one new
// order for a table. On the right the quick panel: the drinks and food tabs
// with their group buttons and, under them, the article buttons of the chosen
// group; on the left the order key, the search line, the grid of the order's
// lines, the total and the three action icons; along the top the date, the
// time, the area, the table and the waiter.
//
// Every article taken is at once a kasa_stav row under the order key
// (OrderLines); the kasa_dok header is written when the order is closed.
//
// The waiter panel opens it with runProdaja, which runs the screen's own
// loop: the screen takes every key first, then End closes the order, Delete
// cancels the current line, "+" and "-" change its quantity, and characters
// typed elsewhere go to the search line. A clock writes the date and time
// once a second while the screen is open.
//
//     const ProdajaResult r = runProdaja(panel, {reon, sto, bpor, iznos});
//     if (r.ModalResult == 1)
//         ... the table has one order more, of r.Iznos ...

#include "core/placement.h"
#include "dravlink/decimal.h"
#include "dravlink/tpgtable.h"
#include "dravlink/value.h"
#include "gui/modal_form.h"
#include "waiter/article_search.h"

#include <QPoint>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTabBar;

namespace kelvora::gui {
class TBoxGroup;
class TEditString;
class TIcon;
class TImgButton;
} // namespace kelvora::gui

namespace kelvora {

class OrderLines;
class TKasaBrowse;
struct QuickButton;

class TProdaja : public gui::ModalForm
{
public:
    static constexpr QPoint DefaultPos{345, 132};
    static constexpr QSize DefaultSize{800, 600};

    // New: makes the controls, none of them created yet.
    explicit TProdaja(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);
    ~TProdaja() override;

    // Takes the key of the order on the table of InpParam (an interrupted order of
    // the table, or a new one) and makes the lines' data set. Without a key
    // (KeyError says why) the screen must not be created.
    bool TakeKey();
    // The order key: till code, "258", six digits; fixed for the screen's life.
    std::string DokId;
    // Why no key could be taken (CP852, CR LF between lines), for a box titled
    // "Greska"; empty when the key was taken.
    std::string KeyError = "-";
    bool HasKey() const { return KeyError.empty(); }

    // InpParam (ModalForm): Reon, Sto, BPor and Iznos of the table, written by
    // the opener before Create. OutParam stays empty.

    // Reads the lines stored under the key, creates the controls, builds the
    // quick panels (OnFormLoad) and records the layout for resizing.
    void Create() override;
    // Destroys the window, then releases the lines' rows.
    void Destroy();

    // The order's lines: the item query, the data set and the running total.
    OrderLines &Lines() { return *m_lines; }
    const TQueryPtr &Qry() const;
    const dravlink::TPgTablePtr &Ds() const;
    dravlink::Decimal GetIznos() const;
    // Rounds to two decimals and shows the total; every change goes through it.
    dravlink::Decimal SetIznos(const dravlink::Decimal &iznos);

    // Brings a tab page forward with no group chosen.
    void SetTab(QWidget *page);
    // Shows the article buttons of a group; without a key hides the panel.
    void SetSp(const dravlink::Value &grupa, const dravlink::Value &naziv);

    // An article button: the search line becomes its text, "@" and the till
    // code, and Enter is posted to it, so a number typed first ("2" or "2*") is
    // the quantity. A button without an article raises the alarm.
    void ArtSelect(const dravlink::Value &tillCode);
    // Every key the search line receives; Enter on a non-blank line takes the
    // article (the pick list for several, the alarm for none).
    void PretragaKeyClick(int key);
    void IncrPlus();
    void IncrMinus();
    // Cancels the current line without asking.
    void Storno();
    // Cancels every line after "Ponistiti racun ?" is answered "Da".
    void StornoSve();
    // Closes the order: header, ticket, ModalResult 1. Nothing while it cannot.
    void Racun();
    // The window's close request: ModalResult 2 for an empty order, else the
    // "Zapoceta porudzbina" message.
    void Kraj();
    // A request to close the window, as Kraj answers it (Esc never makes one).
    void reject() override;

    // Shows the rows of an ambiguous search for one to be picked; PSELECT
    // under the search line unless replaced.
    ArticleChooser Chooser;

    // The layout kept for resizing; filled by Create.
    AnchorTable Anchor;

    QLabel *Panel = nullptr;
    QTabBar *Tabs = nullptr; // the tab row of the two pages
    QWidget *TabPice = nullptr;
    QWidget *TabHrana = nullptr;
    QLabel *SpeedGrp = nullptr;
    QWidget *SpeedPan = nullptr;
    TKasaBrowse *Brw = nullptr;
    gui::TEditString *EdtPretraga = nullptr;
    QPushButton *BtnTrazi = nullptr;
    QLabel *LblIznos = nullptr;
    QLabel *LblRacun = nullptr;
    gui::TBoxGroup *GrpDatum = nullptr;
    QLabel *LblDatum = nullptr;
    gui::TBoxGroup *GrpVreme = nullptr;
    QLabel *LblVreme = nullptr;
    gui::TBoxGroup *GrpReon = nullptr;
    QLabel *LblReon = nullptr;
    gui::TBoxGroup *GrpSto = nullptr;
    QLabel *LblSto = nullptr;
    QLabel *LblStoIznos = nullptr;
    gui::TBoxGroup *GrpKonobar = nullptr;
    QLabel *LblKonobar = nullptr;
    gui::TIcon *IcoStornoSve = nullptr;
    gui::TIcon *IcoStorno = nullptr;
    gui::TIcon *IcoNaplati = nullptr;

    // Made by OnFormLoad: the group buttons of both tabs, and the 36 article
    // buttons column by column, the top row first.
    std::vector<gui::TImgButton *> GroupButtons;
    std::vector<gui::TImgButton *> ArticleButtons;

protected:
    void OnFormLoad() override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Only the ModalResult ends the screen: Esc does nothing, and done() is ignored.
    void done(int result) override;

private:
    void anchor(QWidget *control, const char *posX, const char *posY, const char *sizeX, const char *sizeY);
    void makeGroupButtons(QWidget *page, const std::vector<QuickButton> &buttons);
    void makeArticleButtons();
    void keepSearchFocus();

    std::unique_ptr<OrderLines> m_lines;
    int m_reconnectHook = 0;
};

// The clock step: today's date "dd.mm.yyyy" into LblDatum, then the time
// "HH:MM:SS" into LblVreme, from the program's clock.
void TIMER(TProdaja &screen);

// What the order loop does with a key code the screen has received.
enum class OrderKey {
    None,   // nothing more
    Close,  // End: close the order
    Cancel, // Delete: cancel the current line
    Plus,   // "+": one more of the current line
    Minus,  // "-": one fewer
    Search, // a character of the search line: it goes there
};
OrderKey orderKeyAction(int code);

// The table an order is taken for: the waiter panel's table record.
struct OrderTable
{
    dravlink::Value Reon;  // area code
    dravlink::Value Sto;   // table code
    dravlink::Value BPor;  // the table's open orders
    dravlink::Value Iznos; // the table's open amount
};

struct ProdajaResult
{
    // 1 the order was closed (its header written, its ticket printed); 2 the
    // screen was left with an empty order; 0 it did not open (no order key:
    // the "Greska" box has said why).
    int ModalResult = 0;
    // The closed order's total.
    dravlink::Decimal Iznos;
};

// Opens the order screen for the table, application-modal over everything,
// with its clock, and runs its loop until ModalResult leaves 0. The screen is
// gone when it returns; the caller brings the table's display in line.
ProdajaResult runProdaja(QWidget *owner, const OrderTable &table);

} // namespace kelvora
