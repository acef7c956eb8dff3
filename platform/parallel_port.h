#pragma once

#include <string>
#include <string_view>

namespace kelvora::platform {

// Device of parallel port n (1 is the first port): the path in the environment variable
// KELVORA_LPT<n>, else /dev/lp<n-1>. Empty for a port number below 1.
std::string lptDevicePath(int port);

// Writes bytes to parallel port n, unchanged. A path from KELVORA_LPT<n> is created
// when missing and appended to (a file or FIFO standing for the printer); the default
// device is never created. On failure, errorMessage (when given) says why.
bool lptWrite(int port, std::string_view bytes, std::string *errorMessage = nullptr);

// "copy <file> LPTn": the bytes of the file to parallel port n.
bool lptCopyFile(const std::string &filePath, int port, std::string *errorMessage = nullptr);

// The same for a device given by name, as the printer drivers build it from the port
// kind and number: only "LPT" followed by a port number (any letter case) names a
// device; any other name is refused and nothing is written.
bool copyFileToDevice(const std::string &filePath, const std::string &deviceName,
                      std::string *errorMessage = nullptr);

} // namespace kelvora::platform
