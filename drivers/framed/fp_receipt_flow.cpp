/*
 * Takes one sale document through a fiscal device: articles are brought in step, the document is
 * claimed, the receipt is opened and its lines are sent, then the payment is fitted to the amount
 * the device reports and sent. The device's commands arrive as callbacks, and its reported state,
 * not the reply to the payment, decides whether the document counts as printed. A document is
 * marked failed only before opening or when the device reports nothing open. The payment object is
 * changed in place and returned as pairs on every path.
 */
#include "drivers/framed/fp_receipt_flow.h"

#include "fiscal/fp_state.h"
#include "fiscal/fpprodaja.h"
#include "fiscal/naplata.h"
#include "fiscal/placanje.h"
#include "gui/progbar.h"
#include "gui/prompt.h"
#include "platform/kill_point.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpReceiptState;
using fiscal::FpSaleLine;

namespace {

const char *const CrLf = "\r\n";

// What a stopped receipt tells the user, after the device's own error box.
void stopped(const std::string &dokId, const std::string &why)
{
    gui::prompt().message(nullptr, "Paznja !",
                          (why.empty() ? std::string() : why + CrLf) + "Fiskalni racun " + dokId
                              + " nije izdat.");
}

std::optional<FpReceiptState> askState(const FpReceiptDevice &device)
{
    // A second question covers one lost reply. No value after that means unknown, which callers
    // must keep apart from closed.
    if (std::optional<FpReceiptState> state = device.state())
        return state;
    return device.state();
}

// The progress window, shown from the first statement to the last sale line.
class ProgressWindow
{
public:
    explicit ProgressWindow(QWidget *owner)
        : m_window(std::make_unique<fiscal::TFpProdaja>(owner))
    {
        m_window->Create();
        m_window->centerOver();
        m_window->Show();
    }
    ~ProgressWindow() { close(); }

    fiscal::TFpProdaja &operator*() { return *m_window; }
    void close()
    {
        // Callers close the window before showing a message, and the destructor closes again; the
        // emptied pointer makes that second call do nothing. The window must not be dereferenced
        // after this.
        if (!m_window)
            return;
        m_window->Destroy();
        m_window.reset();
    }

private:
    std::unique_ptr<fiscal::TFpProdaja> m_window;
};

// Steps 1 to 4: false when the receipt stopped (and has been said to).
bool sendLines(QWidget *owner, const std::string &dokId, const FpReceiptDevice &device)
{
    ProgressWindow window(owner);
    std::vector<FpSaleLine> lines;
    // Tax groups first: nothing is programmed for a receipt that cannot go out.
    std::string problem = fiscal::FpArtSync(*window, dokId, device.articles, [&] {
        if (!fiscal::fpSaleLines(dokId, lines))
            return std::string("Stavke racuna se ne mogu procitati.");
        return fiscal::fpSaleLineProblem(lines, device.taxGroups, false);
    });
    platform::killPoint("programmed");
    // Read afresh, so that the lines checked and sent are those the article sync left behind, not
    // the ones read during it.
    if (problem.empty() && !fiscal::fpSaleLines(dokId, lines))
        problem = "Stavke racuna se ne mogu procitati.";
    if (problem.empty())
        problem = fiscal::fpSaleLineProblem(lines, device.taxGroups, true);
    if (!problem.empty()) {
        window.close();
        fiscal::fpMarkFailed(dokId);
        stopped(dokId, problem);
        return false;
    }

    // A device without a turnover callback goes on with no value; one that has it but cannot read
    // it stops here, before the claim.
    const std::optional<Decimal> turnover = device.turnover ? device.turnover() : std::nullopt;
    if (device.turnover && !turnover) {
        window.close();
        fiscal::fpMarkFailed(dokId);
        stopped(dokId, std::string());
        return false;
    }
    // A refused claim does not mark the document failed, because it may already be printed or in
    // progress and that state must stand.
    if (!fiscal::fpBeginReceipt(dokId, turnover)) {
        window.close();
        stopped(dokId, "Racun je vec fiskalizovan ili se upravo izdaje.");
        return false;
    }
    platform::killPoint("claimed");

    device.header();
    if (!device.open()) {
        window.close();
        // Nothing open on the device: nothing of the receipt is there.
        const std::optional<FpReceiptState> state = askState(device);
        // With the state unknown or a receipt open, the document keeps its claim, since part of it
        // may be on the device.
        if (state && !state->lOpen)
            fiscal::fpMarkFailed(dokId);
        stopped(dokId, std::string());
        return false;
    }
    platform::killPoint("opened");

    (*window).PBarProd->SetMin(0);
    (*window).PBarProd->SetMax(static_cast<int>(lines.size()));
    for (size_t row = 0; row < lines.size(); ++row) {
        fiscal::TFpProdaja::step((*window).PBarProd, static_cast<int>(row + 1));
        // The receipt is open and may hold earlier lines, so a refused line stops the work without
        // marking the document failed.
        if (!device.line(lines[row].plu, lines[row].kol)) {
            window.close();
            stopped(dokId, "Stavka " + lines[row].naziv + " nije primljena.");
            return false;
        }
        platform::killPoint("line");
    }
    return true;
}

} // namespace

Value FpReceiptFlow(QWidget *owner, const std::string &dokId, const TTypePtr &oPay, const FpReceiptDevice &device)
{
    // Right after the payment dialog has closed nothing may hold the focus yet:
    // the receipt's owner gets it back then.
    const QPointer<QWidget> focus = QApplication::focusWidget() ? QApplication::focusWidget() : owner;
    const TTypePtr pay = oPay ? oPay : TType::New();
    auto giveFocusBack = [&] {
        // The guarded pointer becomes null if the widget was destroyed while the dialogs ran.
        if (focus) {
            focus->window()->activateWindow();
            focus->setFocus(Qt::OtherFocusReason);
        }
        return pairsToArray(pay->GetData());
    };

    if (!sendLines(owner, dokId, device))
        return giveFocusBack();

    const std::optional<FpReceiptState> due = askState(device);
    if (!due || !due->lOpen) {
        stopped(dokId, "Stanje racuna na fiskalnom uredjaju nije poznato; placanje nije poslato.");
        return giveFocusBack();
    }
    KorekturaPlacanja(owner, *pay, due->nAmount);
    const Decimal got = pay->get("Got").toNumber();
    // The device takes three amounts, so Rac travels with Cek: 200 and 300 are sent as 500.
    const Decimal cek = pay->get("Cek").toNumber() + pay->get("Rac").toNumber();
    const Decimal kre = pay->get("Kre").toNumber();
    // Nothing paid is accepted only when nothing is due: 500 due with three zeros stops here,
    // while 0 due goes on.
    if (got.isNegative() || cek.isNegative() || kre.isNegative()
        || (due->nAmount > 0 && (got + cek + kre).isZero())) {
        stopped(dokId, "Placanje nije ispravno; nije poslato fiskalnom uredjaju.");
        return giveFocusBack();
    }
    platform::killPoint("before-payment");

    const bool paid = device.pay(got, cek, kre);
    platform::killPoint("closed");
    // Closed on the device is printed, also when the close's reply was lost.
    const std::optional<FpReceiptState> after = askState(device);
    if (after && !after->lOpen) {
        fiscal::fpMarkPrinted(dokId);
    } else {
        // The reply to the payment only chooses the wording here; an unknown state also ends in
        // this branch.
        stopped(dokId, paid ? "Fiskalni isecak je ostao otvoren." : "Placanje nije primljeno.");
    }
    return giveFocusBack();
}

void KorekturaPlacanja(QWidget *owner, TType &oPay, const Decimal &deviceAmount)
{
    oPay.set("Izn", deviceAmount);
    if (fiscal::POVRACAJ(oPay))
        return;
    if (oPay.get("Rac").toNumber().isZero()) {
        fiscal::runPaymentCorrection(owner, oPay);
        return;
    }
    // With 1000 due, Got 500 and Rac 300, a refused payment becomes Rac 1000 and Upl 1000 with the
    // rest 0, so it matches Izn exactly.
    oPay.set("Got", Decimal(0));
    oPay.set("Cek", Decimal(0));
    oPay.set("Kre", Decimal(0));
    oPay.set("Rac", deviceAmount);
    oPay.set("Upl", deviceAmount);
    gui::prompt().message(nullptr, "Paznja", "Korektura placanja sa automatskim zatvaranjem.");
}

} // namespace kelvora::drivers
