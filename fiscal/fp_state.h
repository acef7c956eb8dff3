#pragma once

// The fiscal state of a receipt document, kept in kasa_dok.fp_stanje, and the
// rules every fiscal driver's receipt follows so that the database and the
// device never disagree without anyone being told.
//
// States (set by the statements below, each one statement, so each change is
// its own transaction; porudzbina sets Pending inside its own):
//
//   Pending  'C'  porudzbina made a fiscal receipt; nothing sent to the device.
//   Sending  'U'  claimed by a till; fp_promet holds the device's turnover read
//                 just before the receipt was opened. Its opening may have
//                 reached the device, nothing more. A till claims a receipt
//                 only while none of its others is Sending or Opened.
//                 fp_placanje marks that a message that can close it went to
//                 the device (fpMarkPaying); until then it cannot have printed.
//   Opened   'O'  the device accepted its opening: a receipt open on the device
//                 is this one's.
//   Printed  'S'  the device closed the receipt, and its evidence names this one.
//   Failed   'G'  stopped before the device opened it (refused article, a line
//                 that cannot be sent, a device that does not answer): nothing of
//                 it is on the device and it may be printed again.
//   Incomplete 'N' the device holds a receipt that is not the whole document,
//                 or nobody can tell whether it printed: shown, never printed
//                 again by the program; the administrator settles it
//                 (fpSettleChecked), with what the device is known to hold and
//                 the message given kept beside it.
//
// A driver's Racun (drivers/receipt/fp_receipt_flow.h FpReceiptFlow does it for
// the serial families):
//   1. checks every sale line before anything goes to the device (a PLU, an
//      article the device took, a device tax group); a line that fails stops the
//      receipt with a message naming the article and fpMarkFailed;
//   2. programs each mirror row of the receipt at most once;
//   3. fpBeginReceipt with the device's turnover right before opening; false
//      means another till has it or it is printed already: send nothing;
//   4. opens, sends the lines, asks the receipt's state (once more when the
//      first question fails, never an amount due of 0 from a failed answer),
//      pays only positive amounts and never turns a refused payment into cash;
//   5. fpMarkPaying before the first payment or close is sent;
//   6. fpMarkPrinted once the device says the receipt is closed. On any failure
//      after step 3 it leaves the state Sending: fpResolveSending (fp_recovery.h)
//      later decides from the device whether it printed.
// The caller reads fpStanje afterwards; Racun's pairs only carry the payment.

#include "core/ttype.h"
#include "dravlink/decimal.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvora::fiscal {

enum class FpStanje : char {
    None = ' ', // not a fiscal receipt (or written before fiscal states were kept)
    Pending = 'C',
    Sending = 'U',
    Opened = 'O',
    Printed = 'S',
    Failed = 'G',
    Incomplete = 'N',
};

// The state of receipt dokId of this client (SysPos:Kli_Sifra); None when there
// is no such receipt or the database did not answer.
FpStanje fpStanje(const std::string &dokId);

// Claims a Pending or Failed receipt (or one without a state) of this till
// (SysPos:Pos_Sifra) for the device and records the turnover and the moment;
// false when it is another till's, in any other state (printed, another till
// issuing it), when another receipt of its till is Sending or Opened, or the
// database refused.
bool fpBeginReceipt(const std::string &dokId, const std::optional<dravlink::Decimal> &turnover);
// True when the last statement met a lost database session: its one box has been
// shown, and a receipt it stopped says nothing more (any text would guess at the
// cause). A device's result that met it (fpMarkPrinted, fpMarkFailed,
// fpMarkConfirmedLate, fpMarkIncomplete) is written again on the session opened
// again, or kept until the next statement of the fiscal state finds the server.
bool fpSessionLost();

// Sending -> Opened.
bool fpMarkOpened(const std::string &dokId);
// Recorded on a Sending or Opened receipt right before a message that can close
// it (a payment, the close, the whole receipt at once) goes to the device: until
// then a device that holds nothing open holds nothing of it.
bool fpMarkPaying(const std::string &dokId);
// Sending or Opened -> Printed.
bool fpMarkPrinted(const std::string &dokId);
// Sending, Opened or Incomplete (not settled by the administrator) -> Printed:
// the device's own confirmation came after the receipt was left.
bool fpMarkConfirmedLate(const std::string &dokId);
// Sending, Opened or Incomplete (not settled by the administrator) -> Failed:
// the device's refusal came after the receipt was left, and the device holds
// no receipt open.
bool fpMarkRefusedLate(const std::string &dokId);
// Pending, Sending or Opened -> Failed: only when the device holds nothing of it.
bool fpMarkFailed(const std::string &dokId);
// Pending or Failed -> Incomplete: the device can never take the receipt as it
// stands (a negative line) and nothing of it reached the device; left for the
// administrator with the message the user is given, never offered again.
bool fpMarkRefused(const std::string &dokId, const std::string &message);
// Sending or Opened -> Incomplete, with what the device is known to hold and the
// message the user is given.
bool fpMarkIncomplete(const std::string &dokId, const std::string &device = std::string(),
                      const std::string &message = std::string());

// A receipt of this till whose fiscal receipt the device has not confirmed.
struct FpUnconfirmed
{
    std::string dokId;
    FpStanje state = FpStanje::None;
    dravlink::Decimal iznos;
    dravlink::Decimal got;
    dravlink::Decimal cek; // cheque and any further amount
    dravlink::Decimal kre;
    std::optional<dravlink::Decimal> promet;
    bool paying = false; // fpMarkPaying was recorded
};

// The unconfirmed receipts of this till (SysPos:Pos_Sifra) in the given states,
// in the order they were claimed (never claimed ones last), then oldest first.
std::vector<FpUnconfirmed> fpUnconfirmed(const std::vector<FpStanje> &states);

// This till's receipts being issued (Sending or Opened), in the order claimed.
std::vector<FpUnconfirmed> fpInFlight();

// This till's Incomplete receipts, not settled by the administrator, of which
// the user has not confirmed that the device holds no open receipt (for a device
// that cannot be asked).
std::vector<FpUnconfirmed> fpUnconfirmedFree();

// This till's Incomplete receipts the administrator has not settled yet.
std::vector<FpUnconfirmed> fpLeftForChecking();
// The user confirmed that the device holds no open receipt of dokId.
bool fpConfirmDeviceFree(const std::string &dokId);

// A receipt left for the administrator (Incomplete, not settled), of any till of
// this client.
struct FpForChecking
{
    std::string dokId;
    std::string objekat; // the till
    std::string datum;   // "dd.mm.yyyy hh:mi"
    dravlink::Decimal iznos;
    dravlink::Decimal got;
    dravlink::Decimal cek;
    dravlink::Decimal kre;
    std::string device;  // what the device is known to hold
    std::string message; // the message the user was given
};
std::vector<FpForChecking> fpForChecking();

// How the administrator settled such a receipt.
enum class FpSettlement : char {
    PrintedByHand = 'R',
    IssuedAgain = 'P',
    WrittenOff = 'O',
};
// Records the settlement with who and now; false when the receipt is not
// Incomplete, is settled already, or the database refused.
bool fpSettleChecked(const std::string &dokId, FpSettlement how, const std::string &who);

// The payment record (Placanje) of a receipt as it was recorded: Izn its amount,
// Got, Cek (with the further amount) and Kre, nothing further and no change.
TTypePtr fpRecordedPayment(const FpUnconfirmed &receipt);

} // namespace kelvora::fiscal
