#pragma once

// The stages of a fiscal receipt that the serial driver families share:
// FpArtSync (the mirror fp_artikli and the device's article memory brought in
// step with the receipt's articles), the sale lines in the receipt's order, and
// KorekturaPlacanja (the payment measured against the device's amount due and
// corrected when it does not fit).

#include "core/ttype.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kelvora::fiscal {
class TFpProdaja;
}

namespace kelvora::drivers {

// The device's article commands: each answers true when the device took it.
struct FpArticleCommands
{
    // A new article: PLU, name (852), unit, tax group, price.
    std::function<bool(int64_t, const std::string &, const std::string &, int64_t, const dravlink::Decimal &)> add;
    // A new price of an article the device holds: PLU, price.
    std::function<bool(int64_t, const dravlink::Decimal &)> price;
};

// New names into the mirror; each mirror row of the receipt's names without a
// PLU gets the highest number in use plus one and is programmed (plu, cena and
// stt written only when the device took it); changed prices are programmed
// (cena written only when the device took it). Moves the window's PBarArt and
// PBarCene row by row.
void FpArtSync(fiscal::TFpProdaja &window, const std::string &dokId, const FpArticleCommands &device);

// Hands each sale line of the receipt, in its order, to sendLine (PLU, 0 when
// the article has none, and quantity), moving PBarProd.
void FpSaleLines(fiscal::TFpProdaja &window, const std::string &dokId,
                 const std::function<void(int64_t, const dravlink::Decimal &)> &sendLine);

// The payment against the device's amount due: Izn becomes that amount; when
// POVRACAJ refuses, a payment without a further amount (Rac 0) goes through the
// dialog "Korektura placanja" until it is accepted, and one with a further
// amount becomes that amount alone, equal to Izn, after the notice
// "Korektura placanja sa automatskim zatvaranjem.".
void KorekturaPlacanja(QWidget *owner, TType &oPay, const dravlink::Decimal &deviceAmount);

} // namespace kelvora::drivers
