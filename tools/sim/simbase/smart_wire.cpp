/*
 * Packs the device's replies and checks the driver's commands, without state of its own. The two
 * directions count length differently, a reply its body and a command its whole frame, so
 * readRequest cannot read what packReply makes. Both must be given the same LongSum reading.
 */
#include "simbase/smart_wire.h"

namespace kelvora::sim::smart {

namespace {

constexpr int Bias = 0x20;
// 03h, length, sequence, two sum bytes and 04h around the text.
constexpr size_t Around = 6;

int byteOf(std::string_view bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

std::string sumBytes(std::string_view bytes, LongSum reading)
{
    unsigned sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    // A sum of 4200 gives 21h 48h with Wrap; with Digits 4200 >> 6 is 65, halved to 32, giving 40h
    // 48h. Below 4096 both readings agree.
    unsigned high = (sum & 0xFFF) >> 6;
    if (reading == LongSum::Digits)
        for (high = sum >> 6; high >= 64;)
            high >>= 1;
    return std::string{static_cast<char>(Bias + high), static_cast<char>(Bias + (sum & 0x3F))};
}

std::string packReply(int seq, std::string_view body, LongSum reading)
{
    std::string frame;
    frame += FrameStart;
    frame += static_cast<char>(Bias + body.size());
    frame += static_cast<char>(Bias + seq);
    frame += body;
    // The sum covers start, length and sequence too, so it is taken once these and the body are in
    // place.
    frame += sumBytes(frame, reading);
    frame += FrameEnd;
    return frame;
}

// The shortest command, without text and with sequence 0, is 03h 26h 20h 21h 29h 04h. size stays 0
// for BadStart and BadLength, so a caller cannot skip by it then.
Request readRequest(std::string_view bytes, LongSum reading)
{
    Request request;
    if (bytes.empty())
        return request;
    if (bytes[0] != FrameStart) {
        request.state = RequestState::BadStart;
        return request;
    }
    if (bytes.size() < 2)
        return request;
    const int length = byteOf(bytes, 1) - Bias;
    // A length below six would make the subtractions further down wrap around.
    if (length < static_cast<int>(Around)) {
        request.state = RequestState::BadLength;
        return request;
    }
    request.size = static_cast<size_t>(length);
    if (bytes.size() < request.size)
        return request;
    const std::string_view frame = bytes.substr(0, request.size);
    request.seq = byteOf(frame, 2) - Bias;
    request.text = std::string(frame.substr(3, frame.size() - Around));
    // The end byte comes before the sum: if it is wrong, the length may be too, and the sum bytes'
    // place with it.
    if (frame.back() != FrameEnd)
        request.state = RequestState::BadEnd;
    else if (frame.substr(frame.size() - 3, 2) != sumBytes(frame.substr(0, frame.size() - 3), reading))
        request.state = RequestState::BadSum;
    else
        request.state = RequestState::Complete;
    return request;
}

} // namespace kelvora::sim::smart
