#pragma once

// What of a lines document stands on the printer service's open receipt after
// the paper ran out in the middle of it: the service prints the lines in order,
// so the receipt holds the first few, and its subtotal says how many.

#include "dravlink/decimal.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kelvora::drivers {

// How many lines, from the first, make the subtotal; no value when no count or
// more than one count does (a line of amount 0 leaves it open).
std::optional<size_t> hcpXmlLinesPrinted(const std::vector<dravlink::Decimal> &amounts,
                                         const dravlink::Decimal &subtotal);

} // namespace kelvora::drivers
