#include "backoffice/fp_checking.h"

#include "core/number_utils.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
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

const char *settlementName(FpSettlement how)
{
    switch (how) {
    case FpSettlement::PrintedByHand: return "odstampan rucno";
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

std::string fpCheckingDetails(const FpForChecking &receipt)
{
    std::string text = "Racun " + receipt.dokId + ", iznos " + money(receipt.iznos) + "\n";
    text += "Placeno: gotovina " + money(receipt.got) + ", cek " + money(receipt.cek) + ", kartica "
            + money(receipt.kre) + "\n";
    text += "Fiskalni uredjaj: " + (receipt.device.empty() ? std::string("nepoznato") : receipt.device) + "\n";
    if (!receipt.message.empty())
        text += "Poruka: " + receipt.message;
    return text;
}

TFpProvera::TFpProvera(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Racuni za proveru"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    LstRacuni = new QListWidget(this);
    LstRacuni->setGeometry(4, 4, 632, 240);
    TxtDetalji = new QPlainTextEdit(this);
    TxtDetalji->setGeometry(4, 248, 632, 150);
    TxtDetalji->setReadOnly(true);
    const QSize button{150, 40};
    BtnRucno = new gui::PushButton(this, {4, 404}, button, "Odstampan rucno");
    BtnPonovo = new gui::PushButton(this, {162, 404}, button, "Izdat ponovo");
    BtnOtpis = new gui::PushButton(this, {320, 404}, button, "Otpisan");
    BtnIzlaz = new gui::PushButton(this, {486, 404}, button, "Izlaz");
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
        LstRacuni->addItem(QString::fromStdString(fpCheckingRow(receipt)));
    if (!m_receipts.empty())
        LstRacuni->setCurrentRow(0);
    showChosen();
}

void TFpProvera::showChosen()
{
    const int row = LstRacuni->currentRow();
    const bool chosen = row >= 0 && row < static_cast<int>(m_receipts.size());
    TxtDetalji->setPlainText(chosen ? QString::fromStdString(fpCheckingDetails(m_receipts[row]))
                                    : QStringLiteral("Nema racuna za proveru."));
    for (gui::PushButton *button : {BtnRucno, BtnPonovo, BtnOtpis})
        button->setEnabled(chosen);
}

void TFpProvera::Settle(FpSettlement how)
{
    const int row = LstRacuni->currentRow();
    if (row < 0 || row >= static_cast<int>(m_receipts.size()))
        return;
    const std::string dokId = m_receipts[row].dokId;
    if (gui::prompt().question(this, "Paznja", "Racun " + dokId + " oznaciti kao " + settlementName(how) + " ?",
                               {"Ne", "Da"}, 12)
        != 2)
        return;
    if (!fiscal::fpSettleChecked(dokId, how, "administrator"))
        gui::prompt().message(this, "Paznja", "Racun " + dokId + " nije oznacen.");
    Refresh();
}

} // namespace kelvora
