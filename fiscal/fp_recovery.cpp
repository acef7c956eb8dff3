#include "fiscal/fp_recovery.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "platform/prompt.h"
#include "platform/kill_point.h"
#include "core/text_utils.h"

#include <algorithm>

namespace kelvora::fiscal {

using dravlink::Decimal;

namespace {

using text::CrLf;
const char *const Paznja = "Paznja !";
constexpr int QuestionIcon = 12;

void warn(const std::string &text)
{
    platform::prompt().message(nullptr, Paznja, text);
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

// Leaves the receipt for the administrator: what the device is known to hold and
// the message, kept with it, and the message shown.
void markIncomplete(const FpUnconfirmed &receipt, const std::string &device, const std::string &why)
{
    const std::string text = cp852("Fiskalni račun za račun ") + receipt.dokId + " (" + amount(receipt.iznos) + ") " + why
                             + CrLf + cp852("Račun je označen za proveru. Obavestite administratora.");
    fpMarkIncomplete(receipt.dokId, device, text);
    warn(text);
}

// A receipt the device reports closed, judged by what the device gave: how far its
// turnover moved since the receipt was claimed (moved), or else the total of the
// device's open receipt that was this receipt's (deviceTotal). shownNotOpen: the
// device itself reported that it holds no open receipt that can be this one's.
void judgeClosed(const FpUnconfirmed &receipt, const std::optional<Decimal> &moved,
                 const std::optional<Decimal> &deviceTotal, bool shownNotOpen = false)
{
    const std::optional<Decimal> taken = moved ? moved : deviceTotal;
    if (!taken && shownNotOpen && !receipt.paying) {
        // Nothing that closes a receipt was sent, and nothing is open: whatever
        // reached the device was dropped with it.
        fpMarkFailed(receipt.dokId);
    } else if (!taken) {
        markIncomplete(receipt, "nepoznato", cp852("možda nije odštampan: uređaj to ne može da potvrdi."));
    } else if (taken->isZero()) {
        // Nothing paid on the device: nothing of the receipt stands there.
        fpMarkFailed(receipt.dokId);
    } else if (*taken == receipt.iznos) {
        fpMarkPrinted(receipt.dokId);
    } else {
        const std::string what = moved ? cp852("promet uređaja porastao za ") : "zatvoren sa iznosom ";
        markIncomplete(receipt, what + amount(*taken),
                       (moved ? cp852("nije potpun: promet uređaja porastao je za ") : "je zatvoren sa iznosom ")
                           + amount(*taken) + (moved ? "." : ", nepotpun."));
    }
}

std::optional<Decimal> movedSince(const FpUnconfirmed &receipt, const std::optional<Decimal> &after)
{
    if (!receipt.promet || !after)
        return std::nullopt;
    return *after - *receipt.promet;
}

// A receipt open on the device with nothing in the database to go by: paid in cash
// on request, as the device's own key would.
FpRecovery closeUnknownReceipt(TFpDriver &fp, const FpReceiptState &receipt)
{
    const std::string question = cp852("Postoji otvoren fiskalni isečak !;NEZATVOREN IZNOS ")
                                 + NTRIM(receipt.nAmount) + cp852(";IZVRŠITI ZATVARANJE ?");
    if (platform::prompt().question(nullptr, Paznja, question, {"Ne", "Da"}, QuestionIcon) != 2)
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

// The device's open receipt is receipt's: what is still due paid with its recorded
// kinds in the driver's order, closed, and judged.
FpRecovery closeOpenReceipt(TFpDriver &fp, const FpUnconfirmed &receipt, const FpReceiptState &state)
{
    // What may close the receipt goes only once it is recorded: a payment sent
    // unrecorded would let a later recovery take a printed receipt for unprinted.
    if (!fpMarkPaying(receipt.dokId)) {
        warn(cp852("Fiskalni račun ") + receipt.dokId
             + cp852(": stanje se ne može upisati; plaćanje nije poslato fiskalnom uređaju."));
        return FpRecovery::LeftOpen;
    }
    if (state.nAmount > 0) {
        const Decimal total = state.nTotal ? *state.nTotal : receipt.iznos;
        const Decimal paid = std::max(total - state.nAmount, Decimal(0));
        const FpSplit split = fpRemainingSplit(receipt, paid, state.nAmount, fp.PayOrder());
        fp.RacunZatvori(split.got, split.cek, split.kre);
    } else {
        fp.RacunZatvori(Decimal(0), Decimal(0), Decimal(0));
    }
    platform::killPoint("recovery-closed");
    const std::optional<FpReceiptState> after = deviceReceipt(fp);
    if (!after && fp.NoAnswer())
        return FpRecovery::NoAnswer;
    if (!after || after->lOpen) {
        warn(cp852("Otvoreni fiskalni isečak računa ") + receipt.dokId + " nije zatvoren." + CrLf
             + cp852("Dalji rad sa fiskalnim uređajem nije moguć dok se ne zatvori."));
        return FpRecovery::LeftOpen;
    }
    const std::optional<Decimal> now = receipt.promet ? deviceTurnover(fp) : std::nullopt;
    if (receipt.promet && !now && fp.NoAnswer())
        return FpRecovery::NoAnswer;
    judgeClosed(receipt, movedSince(receipt, now), state.nTotal);
    return FpRecovery::Done;
}

// The receipt whose opening the device accepted; an empty open receipt may also be
// the last claimed one's whose opening got no answer. An older receipt whose
// turnover moved by its whole amount before the next claim began was paid whole
// then, and the receipt open now is not its. Nothing when no receipt of this till
// can own it.
const FpUnconfirmed *ownerOf(const std::vector<FpUnconfirmed> &inFlight, const FpReceiptState &state)
{
    std::vector<const FpUnconfirmed *> candidates;
    for (size_t i = 0; i < inFlight.size(); ++i) {
        const std::optional<Decimal> moved =
            i + 1 < inFlight.size() ? movedSince(inFlight[i], inFlight[i + 1].promet) : std::nullopt;
        if (moved && !moved->isZero() && *moved == inFlight[i].iznos)
            continue;
        candidates.push_back(&inFlight[i]);
    }
    const FpUnconfirmed *opened = nullptr;
    for (const FpUnconfirmed *receipt : candidates) {
        if (receipt->state != FpStanje::Opened)
            continue;
        if (opened)
            return nullptr; // two cannot both be open on one device
        opened = receipt;
    }
    if (opened)
        return opened;
    const bool empty = state.nTotal && state.nTotal->isZero() && !(state.nAmount > 0);
    return empty && !candidates.empty() ? candidates.back() : nullptr;
}

} // namespace

FpSplit fpRemainingSplit(const FpUnconfirmed &receipt, const Decimal &paid, const Decimal &due,
                         const std::vector<FpPayKind> &order)
{
    auto recordedOf = [&](FpPayKind kind) {
        switch (kind) {
        case FpPayKind::Cash: return receipt.got;
        case FpPayKind::Cheque: return receipt.cek;
        case FpPayKind::Card: return receipt.kre;
        }
        return Decimal(0);
    };
    std::vector<Decimal> part(order.size());
    Decimal taken = std::max(paid, Decimal(0));
    Decimal left = std::max(due, Decimal(0));
    for (size_t i = 0; i < order.size(); ++i) {
        Decimal open = std::max(recordedOf(order[i]), Decimal(0));
        const Decimal already = std::min(open, taken);
        taken -= already;
        open -= already;
        part[i] = std::min(open, left);
        left -= part[i];
    }
    if (left > 0) {
        // More due than was recorded: a kind the receipt was paid with, never another.
        for (size_t i = order.size(); i-- > 0;) {
            if (recordedOf(order[i]) > 0) {
                part[i] += left;
                break;
            }
        }
    }
    FpSplit split;
    for (size_t i = 0; i < order.size(); ++i) {
        switch (order[i]) {
        case FpPayKind::Cash: split.got += part[i]; break;
        case FpPayKind::Cheque: split.cek += part[i]; break;
        case FpPayKind::Card: split.kre += part[i]; break;
        }
    }
    return split;
}

FpRecovery fpResolveSending(QWidget *, TFpDriver &fp)
{
    // A confirmation that came after its receipt was left is that receipt's; the
    // newest first, as a later receipt's would have replaced an older one's.
    std::vector<FpUnconfirmed> left = fpUnconfirmed({FpStanje::Sending, FpStanje::Opened, FpStanje::Incomplete});
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        if (fp.ConfirmedLate(it->dokId))
            fpMarkConfirmedLate(it->dokId);
    // A device that cannot be asked is taken as holding nothing open.
    std::optional<FpReceiptState> state = FpReceiptState{};
    if (fp.CanTellOpenReceipt())
        state = deviceReceipt(fp);
    if (!state) {
        // A device that gave no answer at all has said so through its driver.
        if (!fp.NoAnswer())
            warn("Komunikacija sa uredjajem nije moguca !");
        return FpRecovery::NoAnswer;
    }
    // A refusal that came after its receipt was left tells that nothing of it
    // printed while the device holds no receipt open: the state is asked first,
    // and a refusal that left one open was written before it was answered. One
    // read while a receipt is open proves nothing and is taken away.
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        if (fp.RefusedLate(it->dokId) && !state->lOpen && fp.CanTellOpenReceipt())
            fpMarkRefusedLate(it->dokId);
    const std::vector<FpUnconfirmed> inFlight = fpInFlight();
    const FpUnconfirmed *owner = state->lOpen ? ownerOf(inFlight, *state) : nullptr;
    const bool unknownOpen = state->lOpen && !owner;
    // An open receipt none of this till's can own, when none had its opening
    // accepted, holds no line of theirs: they are judged before it is closed.
    const bool anyOpened = std::any_of(inFlight.begin(), inFlight.end(), [](const FpUnconfirmed &r) {
        return r.state == FpStanje::Opened;
    });
    if (unknownOpen && anyOpened)
        return closeUnknownReceipt(fp, *state);
    const bool keepsTurnover = std::any_of(inFlight.begin(), inFlight.end(), [](const FpUnconfirmed &r) {
        return r.promet.has_value();
    });
    // The others are judged before the open receipt is paid: what this recovery
    // pays on it is no part of their evidence, and a crash after the payment leaves
    // them decided. The device's turnover now is wanted when the last claimed is
    // not the open receipt's.
    const bool needNow = !inFlight.empty() && &inFlight.back() != owner && keepsTurnover;
    const std::optional<Decimal> now = needNow ? deviceTurnover(fp) : std::nullopt;
    // Unanswered is not unknown: the receipts wait for a device that answers.
    if (needNow && !now && fp.NoAnswer())
        return FpRecovery::NoAnswer;
    // Each against the next claim's start, the last against the device now.
    for (size_t i = 0; i < inFlight.size(); ++i) {
        if (&inFlight[i] == owner)
            continue;
        const std::optional<Decimal> after = i + 1 < inFlight.size() ? inFlight[i + 1].promet : now;
        judgeClosed(inFlight[i], movedSince(inFlight[i], after), std::nullopt, fp.CanTellOpenReceipt() && !owner);
    }
    if (unknownOpen)
        return closeUnknownReceipt(fp, *state);
    return owner ? closeOpenReceipt(fp, *owner, *state) : FpRecovery::Done;
}

std::string fpFreeDevice(QWidget *owner, TFpDriver &fp, const std::string &newDokId, bool &noAnswer)
{
    noAnswer = false;
    auto openOnDevice = [&](std::string &why) {
        if (!fp.CanTellOpenReceipt())
            return false;
        const std::optional<FpReceiptState> state = deviceReceipt(fp);
        if (!state) {
            noAnswer = fp.NoAnswer();
            why = noAnswer ? std::string() : std::string(cp852("Stanje fiskalnog uređaja nije poznato."));
        }
        return state && state->lOpen;
    };
    std::string why;
    const bool open = openOnDevice(why);
    if (!why.empty() || noAnswer)
        return why;
    if (open || !fpInFlight().empty()) {
        if (fpResolveSending(owner, fp) == FpRecovery::NoAnswer && fp.NoAnswer()) {
            noAnswer = true;
            return std::string();
        }
        const std::vector<FpUnconfirmed> inFlight = fpInFlight();
        if (!inFlight.empty())
            return cp852("Fiskalni račun ") + inFlight.front().dokId + cp852(" se još izdaje; račun ") + newDokId
                   + cp852(" ne može da počne.");
        if (openOnDevice(why))
            return cp852("Na fiskalnom uređaju je ostao otvoren isečak; račun ") + newDokId + cp852(" ne može da počne.");
        if (!why.empty() || noAnswer)
            return why;
    }
    if (fp.CanTellOpenReceipt())
        return std::string();
    // A device that cannot be asked: the user vouches for it after each receipt left unknown.
    for (const FpUnconfirmed &receipt : fpUnconfirmedFree()) {
        const std::string question = cp852("Fiskalni isečak računa ") + receipt.dokId + " (" + amount(receipt.iznos)
                                     + cp852(") možda je ostao otvoren na uređaju.;"
                                             "Da li je na fiskalnom uređaju zatvoren (nema otvorenog isečka) ?");
        if (platform::prompt().question(owner, Paznja, question, {"Ne", "Da"}, QuestionIcon) != 2)
            return cp852("Na fiskalnom uređaju je možda otvoren isečak računa ") + receipt.dokId
                   + cp852(". Zatvorite ga na uređaju.");
        fpConfirmDeviceFree(receipt.dokId);
    }
    return std::string();
}

void fpOfferUnconfirmed(QWidget *owner, TFpDriver &fp)
{
    const std::vector<FpUnconfirmed> waiting = fpUnconfirmed({FpStanje::Pending, FpStanje::Failed});
    if (waiting.empty())
        return;
    std::string text = cp852("Računi bez fiskalnog isečka:");
    for (const FpUnconfirmed &receipt : waiting)
        text += ";" + receipt.dokId + "  " + amount(receipt.iznos);
    text += cp852(";;Izdati fiskalne isečke sada ?");
    if (platform::prompt().question(owner, Paznja, text, {"Ne", "Da"}, QuestionIcon) != 2)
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
