#pragma once

// The HCP printers' binary frame as the simulated printer sees it, and the
// unsigned little-endian numbers of its fields.
//
// Frame: 02h LEN(1) BODY CS(2)  or  03h LEN(2) BODY CS(2)
// LEN is the body's length, least significant byte first; CS is the byte sum
// of LEN and BODY as a 16-bit number, most significant byte first. Single
// bytes around the frames: 06h taken, 0Fh send again, 07h + code a status,
// 09h damaged; a reply body 7Fh + code is an error.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::sim::hcp {

constexpr char STX = '\x02';
constexpr char LSTX = '\x03';
constexpr char ACK = '\x06';
constexpr char STATUS = '\x07';
constexpr char DAMAGED = '\x09';
constexpr char REPEAT = '\x0F';
constexpr unsigned char ErrorReply = 0x7F;

constexpr int64_t MsPerDay = 86'400'000;

// value as width bytes, least significant first; a negative value is all zeros.
std::string NumToByte(size_t width, int64_t value);
// The bytes as an unsigned number, least significant first; empty gives 0.
uint64_t ByteToNum(std::string_view bytes);
// width bytes of data from at, as ByteToNum; what lies beyond the data reads as absent.
uint64_t numberAt(std::string_view data, size_t at, size_t width);

// A sum above FFFFh (a long frame with many high bytes) has five hexadecimal
// digits, and which two bytes stand for it is open: its low 16 bits (Wrap), or
// the first two digits and the last two (Digits: 1ABCDh gives 1Ah CDh).
enum class LongSum { Wrap, Digits };

// The two check sum bytes of LEN and BODY.
std::string checkSum(std::string_view lenAndBody, LongSum reading = LongSum::Wrap);

// The frame of a body; long frames carry a two-byte length.
std::string packBody(std::string_view body, bool longFrame, LongSum reading = LongSum::Wrap);

// The frame at the start of the bytes received.
enum class FrameState { Incomplete, Complete, BadChecksum };
struct ParsedFrame
{
    FrameState state = FrameState::Incomplete;
    size_t size = 0; // bytes of the whole frame once its length has come
    bool longFrame = false;
    std::string body;
};
ParsedFrame parseFrame(std::string_view bytes, LongSum reading = LongSum::Wrap);

} // namespace kelvora::sim::hcp
