#include "fiscal/fp_recovery.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "gui/prompt.h"

#include <algorithm>

namespace kelvora::fiscal {

using dravlink::Decimal;

namespace {

const char *const CrLf = "\r\n";
const char *const Paznja = "Paznja !";
constexpr int QuestionIcon = 12;

void warn(const std::string &text)
{
    gui::prompt().message(nullptr, Paznja, text);
}

std::string amount(const Decimal &value)
{
    return NUMTOSTR(value, 2);
}

// The receipt's state on the device, asked once more when the first answer fails
// (not when there was no answer at all).
std::optional<FpReceiptState> deviceReceipt(TFpDriver &fp)
{
    if (std::optional<FpReceiptState> state = fp.RacunInfo())
        return state;
    if (fp.NoAnswer())
        return std::nullopt;
    return fp.RacunInfo();
}

std::optional<Decimal> deviceTurnover(TFpDriver &fp)
{
    if (std::optional<Decimal> turnover = fp.Promet())
        return turnover;
    if (fp.NoAnswer())
        return std::nullopt;
    return fp.Promet();
}

void tellIncomplete(const FpUnconfirmed &receipt, const std::string &why)
{
    warn("Fiskalni racun za racun " + receipt.dokId + " (" + amount(receipt.iznos) + ") " + why + CrLf
         + "Racun je oznacen za proveru. Obavestite administratora.");
}

// A receipt open on the device with nothing in the database to go by: paid in cash
// on request, as the device's own key would.
FpRecovery closeUnknownReceipt(TFpDriver &fp, const FpReceiptState &receipt)
{
    const std::string question = cp852("Postoji otvoren fiskalni isečak !;NEZATVOREN IZNOS ")
                                 + NTRIM(receipt.nAmount) + cp852(";IZVRŠITI ZATVARANJE ?");
    if (gui::prompt().question(nullptr, Paznja, question, {"Ne", "Da"}, QuestionIcon) != 2)
        return FpRecovery::LeftOpen;
    if (receipt.nAmount > 0)
        fp.RacunPlati(receipt.nAmount);
    else
        fp.RacunZatvori(Decimal(0), Decimal(0), Decimal(0));
    const std::optional<FpReceiptState> after = deviceReceipt(fp);
    if (!after && fp.NoAnswer())
        return FpRecovery::NoAnswer;
    return after && !after->lOpen ? FpRecovery::Done : FpRecovery::LeftOpen;
}

// The newest Sending receipt is the one open on the device.
FpRecovery closeOpenReceipt(TFpDriver &fp, const FpUnconfirmed &receipt, const FpReceiptState &state)
{
    const Decimal total = state.nTotal ? *state.nTotal : receipt.iznos;
    const Decimal paid = std::max(total - state.nAmount, Decimal(0));
    if (state.nAmount > 0) {
        const FpSplit split = fpRemainingSplit(receipt, paid, state.nAmount);
        fp.RacunZatvori(split.got, split.cek, split.kre);
    } else {
        fp.RacunZatvori(Decimal(0), Decimal(0), Decimal(0));
    }
    const std::optional<FpReceiptState> after = deviceReceipt(fp);
    if (!after && fp.NoAnswer())
        return FpRecovery::NoAnswer;
    if (!after || after->lOpen) {
        warn("Otvoreni fiskalni isecak racuna " + receipt.dokId + " nije zatvoren." + CrLf
             + "Dalji rad sa fiskalnim uredjajem nije moguc dok se ne zatvori.");
        return FpRecovery::LeftOpen;
    }
    if (state.nTotal && *state.nTotal == receipt.iznos) {
        fpMarkPrinted(receipt.dokId);
    } else {
        fpMarkIncomplete(receipt.dokId);
        tellIncomplete(receipt, "je zatvoren sa iznosom " + amount(total) + ", nepotpun.");
    }
    return FpRecovery::Done;
}

// A Sending receipt with nothing open: it printed when the turnover moved between its
// start and `after` (the next receipt's start, or the device now).
void decideClosed(const FpUnconfirmed &receipt, const std::optional<Decimal> &after)
{
    if (!receipt.promet || !after) {
        fpMarkIncomplete(receipt.dokId);
        tellIncomplete(receipt, "mozda nije odstampan: uredjaj to ne moze da potvrdi.");
    } else if (*after == *receipt.promet) {
        fpMarkFailed(receipt.dokId);
    } else {
        fpMarkPrinted(receipt.dokId);
    }
}

} // namespace

FpSplit fpRemainingSplit(const FpUnconfirmed &receipt, const Decimal &paid, const Decimal &due)
{
    // Card, cheque, cash: the order in which the receipt's payments go to the device.
    const Decimal recorded[3] = {receipt.kre, receipt.cek, receipt.got};
    Decimal part[3];
    Decimal taken = std::max(paid, Decimal(0));
    Decimal left = std::max(due, Decimal(0));
    for (int i = 0; i < 3; ++i) {
        Decimal open = std::max(recorded[i], Decimal(0));
        const Decimal already = std::min(open, taken);
        taken -= already;
        open -= already;
        part[i] = std::min(open, left);
        left -= part[i];
    }
    if (left > 0) {
        // More due than was recorded: the receipt's own kind, cash only for a cash receipt.
        for (int i : {2, 1, 0}) {
            if (recorded[i] > 0) {
                part[i] += left;
                left = Decimal(0);
                break;
            }
        }
    }
    return FpSplit{part[2], part[1], part[0]};
}

FpRecovery fpResolveSending(QWidget *, TFpDriver &fp)
{
    const std::optional<FpReceiptState> state = deviceReceipt(fp);
    if (!state) {
        // A device that gave no answer at all has said so through its driver.
        if (!fp.NoAnswer())
            warn("Komunikacija sa uredjajem nije moguca !");
        return FpRecovery::NoAnswer;
    }
    std::vector<FpUnconfirmed> sending = fpUnconfirmed({FpStanje::Sending});
    FpRecovery result = FpRecovery::Done;
    if (state->lOpen) {
        if (sending.empty())
            return closeUnknownReceipt(fp, *state);
        result = closeOpenReceipt(fp, sending.back(), *state);
        if (result == FpRecovery::NoAnswer)
            return result;
        sending.pop_back();
    } else if (!sending.empty()) {
        const std::optional<Decimal> turnover = deviceTurnover(fp);
        // Unanswered is not unknown: the receipt waits for a device that answers.
        if (!turnover && fp.NoAnswer())
            return FpRecovery::NoAnswer;
        decideClosed(sending.back(), turnover);
        sending.pop_back();
    }
    // Older ones (a recovery that could not finish before): each against the next one's start.
    std::optional<Decimal> next;
    for (size_t i = 0; i < sending.size(); ++i) {
        next = i + 1 < sending.size() ? sending[i + 1].promet : std::nullopt;
        decideClosed(sending[i], next);
    }
    return result;
}

void fpOfferUnconfirmed(QWidget *owner, TFpDriver &fp)
{
    const std::vector<FpUnconfirmed> waiting = fpUnconfirmed({FpStanje::Pending, FpStanje::Failed});
    if (waiting.empty())
        return;
    std::string text = "Racuni bez fiskalnog isecka:";
    for (const FpUnconfirmed &receipt : waiting)
        text += ";" + receipt.dokId + "  " + amount(receipt.iznos);
    text += ";;Izdati fiskalne isecke sada ?";
    if (gui::prompt().question(owner, Paznja, text, {"Ne", "Da"}, QuestionIcon) != 2)
        return;
    for (const FpUnconfirmed &receipt : waiting) {
        fp.Racun(owner, receipt.dokId, fpRecordedPayment(receipt));
        if (fpStanje(receipt.dokId) != FpStanje::Printed) {
            // The device stopped: what it holds is settled now, the rest waits.
            // One that does not answer is left for later.
            if (!fp.NoAnswer())
                fpResolveSending(owner, fp);
            return;
        }
    }
}

FpRecovery fpRecover(QWidget *owner, TFpDriver &fp)
{
    const FpRecovery result = fpResolveSending(owner, fp);
    if (result == FpRecovery::Done)
        fpOfferUnconfirmed(owner, fp);
    return result;
}

} // namespace kelvora::fiscal
