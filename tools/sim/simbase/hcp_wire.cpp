/*
 * Converts between integers and little-endian fields, and wraps or unwraps bodies in short and
 * long frames. packBody and parseFrame both run checkSum over LEN and BODY without the start byte,
 * and both must be given the same LongSum reading to agree on large sums.
 */
#include "simbase/hcp_wire.h"

namespace kelvora::sim::hcp {

std::string NumToByte(size_t width, int64_t value)
{
    std::string out(width, '\0');
    if (value < 0)
        return out;
    uint64_t rest = static_cast<uint64_t>(value);
    // Value 1234h in two bytes becomes 34h 12h; bits beyond the width are dropped.
    for (size_t i = 0; i < width; ++i, rest >>= 8)
        out[i] = static_cast<char>(rest & 0xFF);
    return out;
}

uint64_t ByteToNum(std::string_view bytes)
{
    uint64_t value = 0;
    // Runs from the last byte, the most significant, down to the first.
    for (size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

uint64_t numberAt(std::string_view data, size_t at, size_t width)
{
    // substr throws when it starts past the end, hence the test; a field cut short reads its
    // missing high bytes as zero.
    return at >= data.size() ? 0 : ByteToNum(data.substr(at, width));
}

std::string checkSum(std::string_view lenAndBody, LongSum reading)
{
    uint64_t sum = 0;
    for (unsigned char c : lenAndBody)
        sum += c;
    uint64_t high = sum >> 8;
    // 1ABCDh leaves 1ABh here, which Digits shortens to 1Ah and Wrap masks to ABh. Up to FFFFh
    // both readings agree.
    if (reading == LongSum::Digits)
        while (high > 0xFF)
            high >>= 4;
    return std::string{static_cast<char>(high & 0xFF), static_cast<char>(sum & 0xFF)};
}

std::string packBody(std::string_view body, bool longFrame, LongSum reading)
{
    const std::string counted = NumToByte(longFrame ? 2 : 1, static_cast<int64_t>(body.size())) + std::string(body);
    return std::string(1, longFrame ? LSTX : STX) + counted + checkSum(counted, reading);
}

ParsedFrame parseFrame(std::string_view bytes, LongSum reading)
{
    ParsedFrame frame;
    if (bytes.empty() || (bytes[0] != STX && bytes[0] != LSTX))
        return frame;
    frame.longFrame = bytes[0] == LSTX;
    const size_t lengthBytes = frame.longFrame ? 2 : 1;
    if (bytes.size() < 1 + lengthBytes)
        return frame;
    const size_t bodySize = static_cast<size_t>(ByteToNum(bytes.substr(1, lengthBytes)));
    // Set before the completeness test, so an Incomplete result with a size other than 0 tells the
    // full length to wait for.
    frame.size = 1 + lengthBytes + bodySize + 2;
    if (bytes.size() < frame.size)
        return frame;
    const std::string_view counted = bytes.substr(1, lengthBytes + bodySize);
    if (bytes.substr(1 + counted.size(), 2) != checkSum(counted, reading)) {
        frame.state = FrameState::BadChecksum;
        return frame;
    }
    frame.state = FrameState::Complete;
    frame.body = std::string(counted.substr(lengthBytes));
    return frame;
}

} // namespace kelvora::sim::hcp
