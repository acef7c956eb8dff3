#pragma once

// The three error tables of the HCP XML driver: its own codes, the socket
// error numbers and the device's error numbers. Texts in the program's code page.

#include <string>
#include <utility>
#include <vector>

namespace kelvora::drivers::hcpxml {

using ErrorTable = std::vector<std::pair<int, std::string>>;

ErrorTable driverErrors();
ErrorTable socketErrors();
ErrorTable deviceErrors();

} // namespace kelvora::drivers::hcpxml
