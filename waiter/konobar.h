#pragma once

// TKonobar: the waiter's working panel, titled "Radni panel konobara". The
// waiter station makes one panel per run, hands it the fiscal driver, and
// after every log-in runs its own loop RunForm until the waiter presses
// "Završi" or closes the window.
//
// The panel shows one tab per area (reoni) with the area's floor plan and a
// button per table (stolovi) at its stored place, coloured by the table's
// state (waiter/table_states.h); the chosen table's area, code and open amount;
// the logged-in waiter's open orders of the chosen table, which he can mark,
// and the items of the order under the cursor; his name and photo; and the
// buttons of his work: new order, settling, moving orders, orders on the
// house, issued receipts and his reports.
//
// Designed for 800 x 600 and shown maximised: every control follows the
// window's size by its anchor entry, and the table buttons scale with their
// floor plan so that they keep their place on it.

#include "core/placement.h"
#include "core/tquery.h"
#include "dravlink/decimal.h"
#include "dravlink/tpgtable.h"
#include "dravlink/value.h"
#include "gui/frames.h"
#include "gui/modal_form.h"
#include "gui/tab_page.h"
#include "station/area_page.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::fiscal {
class TFpDriver;
}
namespace kelvora::grid {
class TDsBrowse;
}
namespace kelvora::gui {
class TIcon;
class TImage;
class TImgButton;
} // namespace kelvora::gui
namespace kelvora::gui {
class Label;
class PushButton;
} // namespace kelvora::gui

namespace kelvora {

struct TableRef;

// The raised frame of the chosen table; Cargo is the chosen table's record
// (the very array of its button), or an empty array when none is chosen.
class TStoInfo : public gui::TBoxRaised
{
public:
    TStoInfo(QWidget *parent, QPoint pos, QSize size) : gui::TBoxRaised(parent, pos, size) {}

    dravlink::Value Cargo;
};

class TKonobar : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{314, 66};
    static constexpr QSize DefaultSize{800, 600};

    // New: the window and its controls (the areas are built by Create).
    explicit TKonobar(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);
    ~TKonobar() override;

    AnchorTable Anchor;
    // The running fiscal session's driver; the panel passes it on and never
    // closes it. Set by the station before Create.
    fiscal::TFpDriver *Fp = nullptr;
    // The area pages in ascending area code; empty without areas.
    std::vector<TAreaPage *> aTab;

    gui::Label *LblKonobar = nullptr;
    gui::TIcon *BtnAdd = nullptr;
    TStoInfo *StoInfo = nullptr;
    gui::Label *LblReon = nullptr;
    gui::Label *InfReon = nullptr;
    gui::Label *LblSto = nullptr;
    gui::Label *InfSto = nullptr;
    gui::Label *LblIznos = nullptr;
    gui::Label *InfIznos = nullptr;
    gui::TIcon *BtnPay = nullptr;
    // The logged-in waiter's open orders of the chosen table (parameters
    // KLIJENT, KONOBAR, REON, STO), highest number first.
    TQueryPtr QryPor;
    dravlink::TPgTablePtr DsPor;
    grid::TDsBrowse *BrwPor = nullptr;
    gui::PushButton *BtnPrenesi = nullptr;
    gui::PushButton *BtnRk = nullptr;
    // The items of the order under the cursor (parameters KLIJENT, DOKID).
    TQueryPtr QryStv;
    dravlink::TPgTablePtr DsStv;
    grid::TDsBrowse *BrwStv = nullptr;
    gui::TBoxRaised *PanFoto = nullptr;
    gui::TImage *Foto = nullptr;
    gui::PushButton *Btn1 = nullptr;
    gui::PushButton *Btn2 = nullptr;
    gui::PushButton *Btn3 = nullptr;
    gui::PushButton *Btn4 = nullptr;
    // "Bez fiskalnog isečka": the receipts whose fiscal receipt is not confirmed.
    gui::PushButton *BtnFp = nullptr;

    // Creates the controls, builds the areas and their tables from the
    // database, and records the anchor table.
    void Create() override;

    // Shows the panel maximised with the table states read afresh, and runs
    // until the panel is hidden ("Završi") or closed: 2.
    int RunForm();

    // Reads every table's state from stolovi and chooses no table.
    void ShowPanel();
    // Brings the area's page forward.
    void TabSelect(TAreaPage *page);
    // Makes the table of the record the chosen one when its state allows it,
    // shows its area, code and amount, and re-reads its open orders. No record
    // counts as {0, 0, 0, 0, "N"}.
    void StoSelect(const dravlink::Value &record = dravlink::Value());
    // Repaints the button of the table after its orders changed, and writes the
    // counts and the state into its record.
    void StoProperty(int64_t reon, int64_t sto, int64_t porudzbina, const dravlink::Decimal &iznos,
                     std::string_view state);
    // Marks the open orders by key: Space, Ctrl+A, Ctrl+D, Tab.
    void PorKey(int key);
    // Shows the items of the order under the cursor.
    void PorSelect();

    // A new order on the chosen table.
    void Prodaja();
    // Settles the chosen table's marked orders, or all of them, after the payment
    // dialog, through settleTable (waiter/settle.h).
    void Naplata();
    // Offers the tables to which the marked orders can move, in a menu under `button`.
    void PorPrenesi(QWidget *button);
    // Moves the orders to the table (reon, sto) and makes it the chosen table.
    void PorNaSto(int64_t reon, int64_t sto, int count, const dravlink::Decimal &amount,
                  const std::vector<std::string> &keys);
    // Puts the chosen table's marked orders, or all of them, on the house.
    void PorRk();
    // The review of issued receipts.
    void Racuni();
    // The waiter's interim cut and the daily report, after asking which kind.
    void Presek();
    void Dnevni();
    // The final bill of a receipt on the ticket printer.
    void Report(const std::string &receiptKey);
    // This till's receipts whose fiscal receipt the device has not confirmed:
    // settled with what the device holds, the rest offered for printing.
    void Nepotvrdjeni();

    // The button of a table, or nullptr.
    gui::TImgButton *tableButton(int64_t reon, int64_t sto) const;

protected:
    void OnFormLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Esc does not end the panel; only "Završi" and closing the window do.
    void reject() override {}

private:
    TAreaPage *pageOfArea(int64_t reon) const;
    TableRef chosenTable() const;
    // After a receipt: the chosen table's open orders read again, its button
    // and info fields brought in line with them.
    void refreshChosenTable();
};

} // namespace kelvora
