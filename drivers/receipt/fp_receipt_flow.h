#pragma once

// The fiscal receipt that every serial driver family shares: the driver gives
// its device operations, FpReceiptFlow runs them in the one safe order and keeps
// the receipt's fiscal state (fiscal/fp_state.h) in step with the device.
//
//   1. FpArtSync: new names into the mirror, each mirror row of the receipt
//      programmed at most once; a refused article stops the receipt.
//   0. The device made free: this till's receipts being issued and the device's
//      open receipt settled through the recovery (fpFreeDevice); a device that
//      stays busy stops the receipt, naming the receipt in the way, with nothing
//      sent or claimed. Then the mirror checked against the device
//      (FpMirrorCheck).
//   2. Every sale line checked: an article, a device tax group, a PLU, and a
//      negative quantity only on a device that takes one. Lines of no quantity
//      are left off. Any failure stops the receipt before it is opened, naming
//      the article; a negative line the device cannot take leaves the receipt
//      for the administrator (FpReceiptRefused), as every try would fail alike.
//   3. The device's turnover read, the receipt claimed (fpBeginReceipt): from
//      here on the device may hold its opening.
//   4. Header, opening (accepted: Opened, the device's open receipt is this
//      one's), the lines in the receipt's order; a line refused as an article
//      the device does not hold (its memory lost or changed behind the mirror)
//      goes again once its article is programmed again, once, and shows no
//      error box then; the first line the device does not take stops the receipt.
//   5. The receipt's state asked (once more when the answer fails; no answer
//      stops before any payment), KorekturaPlacanja against the device's amount.
//   6. The payments, each only when above 0, and the close. A payment the device
//      refuses is never replaced by cash.
//   7. The state asked again: closed means printed (also when the close's own
//      reply was garbled; a payment that got no answer at all is left to the
//      recovery, which asks a device that answers again).
// A stop before 3 marks the receipt Failed, and so does an opening that sent
// nothing; a stop after it leaves it Sending for fpResolveSending
// (fiscal/fp_recovery.h), which the caller runs. A stop before the device took
// the opening, or with the device showing nothing open, ends in a message saying
// the fiscal receipt was not issued. From the opening on, a part of the receipt
// may stand on the device (it may even have printed): the message says only the
// step that failed, and the recovery's message what the device holds (the
// receipt named, with the amount printed); a device that cannot be asked now
// leaves the receipt to be checked, and says so. Where the device did not answer
// its communication message is the only one.

#include "core/ttype.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"
#include "fiscal/fp_artsync.h"
#include "fiscal/fp_driver.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kelvora::drivers {

using fiscal::FpArticleCommands;

// The device operations of one driver, each showing its own failures.
struct FpReceiptDevice
{
    // The driver, for the recovery that frees the device before the receipt is
    // claimed; without it a receipt of this till being issued only stops it.
    fiscal::TFpDriver *driver = nullptr;
    // The device takes a line of negative quantity in its own form.
    bool negativeLines = false;
    FpArticleCommands articles;
    // The device's tax groups are 0 .. taxGroups - 1.
    int taxGroups = 0;
    // The turnover (TFpDriver::Promet); no value when it could not be read.
    // Left empty for a device that keeps none: the receipt is claimed without one.
    std::function<std::optional<dravlink::Decimal>()> turnover;
    // Header lines (cashier, receipt key); results not examined.
    std::function<void()> header;
    // Opens the receipt.
    std::function<bool()> open;
    // After a failed open, when given: true when nothing of the receipt went to
    // the device (the driver knows it for certain); the receipt is then Failed
    // without asking the device.
    std::function<bool()> openSentNothing;
    // One sale line: PLU and quantity.
    std::function<bool(int64_t, const dravlink::Decimal &)> line;
    // Whether the device answered plainly that it holds no article under this PLU
    // (false also when it holds one, or did not tell). Asked after a sale line it
    // refused for any reason but paper, whatever it said: the article is then
    // programmed again and the line sent once more, once; and before a receipt,
    // for one article the mirror says it holds (FpMirrorCheck).
    std::function<bool(int64_t)> articleMissing;
    // The device's error boxes held back while a refused line is decided: from
    // holdErrors() until releaseErrors(show), which shows them or drops them.
    std::function<void()> holdErrors;
    std::function<void(bool)> releaseErrors;
    // After a line the device did not take, when given: true when nothing of the
    // receipt stands on the device (the driver knows it for certain: every line
    // of it refused). The receipt is then Failed, to be offered again.
    std::function<bool()> lineLeftNothing;
    // In place of line, when given: a device that takes the whole line (name,
    // the line's own price, unit) rather than a PLU.
    std::function<bool(const fiscal::FpSaleLine &)> saleLine;
    // The open receipt's state; no value when the device did not answer.
    std::function<std::optional<fiscal::FpReceiptState>()> state;
    // Payments (cash, cheque with any further amount, card; each only when above
    // 0) and the close.
    std::function<bool(const dravlink::Decimal &, const dravlink::Decimal &, const dravlink::Decimal &)> pay;
    // True when the last operation got no answer at all (TFpDriver::NoAnswer):
    // the driver has shown the communication message, and the receipt stops
    // without a message of its own and without asking the device again.
    std::function<bool()> noAnswer;
};

// Before a receipt: one article the mirror says the device holds (one of the
// receipt's where it has one) read back; a device that plainly holds none (a new
// device, or its memory cleared) has this till's mirror emptied, so the receipt's
// articles are programmed before the receipt is opened.
void FpMirrorCheck(const std::string &dokId, const std::function<bool(int64_t)> &articleMissing);

// Step 0 for a driver with a receipt of its own: true when the device is free for
// receipt dokId; otherwise the user has been told (driver may be null: then only
// this till's receipts being issued are looked for).
bool FpDeviceFree(QWidget *owner, const std::string &dokId, fiscal::TFpDriver *driver);

// Issues the fiscal receipt of receipt document dokId paid as oPay (changed in
// place by the correction) and gives oPay's pairs. owner owns the windows.
dravlink::Value FpReceiptFlow(QWidget *owner, const std::string &dokId, const TTypePtr &oPay,
                              const FpReceiptDevice &device);

// How a receipt handed over whole ended.
enum class FpHandOver {
    Printed,    // the device confirmed it
    NotPrinted, // nothing of it reached the device, or the device refused it
    Unknown,    // handed over, but nobody can tell whether it printed
};

// A device that takes the whole receipt at once, as a file for its own program.
struct FpReceiptFile
{
    fiscal::TFpDriver *driver = nullptr;
    bool negativeLines = false;
    FpArticleCommands articles;
    int taxGroups = 0;
    // What goes to the device, built from the checked lines while the progress
    // shows (its Lines bar moved line by line).
    std::function<std::string(const std::vector<fiscal::FpSaleLine> &, fiscal::SaleProgress &)> text;
    // Hands it over; asks the user and shows the device's errors itself.
    std::function<FpHandOver(const std::string &)> handOver;
};

// The receipt of such a device, paid as the waiter entered it (no correction):
// steps 0 to 2 above; the payment refused when an amount is negative or nothing
// is paid for a positive sum; the receipt claimed without a turnover and taken
// as opened (all of it may reach the device from here); then the text built and
// handed over. Printed marks it printed, NotPrinted failed (with the message that
// the fiscal receipt was not issued), and Unknown leaves it Opened for
// fpResolveSending, whose message names what the device holds; where the device
// cannot be asked now, a message that it may have printed and waits to be
// checked. Gives oPay's pairs, unchanged.
dravlink::Value FpReceiptHandOver(QWidget *owner, const std::string &dokId, const TTypePtr &oPay,
                                  const FpReceiptFile &device);

// What a stopped receipt of which nothing can stand on the device tells the user,
// after the device's own error box: the step that failed (why, may be empty) and
// that the fiscal receipt was not issued.
void FpReceiptNotIssued(const std::string &dokId, const std::string &why, const char *title = "Paznja !");

// A receipt the till could not claim: printed already or being issued (by another
// till, or another of this till's receipts is), so it is never said not to be
// issued; after a lost session, whose box has been shown, nothing more.
void FpReceiptNotClaimed();

// A stop once the device took the receipt's opening: a part of it, or all of it,
// may stand on the device, so it is never said not to be issued. Only the step
// that failed (why, may be empty) is said when the recovery the caller runs asks
// the device and tells what it holds; otherwise the receipt is said to wait to be
// checked. After the device's silence (lost) its communication message is the
// only one.
void FpReceiptStoppedOpen(const std::string &dokId, const std::string &why, const fiscal::TFpDriver *driver, bool lost,
                          const char *title = "Paznja !");

// A receipt the device can never take as it stands (a negative line, why):
// left for the administrator (fpMarkRefused) and the user told so.
void FpReceiptRefused(const std::string &dokId, const std::string &why);

// The payment against the device's amount due: Izn becomes that amount; when
// POVRACAJ refuses, a payment without a further amount (Rac 0) goes through the
// dialog "Korektura placanja" until it is accepted, and one with a further
// amount becomes that amount alone, equal to Izn, after the notice
// "Korektura placanja sa automatskim zatvaranjem.".
void KorekturaPlacanja(QWidget *owner, TType &oPay, const dravlink::Decimal &deviceAmount);

} // namespace kelvora::drivers
