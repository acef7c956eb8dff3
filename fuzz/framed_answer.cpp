// The typed fields of a framed device's reply data, read the way the drivers read them.

#include "drivers/fp600/fp600_tables.h"
#include "drivers/framed/framed_device.h"
#include "fuzz_input.h"

using kelvora::drivers::framed::FramedDevice;

namespace {

// One field layout: a type letter for each expected field, in order, and the separator handed to
// Extract with them.
struct Reading
{
    std::vector<std::string> types;
    std::string sep;
};

std::vector<std::string> letters(size_t count, const std::string &letter)
{
    return std::vector<std::string>(count, letter);
}

// The readings the drivers make of their replies.
const std::vector<Reading> &readings()
{
    static const std::vector<Reading> all = {
        {{"D", "T"}, " "},          {{"L", "N", "N", "N"}, ","},
        {letters(5, "N"), ","},     {letters(10, "N"), ","},
        {letters(11, "N"), ","},    {{"L"}, ","},
        {{"L", "N", "C", "N", "N", "C"}, ","},
        {{"N", "N", "N"}, ","},     {{"C", "T", "N", "D", "L"}, ","},
        {{"C", "D"}, ";"},
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    // The first input byte picks the layout; the modulo keeps the index inside the table, so with
    // ten layouts byte 23 takes entry 3.
    const Reading &reading = readings()[in.byte() % readings().size()];
    FramedDevice device(kelvora::drivers::fp600::deviceModel());
    // The reply data ends at the first zero byte; what follows becomes the status bytes, which may
    // hold zeros themselves.
    device.cRet = std::string(in.piece());
    device.cReg = std::string(in.rest());

    const std::vector<dravlink::Value> values = device.Extract(reading.types, reading.sep);
    // Extract may return fewer values than types but not more; the loop below relies on this when
    // it indexes types by value.
    FUZZ_CHECK(values.size() <= reading.types.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string &type = reading.types[i];
        const dravlink::Value &v = values[i];
        if (type == "C" || type == "T")
            FUZZ_CHECK(v.isText());
        else if (type == "N")
            FUZZ_CHECK(v.isNumber());
        else if (type == "D")
            FUZZ_CHECK(v.isDate());
        else if (type == "L")
            FUZZ_CHECK(v.isLogical());
    }
    // Both ranges run past the valid ends on purpose. With two bytes in cReg, Status(2, 0),
    // Status(-1, 0) and Status(0, 8) must all be false.
    for (int byte = -1; byte < 8; ++byte)
        for (int bit = -1; bit < 9; ++bit)
            if (device.Status(byte, bit))
                FUZZ_CHECK(byte >= 0 && static_cast<size_t>(byte) < device.cReg.size() && bit >= 0 && bit < 8);
    return 0;
}
