#pragma once

// The Smart serial protocol's frames and field forms, bytes in and bytes out, as the
// driver reads and writes them (the simulated device has its own).
//
// A command goes out as
//   03h, 20h + frame length (text + 6), 20h + sequence, text, two sum bytes, 04h
// where the sum bytes are 20h plus the high and the low six bits of the 12-bit
// sum of every byte before them. A reply is everything up to an 04h; 07h and
// 16h bytes anywhere in it are fill and do not count. Its second byte is 20h +
// the body length, its third 20h + the device's sequence value, then the body:
// ten characters of status, then the reply's data.

#include "dravlink/decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::drivers::smart {

constexpr char FrameStart = '\x03';
constexpr char FrameEnd = '\x04';
constexpr char Enquiry = '\x05';
constexpr char Bell = '\x07';
constexpr char Sync = '\x16';

// The length byte holds at most 20h + 255: a text of 217 bytes.
constexpr size_t MaxText = 217;
constexpr size_t StatusWidth = 10;

// The low twelve bits of the sum of the bytes' values.
int frameSum(std::string_view bytes);

// The frame of a command text with this sequence value; no value for a text
// longer than MaxText.
std::optional<std::string> packFrame(int seq, std::string_view text);

// A reply frame (the simulated device's side): body length instead of frame length.
std::string packReply(int seq, std::string_view body);

// One reply as the driver reads it.
struct Reply
{
    // The device's sequence value; no value when the reply was too short to hold one.
    std::optional<int> seq;
    std::string status; // body characters 1 to 10
    std::string data;   // body from its 11th character on
};

// The reply in the bytes collected so far: no value until an 04h has come.
// Whatever follows the first 04h is not part of it.
std::optional<Reply> readReply(std::string_view collected);

// The status field's layout is the device's own. Plainly all well: ten
// characters, all "0" (or blanks) but the first, which may also be "1" (a flag
// such as a receipt being open). Any other status may mean the command was not
// done, or done with trouble after it.
bool statusWell(std::string_view status);

// Whether a status says the device has no paper, in any layout it may have: a
// "P" anywhere (the first character, or an error letter), or "1" in the second
// character (a paper flag).
bool paperOut(std::string_view status);

// The amount of a subtotal reply's data, in any form the device may give it:
// blanks anywhere, one letter before it, a decimal comma or point with two
// decimals ("1500,00", "Q1500,00", " 1500.00"). No value when the data holds
// none or cannot be read as one.
std::optional<dravlink::Decimal> subtotalAmount(const std::string &data);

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
    size_t size = 0; // bytes of the frame once its length is known
    int seq = 0;
    std::string text;
};
Request readRequest(std::string_view bytes);

// Field forms. Quantity: three decimals with a decimal comma ("1,500").
std::string quantityField(const dravlink::Decimal &kol);
// Payment: two decimals with a decimal comma ("100,00").
std::string amountField(const dravlink::Decimal &amount);
// Price: whole para right-aligned in ten characters; no value when it does not fit
// or is negative.
std::optional<std::string> priceField(const dravlink::Decimal &cena);
// An article name as the device takes it: blanks on the right dropped, at most 18
// characters, capitals; control bytes become blanks.
std::string nameField(std::string_view naziv);

} // namespace kelvora::drivers::smart
