#pragma once

// The PosNet printer's frame: ESC "P", a two-character command code, fields
// each ended by the byte of its kind, a check sum as two hexadecimal digits and
// ESC "\". Plain functions, bytes in and fields out, shared by the driver and
// the simulated printer; none of them talks to a port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::drivers::posnet {

inline constexpr char Esc = '\x1B';
inline constexpr std::string_view FrameStart = "\x1BP";
inline constexpr std::string_view FrameEnd = "\x1B\\";

// Field kinds and the bytes that end them.
inline constexpr char TextField = '*';   // 0Ah
inline constexpr char SmallField = '^';  // 1Fh
inline constexpr char NumberField = '@'; // 09h
char fieldEnd(char kind); // 0 for an unknown kind

// The status query is one byte, answered by one status byte.
inline constexpr char StatusQuery = '\x10';
// Bit 1 of the status byte: the paper is out.
inline constexpr unsigned char PaperOutBit = 0x02;

struct Field
{
    std::string text;
    char kind = TextField;
};

// The check sum byte: FFh combined by exclusive or with every byte of text.
unsigned char checkSum(std::string_view text);

// Upper-case hexadecimal digits padded with "0" to 2, 4 or 8 digits.
std::string decToHex(uint32_t value);

// The frame of a command. A field of an unknown kind is left out; bytes below
// 20h are taken out of every field's text, so that no text can end the field
// or the frame early.
std::string packFrame(std::string_view code, const std::vector<Field> &fields);

// value in decimal digits, a minus sign first when negative; width asterisks
// when it needs more than width characters.
std::string fitted(long long value, size_t width);

// The reply from the collected bytes: from the last ESC "P" before the first
// ESC "\" up to and with that end marker; bytes after it are dropped. No value
// while no end marker has come.
std::optional<std::string> cutReply(std::string_view collected);

// The reply code (positions 3 and 4); empty for a reply shorter than that.
std::string replyCode(std::string_view reply);

// True when the check sum digits of a whole reply match its code and fields.
bool replyCheckSumOk(std::string_view reply);

// One value of a reply: a field ended by 1Fh or 09h is a number (the one its
// text begins with, 0 when none), one ended by 0Ah a text.
struct ReplyValue
{
    bool isNumber = false;
    long long number = 0;
    std::string text;
};

// The values of a reply's fields in order; what follows the last end byte (the
// check sum digits) gives none.
std::vector<ReplyValue> unpackReply(std::string_view reply);

// The leading number of a text: an optional minus sign and up to 18 digits.
long long leadingNumber(std::string_view text);

// A frame as the printer receives it.
struct Request
{
    std::string code;
    std::vector<Field> fields;
};

// Why a frame is not a well-formed request.
enum class RequestError {
    None,
    Incomplete, // no ESC "P" ... ESC "\" frame
    CheckSum,   // the check sum digits do not match
    Malformed,  // bytes after the last field other than the check sum
};

// Splits a whole frame (ESC "P" up to ESC "\") into its code and fields.
RequestError parseRequest(std::string_view frame, Request &request);

// The unit code of a unit text: trimmed and in lower case, the first entry it
// begins with; 0 when none. The sale line's table begins with "kom", the
// article memory's with "none".
int saleUnitCode(std::string_view unit);
int articleUnitCode(std::string_view unit);

// The three-character unit text of a unit code ("KOM" for unknown codes).
std::string unitText(long long code);

// The printer's text for one of its error codes.
std::string errorText(long long code);

} // namespace kelvora::drivers::posnet
