#pragma once

// The binary protocol of the HCP serial fiscal printers: frames, check sums,
// numbers, dates and option words as bytes, the printer's letter table and its
// error texts. Plain functions without any dependency, shared by the driver and
// the simulated printer.
//
// Frame: 02h LEN(1) BODY CS(2)  or  03h LEN(2) BODY CS(2)
// LEN is the body's length, least significant byte first; BODY is the command
// byte and its data; CS is the sum of LEN and BODY modulo 65536, high byte first.
// Control bytes: 06h accepted, 0Fh send again, 07h + code a status, 09h damaged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::drivers::hcp {

constexpr char STX = '\x02';
constexpr char LSTX = '\x03';
constexpr char ACK = '\x06';
constexpr char STATUS = '\x07';
constexpr char DAMAGED = '\x09';
constexpr char REPEAT = '\x0F';
constexpr unsigned char ErrorReply = 0x7F;

// Unsigned little-endian numbers. The integer part of value; a negative value
// gives zero bytes; bytes beyond width are dropped.
std::string NumToByte(int width, long double value);
uint64_t ByteToNum(std::string_view bytes);
// The integer part, towards zero.
long long NumToInt(long double value);
std::string DecToHex(long double value);
long long HexToDec(std::string_view text);
std::string DecToBin(long double value);
long long BinToDec(std::string_view text);
std::string SwpStr(std::string_view text);

// Days from 1 January 2000; the frame's date is that many days in milliseconds.
constexpr int64_t MsPerDay = 86'400'000;
// A device moment in the program's local time (Europe/Belgrade): the device
// counts milliseconds since 1 January 2000 00:00 UTC. Summer time is decided on
// the moment itself.
struct LocalMoment
{
    int64_t days = 0; // since 1 January 2000
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string time() const; // "HH:MM:SS"
};
LocalMoment ByteToDat(std::string_view bytes);
// Whether the moment (milliseconds since 1 January 2000 UTC) lies in summer time.
bool isSummerTime(int64_t utcMs);
// Days since 1 January 2000 of a civil date, and back.
int64_t daysFrom2000(int year, int month, int day);
void civilFromDays(int64_t days, int &year, int &month, int &day);
// A date as the device counts it (its midnight, no hour added); before 2000 zero bytes.
std::string DatToByte(int width, int64_t daysSince2000);

// The check sum of LEN and BODY (frame without its start byte).
std::string CalcBCC(std::string_view lenAndBody);
// The frame of a command and its data fields; no value when a short frame would
// exceed 255 body bytes or a long one 65535.
std::optional<std::string> packFrame(unsigned char cmd, const std::vector<std::string> &fields, bool longFrame);
// A frame whose body is already built (the simulated printer's replies).
std::string packBody(std::string_view body, bool longFrame);

// A frame at the start of buf: its body when complete and correct.
enum class FrameState { Incomplete, Complete, BadChecksum };
struct ParsedFrame
{
    FrameState state = FrameState::Incomplete;
    size_t size = 0; // bytes of the whole frame once its length is known
    std::string body;
};
ParsedFrame parseFrame(std::string_view buf);

// The eleven options of the option word, bits as the printer places them
// (options 1 to 3 lowest bit first, 7 to 9 and 11 highest bit first).
std::vector<int64_t> unpackOptions(uint32_t word);
// Each value masked to its option's bits.
uint32_t packOptions(const std::vector<int64_t> &options);

// One article record of a reply to command 13h: PLU, name bytes, tax group, price in para.
struct ArticleRecord
{
    uint32_t plu = 0;
    std::string name;
    int taxGroup = 0;
    uint32_t price = 0;
};
std::string packArticle(const ArticleRecord &article);
// The records at the front of data, in order, as long as each is complete.
std::vector<ArticleRecord> readArticles(std::string_view data);

// The printer's own text for its error or status code.
std::string errorText(int code);

} // namespace kelvora::drivers::hcp
