#pragma once

// What a model of the framed serial protocol brings to the shared device
// layer: its frame layout, its status tests and texts, and the title of its
// error box.

#include "drivers/framed/frame_codec.h"

#include <map>
#include <string>
#include <vector>

namespace kelvora::drivers::framed {

// One status test of a reply: bit `bit` of status byte `byte` (0 = first byte,
// bit 0 = least significant); `whenSet` false means the error holds while the
// bit is clear.
struct StatusTest
{
    int byte;
    int bit;
    bool whenSet;
    int code;
};

struct DeviceModel
{
    FrameLayout layout;
    // Tested in this order; the first that holds is the device error.
    std::vector<StatusTest> statusTests;
    // Text of each device error code.
    std::map<int, std::string> statusTexts;
    // Error box title: prefix + command number + "]", or the prefix alone.
    std::string titlePrefix;
    bool titleWithCommand = true;
    // The box text starts with the error code in parentheses.
    bool codeInText = true;
    // Own texts of port and frame errors, in place of the common ones.
    std::map<int, std::string> linkTexts;
    // Before a request, bytes still waiting to be sent are dropped too, not
    // only bytes received.
    bool flushOutput = false;
    // Defaults of construction.
    int defaultPort = 1;
    long defaultBaud = 19200;
};

} // namespace kelvora::drivers::framed
