#pragma once

// The data of the FP-600 family: letter table, tax-group letters, status tests
// and the texts of the device's status errors.

#include "drivers/framed/device_model.h"
#include "drivers/framed/letter_map.h"

#include <string>
#include <vector>

namespace kelvora::drivers::fp600 {

// The letters of the Serbian Cyrillic alphabet in code page 852, the device's
// Cyrillic page (Windows-1251) and the device's Latin page.
const framed::LetterMap &letterMap();

// The tax-group letters: entry n is the letter of tax group n (0 .. 8).
const std::vector<std::string> &taxLetters();

// Everything the shared device layer needs to know of the FP-600 family.
const framed::DeviceModel &deviceModel();

} // namespace kelvora::drivers::fp600
