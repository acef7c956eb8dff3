#pragma once

// The PosNet printer's frame as the simulated printer sees it: ESC "P", a
// two-character code, fields each ended by the byte of its kind (0Ah text,
// 1Fh small number, 09h number), the check byte as two upper-case hexadecimal
// digits and ESC "\". The check byte is FFh combined by exclusive or with every
// byte of the code and the fields. Requests and replies have the same frame.

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::sim::posnet {

inline constexpr char Esc = '\x1B';
inline constexpr std::string_view FrameStart = "\x1BP";
inline constexpr std::string_view FrameEnd = "\x1B\\";
// The status query: one byte, answered by one status byte.
inline constexpr char StatusQuery = '\x10';

// Field kinds, as the commands' shapes name them.
inline constexpr char TextField = '*';
inline constexpr char SmallField = '^';
inline constexpr char NumberField = '@';

struct Field
{
    std::string text;
    char kind = TextField;
};

// The two check digits of a frame's code and fields.
std::string checkDigits(std::string_view codeAndFields);

// The frame of a code and its fields.
std::string packFrame(std::string_view code, const std::vector<Field> &fields);

// A request frame taken apart.
struct Request
{
    std::string code;
    std::vector<Field> fields;
};

enum class RequestError {
    None,
    Incomplete, // not ESC "P", code, check digits and ESC "\"
    CheckSum,   // the check digits do not match
    Malformed,  // bytes after the last field other than the check digits
};

// Reads one whole frame (ESC "P" up to ESC "\").
RequestError parseRequest(std::string_view frame, Request &request);

// The number a field's text begins with: an optional minus sign and decimal
// digits; 0 when it begins with none.
long long leadingNumber(std::string_view text);

} // namespace kelvora::sim::posnet
