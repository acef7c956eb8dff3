/*
 * Shows the receipts waiting for a check beside the details of the chosen one and lets them be
 * settled one at a time. Refresh loads m_receipts and fills the list in the same order, so a list
 * row number is also the index into m_receipts; showChosen and Settle rely on this and check the
 * range before using it. Settle asks, records the answer through fpSettleChecked and then calls
 * Refresh, so the list is reread rather than patched. Text is put together in code page 852 and
 * becomes a QString when it goes to a Qt widget.
 */
#include "backoffice/fp_checking.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "gui/text.h"
#include "gui/form_controls.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace kelvora {

using fiscal::FpForChecking;
using fiscal::FpSettlement;

namespace {

std::string money(const dravlink::Decimal &value)
{
    return NUMTOSTR(value, 2);
}

// The words that end the question in Settle. A value outside the three cases gives an empty
// string, so a new kind of settlement needs its own case here or the question will not name it.
std::string settlementName(FpSettlement how)
{
    switch (how) {
    case FpSettlement::PrintedByHand: return cp852("odštampan ručno");
    case FpSettlement::IssuedAgain: return "izdat ponovo";
    case FpSettlement::WrittenOff: return "otpisan";
    }
    return "";
}

} // namespace

std::string fpCheckingRow(const FpForChecking &receipt)
{
    return receipt.dokId + "  " + receipt.datum + "  kasa " + receipt.objekat + "  " + money(receipt.iznos);
}

// An empty device is shown as "nepoznato", while an empty message leaves its line out altogether.
std::string fpCheckingDetails(const FpForChecking &receipt)
{
    std::string text = cp852("Račun ") + receipt.dokId + ", iznos " + money(receipt.iznos) + "\n";
    text += cp852("Plaćeno: gotovina ") + money(receipt.got) + cp852(", ček ") + money(receipt.cek) + ", kartica "
            + money(receipt.kre) + "\n";
    text += cp852("Fiskalni uređaj: ") + (receipt.device.empty() ? std::string("nepoznato") : receipt.device) + "\n";
    if (!receipt.message.empty())
        text += "Poruka: " + receipt.message;
    return text;
}

TFpProvera::TFpProvera(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(gui::cp852ToQString(cp852("Računi za proveru")));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    // The list takes the height the row of buttons along the bottom leaves, the
    // details of the chosen receipt stand beside it: a day's receipts fit unscrolled.
    // Buttons are placed from the bottom edge, the list and details from the top.
    constexpr int margin = 4;
    const QSize button{150, 40};
    // At the default 640 x 480 the list is 480 - 12 - 40 = 428 high and 628 * 5 / 8 = 392 wide
    // (rounded down). The details then start at x 400 and are 236 wide, which leaves the margin of
    // 4 on the right.
    const int listHeight = height() - 3 * margin - button.height();
    const int listWidth = (width() - 3 * margin) * 5 / 8;
    LstRacuni = new QListWidget(this);
    LstRacuni->setGeometry(margin, margin, listWidth, listHeight);
    LstRacuni->setSelectionMode(QAbstractItemView::SingleSelection);
    TxtDetalji = new QPlainTextEdit(this);
    TxtDetalji->setGeometry(2 * margin + listWidth, margin, width() - 3 * margin - listWidth, listHeight);
    TxtDetalji->setReadOnly(true);
    BtnRucno = new gui::PushButton(this, {margin, margin}, button, cp852("Odštampan ručno"));
    BtnPonovo = new gui::PushButton(this, {162, margin}, button, "Izdat ponovo");
    BtnOtpis = new gui::PushButton(this, {320, margin}, button, "Otpisan");
    BtnIzlaz = new gui::PushButton(this, {width() - margin - button.width(), margin}, button, "Izlaz");
    BtnRucno->Activate = [this](gui::PushButton &) {
        Settle(FpSettlement::PrintedByHand);
    };
    BtnPonovo->Activate = [this](gui::PushButton &) {
        Settle(FpSettlement::IssuedAgain);
    };
    BtnOtpis->Activate = [this](gui::PushButton &) {
        Settle(FpSettlement::WrittenOff);
    };
    BtnIzlaz->Activate = [this](gui::PushButton &) { setModalResult(2); };
    QObject::connect(LstRacuni, &QListWidget::currentRowChanged, this, [this](int) { showChosen(); });
    Refresh();
}

void TFpProvera::Refresh()
{
    m_receipts = fiscal::fpForChecking();
    LstRacuni->clear();
    for (const FpForChecking &receipt : m_receipts)
        LstRacuni->addItem(gui::cp852ToQString(fpCheckingRow(receipt)));
    if (!m_receipts.empty())
        LstRacuni->setCurrentRow(0);
    // Needed for an empty list, where no row is selected above: it shows the text for no receipts
    // and disables the three settling buttons.
    showChosen();
}

void TFpProvera::showChosen()
{
    // The row is -1 when nothing is current. The range check also covers a signal that arrives
    // while Refresh is clearing the list, when m_receipts has already been replaced.
    const int row = LstRacuni->currentRow();
    const bool chosen = row >= 0 && row < static_cast<int>(m_receipts.size());
    TxtDetalji->setPlainText(gui::cp852ToQString(chosen ? fpCheckingDetails(m_receipts[row])
                                                        : cp852("Nema računa za proveru.")));
    for (gui::PushButton *button : {BtnRucno, BtnPonovo, BtnOtpis})
        button->setEnabled(chosen);
}

void TFpProvera::Settle(FpSettlement how)
{
    const int row = LstRacuni->currentRow();
    if (row < 0 || row >= static_cast<int>(m_receipts.size()))
        return;
    const std::string dokId = m_receipts[row].dokId;
    // The answers count from 1, so 2 is "Da"; any other result leaves the receipt as it was.
    if (gui::prompt().question(this, cp852("Pažnja"), cp852("Račun ") + dokId + cp852(" označiti kao ") + settlementName(how) + " ?",
                               {"Ne", "Da"}, 12)
        != 2)
        return;
    if (!fiscal::fpSettleChecked(dokId, how, "administrator"))
        gui::prompt().message(this, cp852("Pažnja"), cp852("Račun ") + dokId + cp852(" nije označen."));
    // Runs after a failure too, so the list again matches what fpForChecking returns.
    Refresh();
}

} // namespace kelvora
