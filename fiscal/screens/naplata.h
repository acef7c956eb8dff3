#pragma once

// TNaplata: the payment dialog. The waiter splits the amount due into cash,
// cheque and card, sees the total paid and the change, chooses a fiscal or a
// non-fiscal receipt and confirms; the dialog ends as accepted only when
// POVRACAJ accepts the split.
//
//     TNaplata dlg(owner);
//     dlg.InpParam->set("Izn", total);  // and Got, Cek, Kre, Rac, Upl
//     dlg.Create();
//     dlg.centerOver();
//     if (dlg.ShowModal(dlg.EdtGot) == 1)
//         ... dlg.OutParam (Izn, Got, Cek, Kre, Rac, Upl, Pov), dlg.Fp ...
//     dlg.Destroy();
//
// Keys from anywhere in the dialog: F5, F6, F7 to the cash, cheque and card
// field; End confirms; Esc cancels; Alt+F asks for a fiscal receipt, Alt+N for
// a non-fiscal one.

#include "core/ttype.h"
#include "dravlink/decimal.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace kelvora::gui {
class TEditNumber;
}

namespace kelvora::fiscal {

class TNaplata : public gui::ModalForm
{
public:
    static constexpr QPoint DefaultPos{472, 376};
    static constexpr QSize DefaultSize{253, 239};

    // New: a window on the desktop kept above owner, at the bottom-left screen
    // position pos, with all its children; Fp true; not visible.
    explicit TNaplata(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    // The window title, "Naplata računa" until changed (CP852).
    std::string Title() const;
    void SetTitle(const std::string &title);

    // A fiscal receipt is wanted (Alt+F sets it, Alt+N clears it).
    bool Fp = true;

    // Shows InpParam's Got, Cek and Kre in the three fields and its Izn and Upl
    // in the displays; runs at the end of Create.
    void OnFormLoad() override;

    // The live check, run when an amount field loses the focus: InpParam:Upl
    // becomes the sum of the three fields, shown with the change on cyan (more
    // than due), pink (less) or white. Never keeps the focus in the field.
    bool Provera(gui::TEditNumber *field, const std::string &kind, const dravlink::Decimal &value);
    // The confirmation: fills OutParam from InpParam and the fields as typed
    // now, and accepts when POVRACAJ accepts it; otherwise the dialog stays.
    void Kraj();
    // The dialog's own keys; true when the key was one of them.
    bool Keyboard(int key);

    QLabel *IcoGot = nullptr;
    QLabel *LblGot = nullptr;
    gui::TEditNumber *EdtGot = nullptr;
    QLabel *IcoCek = nullptr;
    QLabel *LblCek = nullptr;
    gui::TEditNumber *EdtCek = nullptr;
    QLabel *IcoKre = nullptr;
    QLabel *LblKre = nullptr;
    gui::TEditNumber *EdtKre = nullptr;
    QFrame *Line1 = nullptr;
    QLabel *LblIzn = nullptr;
    QLabel *InfIzn = nullptr;
    QLabel *LblUpl = nullptr;
    QLabel *InfUpl = nullptr;
    QLabel *LblPov = nullptr;
    QLabel *InfPov = nullptr;
    QFrame *Line2 = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    // Refuses the minus sign in the amount fields, with a message.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The picture of the amounts: "999,999.99", wider where an amount shown needs it.
    std::string m_picture = "999,999.99";
};

// The payment correction of a fiscal driver's receipt, once POVRACAJ has
// refused oPay against the device's amount and oPay:Rac is 0: runs TNaplata
// titled "Korektura placanja", filled from oPay, with the focus on the cash
// field, until a run is accepted (cancelling brings the dialog back), then
// replaces oPay's members by the accepted OutParam.
void runPaymentCorrection(QWidget *owner, TType &oPay);

} // namespace kelvora::fiscal
