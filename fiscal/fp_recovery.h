#pragma once

// Bringing the database and the device back in step after a receipt was cut
// short (a crash, a device that stopped answering, a refused payment). Runs at
// the start of every fiscal session (KASAINIT, before its work) and from the
// waiter panel after a fiscal receipt that did not print.
//
// What it decides, from the device alone:
// - a receipt open on the device belongs to this till's newest receipt in the
//   state Sending: it is paid with that receipt's recorded split (card, cheque,
//   cash; what the device has already taken is kept, nothing becomes cash that
//   was not cash) and closed; Printed when its lines were the whole document,
//   otherwise Incomplete and the user is told to call the administrator;
// - an open receipt the database knows nothing of is closed in cash only on
//   request, as before;
// - a Sending receipt with nothing open on the device printed when the device's
//   turnover moved since the receipt began, otherwise nothing of it reached the
//   device and it becomes Failed; when the turnover cannot be compared it
//   becomes Incomplete and is never printed again by the program.
// Pending and Failed receipts are then listed and offered for printing.

#include "fiscal/fp_driver.h"
#include "fiscal/fp_state.h"

#include <string>
#include <vector>

class QWidget;

namespace kelvora::fiscal {

// The amounts that pay what is still due on an open receipt with the recorded
// split: the recorded card, cheque and cash in this order, the first `paid`
// dinars taken as already paid (the device takes payments in that order), each
// part at most what is still due. A due amount the split does not cover goes to
// the first kind the receipt was paid with.
struct FpSplit
{
    dravlink::Decimal got;
    dravlink::Decimal cek;
    dravlink::Decimal kre;
};
FpSplit fpRemainingSplit(const FpUnconfirmed &receipt, const dravlink::Decimal &paid,
                         const dravlink::Decimal &due);

// How a recovery ended.
enum class FpRecovery {
    Done,     // nothing is left open on the device
    NoAnswer, // the device could not be asked (shown; by the driver alone when it
              // did not answer at all, and nothing is decided then)
    LeftOpen, // a receipt stays open on the device (shown, or declined by the user)
};

// Settles the device's open receipt and the Sending receipts as described above.
FpRecovery fpResolveSending(QWidget *owner, TFpDriver &fp);

// Lists this till's Pending and Failed receipts and, when the user agrees,
// issues each through the driver's Racun with its recorded payment.
void fpOfferUnconfirmed(QWidget *owner, TFpDriver &fp);

// Both, in this order; the offer only when fpResolveSending is Done.
FpRecovery fpRecover(QWidget *owner, TFpDriver &fp);

} // namespace kelvora::fiscal
