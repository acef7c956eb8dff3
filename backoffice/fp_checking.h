#pragma once

// TFpProvera: "Računi za proveru", the receipts whose fiscal receipt the program
// could not confirm. Each row the bill; below it what the device is known to hold
// and the message the till gave. The administrator marks the chosen one settled:
// printed by hand, issued again, or written off (fpSettleChecked records who and
// when); it then leaves the list.

#include "fiscal/fp_state.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class QListWidget;
class QPlainTextEdit;

namespace kelvora::gui {
class PushButton;
}

namespace kelvora {

// One row of the list and the details of a receipt.
std::string fpCheckingRow(const fiscal::FpForChecking &receipt);
std::string fpCheckingDetails(const fiscal::FpForChecking &receipt);

class TFpProvera : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{395, 113};
    static constexpr QSize DefaultSize{640, 480};

    explicit TFpProvera(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    QListWidget *LstRacuni = nullptr;
    QPlainTextEdit *TxtDetalji = nullptr;
    gui::PushButton *BtnRucno = nullptr;
    gui::PushButton *BtnPonovo = nullptr;
    gui::PushButton *BtnOtpis = nullptr;
    gui::PushButton *BtnIzlaz = nullptr;

    // Reads the list again.
    void Refresh();
    // Marks the chosen receipt settled this way, after the administrator agrees.
    void Settle(fiscal::FpSettlement how);

private:
    void showChosen();

    std::vector<fiscal::FpForChecking> m_receipts;
};

} // namespace kelvora
