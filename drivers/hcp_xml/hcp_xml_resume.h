#pragma once

// What of a document stands on the printer service's open receipt after the
// paper ran out in the middle of it: the service does a document's entries in
// order (sale lines, payments), so the receipt holds the first few, and its
// amount says how many.

#include "dravlink/decimal.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kelvora::drivers {

// How many entries, from the first, make done; no value when no count or more
// than one count does (an entry of amount 0 leaves it open).
std::optional<size_t> hcpXmlEntriesDone(const std::vector<dravlink::Decimal> &amounts, const dravlink::Decimal &done);

} // namespace kelvora::drivers
