#pragma once

// The Smart device's frame as the simulated device sees it.
//
// Command: 03h, 20h + the frame's length (text + 6), 20h + sequence value, the
// text, two sum bytes, 04h. Reply: 03h, 20h + the body's length, 20h + the
// device's sequence value, the body (ten status characters, then data), two
// sum bytes, 04h. The sum is that of every byte before the sum bytes, in
// twelve bits; the sum bytes are 20h + its high six bits and 20h + its low six.

#include <string>
#include <string_view>

namespace kelvora::sim::smart {

constexpr char FrameStart = '\x03';
constexpr char FrameEnd = '\x04';
constexpr char Enquiry = '\x05';
constexpr char Bell = '\x07';
constexpr char Sync = '\x16';

// A sum of 4096 or more has more than twelve binary digits, and which bytes
// stand for it is open: its low twelve bits (Wrap), or the first six digits and
// the last six of all of them (Digits: 1000001101000b gives 20h + 32, 20h + 40).
enum class LongSum { Wrap, Digits };

// The two sum bytes of the bytes before them.
std::string sumBytes(std::string_view bytes, LongSum reading = LongSum::Wrap);

// The device's reply frame.
std::string packReply(int seq, std::string_view body, LongSum reading = LongSum::Wrap);

// A command frame as the device checks it.
enum class RequestState {
    Incomplete, // more bytes needed
    Complete,
    BadStart,   // the first byte is not 03h
    BadLength,  // the length byte is below a frame's least length
    BadEnd,     // the byte at the frame's end is not 04h
    BadSum,
};
struct Request
{
    RequestState state = RequestState::Incomplete;
    size_t size = 0; // bytes of the frame once its length byte has come
    int seq = 0;
    std::string text;
};
Request readRequest(std::string_view bytes, LongSum reading = LongSum::Wrap);

} // namespace kelvora::sim::smart
