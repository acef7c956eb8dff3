#pragma once

// Checks a driver makes of its own before a receipt's first line goes out:
// lines the device cannot take in the form it has, and a receipt already open
// on the device that the new lines would join.

#include "fiscal/fp_artsync.h"

#include <string>
#include <vector>

namespace kelvora::drivers {

// Why the receipt cannot go to a device that has no form for a negative line,
// naming the first such line (quantities at the device's decimals); empty when
// there is none. Lines of quantity 0 sell nothing: the drivers leave them off.
std::string negativeLineProblem(const std::vector<fiscal::FpSaleLine> &lines, int decimals);

// The message when the device holds an open receipt that is not dokId's: names
// this till's other receipt being issued when there is one.
std::string openReceiptInTheWay(const std::string &dokId);

} // namespace kelvora::drivers
