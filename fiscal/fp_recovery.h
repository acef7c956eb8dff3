#pragma once

// Bringing the database and the device back in step after a receipt was cut
// short (a crash, a device that stopped answering, a refused payment). Runs at
// the start of every fiscal session (KASAINIT, before its work) and from the
// waiter panel after a fiscal receipt that did not print.
//
// What it decides, from the device alone:
// - a receipt open on the device belongs to this till's receipt whose opening the
//   device accepted (Opened), never to another (nor to an older one whose turnover
//   moved by its whole amount before the next claim began): it is paid what is
//   still due, after the other receipts being issued are decided, with
//   that receipt's recorded kinds in the driver's PayOrder (what the device has
//   already taken is kept, nothing becomes a kind the bill did not record) and
//   closed;
// - an open receipt with no Opened receipt to own it is closed as it stands when
//   it is empty, otherwise in cash only on request, as before, once the receipts
//   being issued are judged (none of them holds a line on it);
// - a receipt being issued is Printed only when the device reports it closed and
//   its turnover moved by exactly the receipt's amount (compared with the next
//   claim's start for older ones), or, on a device that keeps no turnover, when
//   the device's total of its own open receipt was exactly the amount; Failed
//   when the turnover did not move (nothing was paid: nothing of it stands on
//   the device, also when its receipt was opened and closed empty), or when the
//   device shows nothing open and nothing that closes a receipt was ever sent
//   for it (fpMarkPaying); otherwise
//   Incomplete, never printed again by the program, with what the device is
//   known to hold and the message given kept for the administrator.
// A receipt left (also Incomplete) whose device's confirmation came afterwards
// (TFpDriver::ConfirmedLate) is Printed first; one whose refusal came afterwards
// (TFpDriver::RefusedLate) is Failed, once the device shows nothing open.
// Messages state an amount of the device only when the device gave it.
// Pending and Failed receipts are then listed and offered for printing.

#include "fiscal/fp_driver.h"
#include "fiscal/fp_state.h"

#include <string>
#include <vector>

class QWidget;

namespace kelvora::fiscal {

// The amounts that pay what is still due on an open receipt with the recorded
// split: the recorded kinds in the driver's order, the first `paid` dinars taken
// as already paid (the device takes payments in that order), each part at most
// what is still due. A due amount the split does not cover goes to the last kind
// in that order the receipt was paid with.
struct FpSplit
{
    dravlink::Decimal got;
    dravlink::Decimal cek;
    dravlink::Decimal kre;
};
FpSplit fpRemainingSplit(const FpUnconfirmed &receipt, const dravlink::Decimal &paid,
                         const dravlink::Decimal &due,
                         const std::vector<FpPayKind> &order = {FpPayKind::Card, FpPayKind::Cheque,
                                                                FpPayKind::Cash});

// How a recovery ended.
enum class FpRecovery {
    Done,     // nothing is left open on the device
    NoAnswer, // the device could not be asked (shown; by the driver alone when it
              // did not answer at all, and nothing is decided then)
    LeftOpen, // a receipt stays open on the device (shown, or declined by the user)
};

// Settles the device's open receipt and the receipts being issued as described above.
FpRecovery fpResolveSending(QWidget *owner, TFpDriver &fp);

// Before a new receipt (named newDokId) is claimed: settles this till's receipts
// being issued and the device's open receipt through fpResolveSending; on a
// device that cannot be asked, asks the user to confirm that the device holds no
// open receipt of each Incomplete receipt not yet confirmed. Empty when the
// device is free; otherwise why not, naming the receipt in the way (shown by the
// caller; empty with noAnswer set when the device did not answer, its message
// shown already).
std::string fpFreeDevice(QWidget *owner, TFpDriver &fp, const std::string &newDokId, bool &noAnswer);

// Lists this till's Pending and Failed receipts and, when the user agrees,
// issues each through the driver's Racun with its recorded payment.
void fpOfferUnconfirmed(QWidget *owner, TFpDriver &fp);

// Both, in this order; the offer only when fpResolveSending is Done.
FpRecovery fpRecover(QWidget *owner, TFpDriver &fp);

} // namespace kelvora::fiscal
