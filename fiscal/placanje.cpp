/*
 * Decides whether a split payment covers an amount due and works out the change. POVRACAJ reads
 * the amounts from the record, takes the limits from SysApp and hands both to checkPayment, which
 * adds up the sums, finds the allowed combination and picks the refusal text. POVRACAJ then writes
 * the sums back and shows the refusal, so checkPayment itself needs no window.
 */
#include "fiscal/placanje.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "platform/prompt.h"
#include "app/appsys.h"
#include "core/text_utils.h"

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

using text::CrLf;

// The first of the allowed combinations that holds, 0 for none.
int allowedCombination(const PaymentSplit &p, const Decimal &maxKusurCek)
{
    const bool noGot = p.Got.isZero();
    const bool noCek = p.Cek.isZero();
    const bool noRac = p.Rac.isZero();
    const bool noKre = p.Kre.isZero();

    if (p.Got >= p.Izn && noCek && noRac && noKre)
        return 1; // cash only
    // There is no lower bound here, nor in rows 4 and 7. With 1000 due and a limit of 100, a
    // cheque of 1100 holds and 1101 does not; 900 holds too and is refused later for its negative
    // change.
    if (noGot && p.Cek - p.Izn <= maxKusurCek && noRac && noKre)
        return 2; // cheque only
    if (noGot && noCek && p.Rac == p.Izn && noKre)
        return 3; // the further amount only
    if (noGot && noCek && noRac && p.Kre - p.Izn <= maxKusurCek)
        return 4; // card only
    // With cash, the cheque and the card stay below the amount: change comes out of the cash.
    if (p.Got + p.Cek >= p.Izn && p.Cek < p.Izn && noRac && noKre)
        return 5; // cash and cheque
    if (p.Got + p.Kre >= p.Izn && noCek && noRac && p.Kre < p.Izn)
        return 6; // cash and card
    if (noGot && (p.Cek + p.Kre) - p.Izn <= maxKusurCek && noRac)
        return 7; // cheque and card
    // With 1000 due, 300 cash, 400 cheque and 500 card hold: the change of 200 fits in the cash.
    if (p.Got + p.Cek + p.Kre >= p.Izn && p.Cek + p.Kre < p.Izn && noRac)
        return 8; // cash, cheque and card
    return 0;
}

} // namespace

// Upl and Pov are not set here; POVRACAJ adds them.
TTypePtr newPlacanje(const Decimal &izn, const Decimal &got, const Decimal &cek, const Decimal &kre,
                     const Decimal &rac)
{
    TTypePtr pay = TType::New();
    pay->set("Izn", izn);
    pay->set("Got", got);
    pay->set("Cek", cek);
    pay->set("Kre", kre);
    pay->set("Rac", rac);
    return pay;
}

PaymentLimits PaymentLimits::fromSysApp()
{
    TTypePtr app = SysApp();
    return {app->get("MaxKusur").toNumber(), app->get("MaxKusurCek").toNumber()};
}

std::string negativePaymentText()
{
    return cp852("Plaćanje ne može biti negativan iznos !");
}

PaymentCheck checkPayment(const PaymentSplit &split, const PaymentLimits &limits)
{
    PaymentCheck check;
    check.Upl = split.Got + split.Cek + split.Rac + split.Kre;
    check.Pov = check.Upl - split.Izn;
    check.row = allowedCombination(split, limits.MaxKusurCek);

    // The first condition that holds gives the text. The sign comes first because a negative
    // amount can still fit a combination: cash 1200 with cheque -100 against 1000 is row 5. Cash
    // of 400 alone against 1000 fits no row and gets the second text, so the shortage text is
    // reached only from rows 2, 4 and 7.
    if (split.Got < 0 || split.Cek < 0 || split.Kre < 0 || split.Rac < 0)
        check.message = negativePaymentText();
    else if (check.row == 0)
        check.message = "Nekorektno zadata placanja !";
    else if (check.Pov >= limits.MaxKusur)
        check.message = std::string("Povracaj novca preveliki !") + CrLf + "Povracaj novca mora biti < od "
                        + NTRIM(limits.MaxKusur) + " dinara.";
    else if (check.Pov < 0)
        check.message = std::string("Nedovoljno novca !") + CrLf + "Suma placanja mora biti >= od "
                        + NTRIM(split.Izn) + " dinara.";
    return check;
}

bool POVRACAJ(TType &oPay)
{
    const PaymentSplit split{oPay.get("Izn").toNumber(), oPay.get("Got").toNumber(),
                             oPay.get("Cek").toNumber(), oPay.get("Kre").toNumber(),
                             oPay.get("Rac").toNumber()};
    const PaymentCheck check = checkPayment(split, PaymentLimits::fromSysApp());

    oPay.set("Upl", check.Upl);
    oPay.set("Pov", check.Pov);
    if (!check.accepted())
        platform::prompt().message(nullptr, "Upozorenje", check.message);
    return check.accepted();
}

bool POVRACAJ(const TTypePtr &oPay)
{
    // A null record counts as refused, with no box shown.
    return oPay && POVRACAJ(*oPay);
}

} // namespace kelvora::fiscal
