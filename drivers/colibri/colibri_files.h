#pragma once

// The files the Colibri cash register's own software takes from its inboxes: the
// receipt file of fixed records ("<short number>.bon" into "Bon") and the empty
// command files ("of.sys", "ik.sys" into "UKasu"). Plain functions of text.

#include "dravlink/decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::drivers::colibri {

// The inbox a file goes to: "Bon" when its name ends in "bon" in any letter case,
// "UKasu" otherwise.
std::string inboxOf(std::string_view fileName);

// A number field: value x scale with the fraction cut, right-aligned in `width`
// digits with leading zeros (2.5 x 100 in 8 gives 00000250). No value when it is
// negative or needs more digits than the field has.
std::optional<std::string> numberField(const dravlink::Decimal &value, int scale, int width);

// Header record: "100", day, month, year, hours, minutes, seconds of the moment,
// the receipt's short number (five characters), "01", CR LF.
std::string headerRecord(int year, int month, int day, int hour, int minute, int second,
                         std::string_view shortNumber);

// Sale record: "200", the name (blanks on its right removed, line ends made blanks,
// cut to 30), price x 100 in 8, quantity x 1000 in 8, "00", PLU in 13, tax group in 2,
// CR LF. No value when a number does not fit its field.
std::optional<std::string> saleRecord(std::string_view naziv, const dravlink::Decimal &cena,
                                      const dravlink::Decimal &kol, int64_t plu, int64_t tarifa);

// Tender records, each only when its amount is above 0: card ("02"), cheque with the
// further amount ("01"), cash ("00"). No value when an amount does not fit.
std::optional<std::string> tenderRecords(const dravlink::Decimal &got, const dravlink::Decimal &cek,
                                         const dravlink::Decimal &kre);

} // namespace kelvora::drivers::colibri
