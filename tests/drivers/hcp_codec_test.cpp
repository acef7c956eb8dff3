// The HCP printers' bytes: numbers, dates, frames, options, article records,
// error texts and the letter table.

#include "drivers/framed/letter_map.h"
#include "drivers/hcp/hcp_codec.h"
#include "drivers/hcp/tfphcp.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvora::drivers;
using namespace kelvora::drivers::hcp;

namespace {

// Taking ints lets the expected bytes above 7Fh be written as plain numbers. Appending one char at
// a time keeps zero bytes, where a string built from a C literal would end at the first of them.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// packFrame gives no value for a body that is too long. The text "none" stands in for it, so a
// refused frame shows up as a failed comparison and an empty optional is never read.
std::string frame(int cmd, const std::vector<std::string> &fields, bool longFrame = false)
{
    return packFrame(static_cast<unsigned char>(cmd), fields, longFrame).value_or("none");
}

} // namespace

// The first argument of NumToByte is the width in bytes, and the lowest byte comes first: 4660 is
// 1234h and goes out as 34 12.
TEST(HcpCodec, NumbersAndDigitTexts)
{
    EXPECT_EQ(NumToByte(1, 5), bytes({0x05}));
    EXPECT_EQ(NumToByte(2, 5), bytes({0x05, 0x00}));
    EXPECT_EQ(NumToByte(2, 4660), bytes({0x34, 0x12}));
    EXPECT_EQ(NumToByte(4, 123456), bytes({0x40, 0xE2, 0x01, 0x00}));
    // A negative number becomes zeros at full width, and a fraction is cut off, not rounded: 12.99
    // gives 12.
    EXPECT_EQ(NumToByte(4, -250), bytes({0, 0, 0, 0}));
    EXPECT_EQ(NumToByte(4, 12.99L), bytes({12, 0, 0, 0}));
    EXPECT_EQ(ByteToNum(bytes({0x40, 0xE2, 0x01, 0x00})), 123456u);
    // No bytes at all read as 0 and not as an error.
    EXPECT_EQ(ByteToNum(""), 0u);
    EXPECT_EQ(NumToInt(12.75L), 12);
    // Cutting goes towards zero, so -1.5 gives -1 and not -2.
    EXPECT_EQ(NumToInt(-1.5L), -1);
    EXPECT_EQ(DecToHex(255), "FF");
    EXPECT_EQ(DecToHex(0), "0");
    EXPECT_EQ(DecToHex(4096), "1000");
    EXPECT_EQ(HexToDec("6F"), 111);
    EXPECT_EQ(HexToDec("0C"), 12);
    // The digits have to be capitals: "ff" yields 0, while "6F" gives 6 * 16 + 15 = 111.
    EXPECT_EQ(HexToDec("ff"), 0);
    EXPECT_EQ(DecToBin(5), "101");
    EXPECT_EQ(BinToDec("101"), 5);
    EXPECT_EQ(BinToDec("0001"), 1);
    EXPECT_EQ(SwpStr("abc"), "cba");
}

TEST(HcpCodec, DatesAndSummerTimeOnTheMomentItself)
{
    // A date is sent as the milliseconds from 1 January 2000 to that day. Day 1 is 86,400,000 =
    // 05265C00h, lowest byte first.
    EXPECT_EQ(DatToByte(8, 1), bytes({0x00, 0x5C, 0x26, 0x05, 0, 0, 0, 0}));
    // Days before 2000 are sent as zeros, the same as day 0.
    EXPECT_EQ(DatToByte(8, -3), std::string(8, '\0'));

    struct Case
    {
        // The printer's count: milliseconds since 1 January 2000 00:00 UTC. The other fields are
        // the local time expected from it, one hour ahead in winter and two in summer.
        int64_t utcMs;
        int year, month, day;
        const char *time;
    };
    // Midnight UTC of the day on which the clock goes back. 90 minutes earlier is 22:30 UTC on the
    // 24th, which is 00:30 on the 25th in summer time. One hour after midnight UTC winter time
    // begins, so the local time there is 02:00 and not 03:00.
    const int64_t oct25 = daysFrom2000(2026, 10, 25) * MsPerDay; // last Sunday of October 2026
    // Summer time starts at 01:00 UTC on this day. The second before it is 01:59:59 local, and the
    // next one is 03:00:00.
    const int64_t mar29 = daysFrom2000(2026, 3, 29) * MsPerDay;  // last Sunday of March 2026
    const Case cases[] = {
        {0, 2000, 1, 1, "01:00:00"},
        {86'399'000, 2000, 1, 2, "00:59:59"},
        // 00:30 on the last Sunday of October is still summer time: not the day before.
        {oct25 - 90 * 60'000, 2026, 10, 25, "00:30:00"},
        {oct25 + 3'600'000, 2026, 10, 25, "02:00:00"},
        {mar29 + 3'600'000 - 1000, 2026, 3, 29, "01:59:59"},
        {mar29 + 3'600'000, 2026, 3, 29, "03:00:00"},
        {daysFrom2000(2026, 7, 1) * MsPerDay, 2026, 7, 1, "02:00:00"},
    };
    for (const Case &c : cases) {
        // The count goes through NumToByte first, so the case covers the eight bytes as they
        // arrive from the printer, not just the calendar arithmetic.
        const LocalMoment m = ByteToDat(NumToByte(8, static_cast<long double>(c.utcMs)));
        int y, mo, d;
        // Turns the day count since 2000 back into year, month and day through its last three
        // arguments.
        civilFromDays(m.days, y, mo, d);
        EXPECT_EQ(std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d) + " " + m.time(),
                  std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " + c.time)
            << c.utcMs;
    }
}

// Eight bytes with the highest bit set, or near the largest count: a garbled clock
// reply still gives a time of day in range, and nothing overflows on the way.
TEST(HcpCodec, ClockRepliesAtTheEndsOfTheRange)
{
    const struct
    {
        // The raw reply, lowest byte first, read as a signed 64-bit count. Eight FFh bytes are -1,
        // and the hour added for winter brings that to 00:59:59 on day 0. The other two are the
        // largest and the smallest count. Both come out two hours ahead of UTC, and for the
        // smallest the days round down, so that the time of day stays positive.
        std::string bytes;
        int64_t days;
        const char *time;
    } cases[] = {
        {std::string(8, '\xFF'), 0, "00:59:59"}, // 1 ms before 2000 (UTC), 00:59:59 local
        {std::string(7, '\xFF') + '\x7F', 106'751'991'167, "09:12:55"},
        {std::string(7, '\0') + '\x80', -106'751'991'168, "18:47:04"},
    };
    for (const auto &c : cases) {
        // The bytes are passed as they are: NumToByte would turn a negative count into zeros and
        // hide these cases.
        const LocalMoment m = ByteToDat(c.bytes);
        EXPECT_EQ(m.days, c.days);
        EXPECT_EQ(m.time(), c.time);
    }
}

// A short frame is 02h, one length byte, the body and a two-byte sum, high byte first. The body is
// the command and its fields. The sum runs over the length and the body but not the start byte:
// command 02h with length 1 gives 00 03.
TEST(HcpCodec, FramesByteForByte)
{
    // Both sides are plain strings, so a frame that packFrame refuses compares as "none" against
    // the expected bytes.
    struct Case
    {
        std::string built;
        std::string expected;
    };
    const Case cases[] = {
        {frame(0x02, {}), bytes({0x02, 0x01, 0x02, 0x00, 0x03})},
        {frame(0x6F, {}), bytes({0x02, 0x01, 0x6F, 0x00, 0x70})},
        {frame(0x0E, {}), bytes({0x02, 0x01, 0x0E, 0x00, 0x0F})},
        {frame(0x59, {}), bytes({0x02, 0x01, 0x59, 0x00, 0x5A})},
        {frame(0x24, {}), bytes({0x02, 0x01, 0x24, 0x00, 0x25})},
        {frame(0x1C, {}), bytes({0x02, 0x01, 0x1C, 0x00, 0x1D})},
        // PluAdd(1, "Kafa", tax group 2, 120.00)
        {frame(0x0C, {NumToByte(4, 1), "Kafa", NumToByte(1, 2), NumToByte(4, 12000)}),
         bytes({0x02, 0x0E, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x4B, 0x61, 0x66, 0x61, 0x02, 0xE0, 0x2E, 0x00, 0x00, 0x02,
                0x9E})},
        // PluDel(12)
        {frame(0x0D, {NumToByte(4, 12)}), bytes({0x02, 0x05, 0x0D, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x1E})},
        // PluPrc(12, 250.00), a long frame
        {frame(0x0B, {NumToByte(4, 12), NumToByte(4, 25000)}, true),
         bytes({0x03, 0x09, 0x00, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0xA8, 0x61, 0x00, 0x00, 0x01, 0x29})},
        // TrsLine(7, 2.5)
        {frame(0x30, {NumToByte(4, 7), NumToByte(4, 2500)}),
         bytes({0x02, 0x09, 0x30, 0x07, 0x00, 0x00, 0x00, 0xC4, 0x09, 0x00, 0x00, 0x01, 0x0D})},
        // TrsEnd cash 123.45
        {frame(0x33, {NumToByte(8, 12345), NumToByte(1, 0)}),
         bytes({0x02, 0x0A, 0x33, 0x39, 0x30, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xA6})},
        // PerRep(1 January 2000, 2 January 2000)
        {frame(0x5A, {DatToByte(8, 0), DatToByte(8, 1)}),
         bytes({0x02, 0x11, 0x5A, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x5C, 0x26, 0x05, 0, 0, 0, 0, 0x00, 0xF2})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.expected);

    // A short frame holds at most 255 body bytes; a long one carries two length bytes.
    EXPECT_FALSE(packFrame(0x0C, {std::string(255, 'x')}, false));
    // The length counts the command byte too: four letters and the command make 5, sent low byte
    // first as 05 00, unlike the sum.
    EXPECT_EQ(frame(0x1A, {std::string(4, 'a')}, true).substr(0, 3), bytes({0x03, 0x05, 0x00}));
    // The check sum wraps at 65536.
    EXPECT_EQ(CalcBCC(std::string(300, '\xFF')), bytes({(300 * 255 % 65536) >> 8, (300 * 255 % 65536) & 0xFF}));
}

// A reply is read in three states. A frame that is not all there yet has to differ from a damaged
// one, because more bytes can still complete the first but not the second.
TEST(HcpCodec, ReplyFramesAreCheckedWhole)
{
    const std::string good = packBody(bytes({0x38, 0x01, 0x02}), false);
    EXPECT_EQ(parseFrame(good).state, FrameState::Complete);
    EXPECT_EQ(parseFrame(good).body, bytes({0x38, 0x01, 0x02}));
    EXPECT_EQ(parseFrame(good.substr(0, good.size() - 1)).state, FrameState::Incomplete);
    std::string bad = good;
    // Flips one bit in the low byte of the sum and leaves the length right, so the sum alone gives
    // the damage away.
    bad.back() ^= 1;
    EXPECT_EQ(parseFrame(bad).state, FrameState::BadChecksum);
    // The body is made of 02h, the start byte of a short frame. Those bytes must count as data,
    // and the length of 300 needs both length bytes.
    const std::string longReply = packBody(std::string(300, '\x02'), true);
    EXPECT_EQ(parseFrame(longReply).body.size(), 300u);
}

TEST(HcpCodec, OptionWord)
{
    // The seventh option keeps its bits in reverse: bit 12 reads as 8, and the value 1 is written
    // to bit 15. A change that treats it like a plain number would still pass a round trip, so
    // both directions are pinned here.
    const std::vector<int64_t> onlyBit12 = unpackOptions(1u << 12);
    EXPECT_EQ(onlyBit12, (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0}));
    EXPECT_EQ(packOptions({0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), 1u << 15);
    EXPECT_EQ(packOptions({1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}), (1u << 0) | (1u << 9));
    EXPECT_EQ(packOptions({0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 5u << 3);
    // A value is masked to its option's bits: option 4 is one bit.
    EXPECT_EQ(packOptions({0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}), 1u << 9);
    // The round trip of all ones shows that the eleven options together cover all 32 bits; a bit
    // that belonged to no option would come back as 0.
    for (uint32_t word : {0u, 0xFFFFFFFFu, 0x12345678u, 0x80000001u})
        EXPECT_EQ(packOptions(unpackOptions(word)), word);
}

// A record is a length byte n followed by n bytes: the number in four, the name, the tax group in
// one and the price in four. So n is the length of the name plus 9.
TEST(HcpCodec, ArticleRecords)
{
    const std::string data = packArticle({1, "Kafa", 2, 12000}) + packArticle({7, "Sok ab", 4, 9999});
    // "Kafa" gives n = 13, so the second record starts at index 1 + 13. "Sok ab" has six letters,
    // which makes 15.
    ASSERT_EQ(static_cast<unsigned char>(data[1 + 13]), 15u); // the second record holds n = 15
    const std::vector<ArticleRecord> records = readArticles(data);
    // Stops the test here on a wrong count, since the lines below index the second record.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].plu, 7u);
    EXPECT_EQ(records[1].name, "Sok ab");
    EXPECT_EQ(records[1].taxGroup, 4);
    EXPECT_EQ(records[1].price, 9999u);
    // A record cut short is no record.
    EXPECT_EQ(readArticles(data.substr(0, data.size() - 1)).size(), 1u);
    // The length byte matches the five bytes that follow, but they are fewer than the nine a
    // record needs even with an empty name.
    EXPECT_TRUE(readArticles(bytes({0x05, 1, 2, 3, 4, 5})).empty());
}

TEST(HcpCodec, ErrorTexts)
{
    EXPECT_EQ(errorText(18), "Nepostojeci artikal");
    EXPECT_EQ(errorText(34), "Mora se zatvoriti fiskalni racun");
    // Codes 65 and 219 have the same text except for the full stop, so the two entries cannot be
    // merged.
    EXPECT_EQ(errorText(65), "Podignuta glava stampaca.");
    EXPECT_EQ(errorText(219), "Podignuta glava stampaca");
    // A code without a text of its own is shown with its number, so that the operator can still
    // report it.
    for (int code : {5, 20, 40, 105, 229})
        EXPECT_EQ(errorText(code), std::to_string(code) + " - Nepoznata greska");
}

TEST(HcpCodec, LetterTable)
{
    const auto &map = hcpLetterMap();
    // The conversions below rely on this table, so a wrong size ends the test before they run.
    ASSERT_EQ(map.size(), 30u);
    using framed::formatText;
    const std::string casa = bytes({0xAC, 'a', 0xE7, 'a'}); // Čaša in code page 852
    EXPECT_EQ(formatText(casa, "CP_852", "CP_FPR_LAT", "*", map), bytes({0x81, 0x61, 0x7D, 0x61}));
    EXPECT_EQ(formatText(casa, "CP_852", "CP_FPR_CYR", "*", map), bytes({0x98, 0x61, 0xB0, 0x61}));
    EXPECT_EQ(formatText("Ljubljana", "CP_852", "CP_FPR_LAT", "*", map), "Ljubljana");
    // Seven bytes for nine letters: Lj and lj each become one Cyrillic letter, while the Latin
    // target above leaves them as two.
    const std::string cyr = bytes({0x8D, 0xAA, 0x9A, 0xA3, 0x61, 0xA4, 0x61});
    EXPECT_EQ(formatText("Ljubljana", "CP_852", "CP_FPR_CYR", "*", map), cyr);
    // The way back gives "LJ" with both letters capital, because the single byte does not tell Lj
    // from LJ. The source CP_FPR takes the printer's Cyrillic bytes here and its Latin ones in the
    // check of 7Eh below.
    EXPECT_EQ(formatText(cyr, "CP_FPR", "CP_852", "*", map), "LJubljana");
    const std::string dak = bytes({0xD1, 'a', 'k'}); // Đak
    EXPECT_EQ(formatText(dak, "CP_852", "CP_FPR_LAT", "*", map), bytes({0x7E, 0x61, 0x6B}));
    EXPECT_EQ(formatText(bytes({0x7E, 0x61, 0x6B}), "CP_FPR", "CP_852", "*", map), dak);
    // The three letters of "Sok" give one byte each, so the part from index 3 is the digits, comma
    // and spaces, which must pass unchanged.
    EXPECT_EQ(formatText("Sok 0,25 l.", "CP_852", "CP_FPR_CYR", "*", map).substr(3, 6), " 0,25 ");
}
