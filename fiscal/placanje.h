#pragma once

// The payment record Placanje and the payment check POVRACAJ.
//
// Placanje is a TType record with the members, all amounts in dinars:
//   Izn  amount due
//   Got  cash
//   Cek  cheque
//   Kre  card
//   Rac  a further amount no screen lets the user enter; accepted only alone
//   Upl  total paid, Got + Cek + Rac + Kre (written by POVRACAJ)
//   Pov  change, Upl - Izn (written by POVRACAJ)

#include "core/ttype.h"
#include "dravlink/decimal.h"

#include <string>

namespace kelvora::fiscal {

// A new payment record with the five amounts the check reads.
TTypePtr newPlacanje(const dravlink::Decimal &izn, const dravlink::Decimal &got = 0,
                     const dravlink::Decimal &cek = 0, const dravlink::Decimal &kre = 0,
                     const dravlink::Decimal &rac = 0);

// The amounts of a payment, exact.
struct PaymentSplit
{
    dravlink::Decimal Izn;
    dravlink::Decimal Got;
    dravlink::Decimal Cek;
    dravlink::Decimal Kre;
    dravlink::Decimal Rac;
};

// The change limits: SysApp:MaxKusur (the change must stay below it) and
// SysApp:MaxKusurCek (how far a payment without cash may exceed the amount).
struct PaymentLimits
{
    dravlink::Decimal MaxKusur;
    dravlink::Decimal MaxKusurCek;

    // The limits as SysApp holds them now.
    static PaymentLimits fromSysApp();
};

// What the check found.
struct PaymentCheck
{
    dravlink::Decimal Upl;
    dravlink::Decimal Pov;
    int row = 0;         // the allowed combination that holds (1 .. 8), 0 for none
    std::string message; // what the user is told on refusal; empty when accepted

    bool accepted() const { return message.empty(); }
};

// The check itself, without showing anything.
PaymentCheck checkPayment(const PaymentSplit &split, const PaymentLimits &limits);

// The refusal of a negative payment (CP852).
std::string negativePaymentText();

// The payment check: writes Upl and Pov into the record (on refusal too), shows
// the refusal in a box titled "Upozorenje" and answers whether the payment is
// acceptable. Reads the limits from SysApp at every call; never changes Izn,
// Got, Cek, Kre or Rac.
bool POVRACAJ(TType &oPay);
bool POVRACAJ(const TTypePtr &oPay);

} // namespace kelvora::fiscal
