// The Smart frames and field forms, byte for byte.

#include "drivers/smart/smart_frame.h"

#include "core/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace kelvora::drivers::smart;
using kelvora::cp852;
using dravlink::Decimal;

namespace {

// Bytes as two-digit capital hex with single spaces between them, so a failed comparison prints
// readably although frames hold control characters.
std::string hex(const std::string &bytes)
{
    std::string out;
    // Room for exactly one step: a space, two digits and the closing zero.
    char buf[4];
    // Taken as unsigned because a signed char from 80h up would widen to a negative int and print
    // as FFFFFFxx, cut short by the buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

} // namespace

// The length byte is 20h plus the size of the whole frame: "*SQ" has three characters and six
// bytes around them, so 9 gives 29h. The sum runs over everything before its own two bytes, the
// leading 03h included.
TEST(SmartFrame, CommandFrames)
{
    struct Case
    {
        int seq;
        std::string text;
        // Left empty where only the computed checks below apply.
        std::string frame;
    };
    const Case cases[] = {
        // Sum 579: high six bits 9, low six bits 3.
        {0, "*SZZZi", "03 2C 20 2A 53 5A 5A 5A 69 29 23 04"},
        {0, "*SQ", "03 29 20 2A 53 51 24 3A 04"},
        // The sequence byte is 20h + the device's value.
        {5, "*SK", "03 29 25 2A 53 4B 24 39 04"},
        // A sum above twelve bits keeps its low twelve (4169 -> 73).
        {0, std::string(16, '\xFF'), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> frame = packFrame(c.seq, c.text);
        ASSERT_TRUE(frame);
        if (!c.frame.empty()) {
            EXPECT_EQ(hex(*frame), c.frame);
        }
        const size_t n = frame->size();
        // The last three bytes are the two sum characters and the end byte, so they stay out of
        // the sum.
        const int sum = frameSum(frame->substr(0, n - 3));
        EXPECT_LT(sum, 4096);
        EXPECT_EQ(static_cast<unsigned char>((*frame)[n - 3]), 0x20 + (sum >> 6));
        EXPECT_EQ(static_cast<unsigned char>((*frame)[n - 2]), 0x20 + (sum & 0x3F));
        // Six bits above 20h stay within 20h to 5Fh, so a sum character can never look like the
        // start or end byte.
        EXPECT_GE(static_cast<unsigned char>((*frame)[n - 3]), 0x20);
        EXPECT_LE(static_cast<unsigned char>((*frame)[n - 3]), 0x5F);
        // The device reads back what went out.
        const Request request = readRequest(*frame);
        EXPECT_EQ(request.state, RequestState::Complete);
        EXPECT_EQ(request.seq, c.seq);
        EXPECT_EQ(request.text, c.text);
    }
    EXPECT_EQ(frameSum(std::string(17, '\xFF')), (17 * 255) & 0xFFF);
    // The limit itself still fits; one character more gives no frame at all, not a shortened one.
    EXPECT_TRUE(packFrame(0, std::string(MaxText, 'A')));
    EXPECT_FALSE(packFrame(0, std::string(MaxText + 1, 'A')));
}

TEST(SmartFrame, RepliesAsTheDriverReadsThem)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        // Empty when the reply ends before its sequence byte; readReply still returns a reply
        // then.
        std::optional<int> seq;
        std::string status;
        std::string data;
    };
    // The status takes the first ten characters of the body, so with this one whatever follows is
    // data.
    const std::string ten = "0000000000";
    // Here the count covers the body alone: 2Bh means 11 characters, ten of status and the "I".
    // The "ab" after them stands where a sum would and is not checked. Some literals are split
    // because a hex escape would swallow following digits or letters a to f.
    const Case cases[] = {
        {"status and data", packReply(5, ten + "I"), 5, ten, "I"},
        {"07h and 16h anywhere are dropped",
         std::string("\x16\x03\x2B\x07\x25") + "00000\x16" + "00000I\x07\x16" + "ab\x04", 5, ten, "I"},
        {"a body of three characters", packReply(1, "abc"), 1, "abc", ""},
        {"a body of ten leaves no data", packReply(1, ten), 1, ten, ""},
        {"a count beyond the bytes takes what there is", std::string("\x03\x7F\x21") + "0123456789xy\x04", 1,
         "0123456789", "xy"},
        {"after the first 04h nothing counts", packReply(3, ten + "A") + packReply(9, ten + "B"), 3, ten, "A"},
        {"too short for a sequence", std::string("\x03\x04"), std::nullopt, "", ""},
        {"a count below 20h gives no body", std::string("\x03\x10\x22xyz\x04"), 2, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Reply> reply = readReply(c.bytes);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->seq, c.seq);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->data, c.data);
    }
    // Nothing until the end byte.
    EXPECT_FALSE(readReply(std::string("\x03\x2B\x25") + ten));
    EXPECT_FALSE(readReply(""));
}

// Each damaged frame differs in one respect, so that each state has a single cause.
TEST(SmartFrame, TheDeviceChecksEveryFrame)
{
    std::string frame = *packFrame(3, "*SK");
    // The length byte announces nine bytes and only five are there.
    EXPECT_EQ(readRequest(frame.substr(0, 5)).state, RequestState::Incomplete);
    std::string badSum = frame;
    // Byte 6 is the high half of the sum: 24h becomes 25h, which claims 343 instead of 279.
    badSum[6] = static_cast<char>(badSum[6] + 1);
    EXPECT_EQ(readRequest(badSum).state, RequestState::BadSum);
    std::string badEnd = frame;
    // The end byte is outside the sum, so the sum still agrees and only the ending is wrong.
    badEnd.back() = '\x03';
    EXPECT_EQ(readRequest(badEnd).state, RequestState::BadEnd);
    EXPECT_EQ(readRequest("\x02\x29").state, RequestState::BadStart);
    // 25h announces five bytes, fewer than the six a frame needs without any text; it is refused
    // at once, without waiting for more.
    EXPECT_EQ(readRequest("\x03\x25").state, RequestState::BadLength);
}

TEST(SmartFrame, FieldForms)
{
    EXPECT_EQ(quantityField(Decimal::parse("1.5")), "1,500");
    EXPECT_EQ(quantityField(Decimal(2)), "2,000");
    // Three decimals with the half rounded up, so a tiny quantity does not become zero.
    EXPECT_EQ(quantityField(Decimal::parse("0.0005")), "0,001");
    EXPECT_EQ(amountField(Decimal(100)), "100,00");
    EXPECT_EQ(amountField(Decimal::parse("50.5")), "50,50");
    EXPECT_EQ(amountField(Decimal::parse("19.99")), "19,99");
    // Prices go in hundredths without a separator, right-aligned in ten characters.
    EXPECT_EQ(priceField(Decimal::parse("123.45")), "     12345");
    EXPECT_EQ(priceField(Decimal::parse("19.99")), "      1999");
    EXPECT_EQ(priceField(Decimal::parse("120.00")), "     12000");
    EXPECT_EQ(priceField(Decimal::parse("99999999.99")), "9999999999");
    // This would need eleven digits; like a negative price it gives no field.
    EXPECT_FALSE(priceField(Decimal::parse("100000000.00")));
    EXPECT_FALSE(priceField(Decimal::parse("-1")));
    // Names: the padding of char(22) dropped, at most 18, capitals also of č ć đ š ž.
    EXPECT_EQ(nameField("Kafa                  "), "KAFA");
    // The cut at 18 falls just after a space, which stays: only the padding of the original name
    // is dropped.
    EXPECT_EQ(nameField(cp852("Ćevapi sa lukom i kajmakom")), cp852("ĆEVAPI SA LUKOM I "));
    // A control character becomes a space; a 04h left in the name would otherwise look like the
    // frame's end byte.
    EXPECT_EQ(nameField(cp852("čaj\x04šž")), cp852("ČAJ ŠŽ"));
    EXPECT_EQ(nameField("   "), "");
}

// The subtotal's amount in each form the device may write it; data that holds
// something else is no amount (the receipt is then left for checking).
TEST(SmartFrame, SubtotalAmounts)
{
    // Blanks are ignored wherever they stand, one leading Q or q is allowed, and comma and point
    // both separate the decimals.
    const std::pair<const char *, const char *> amounts[] = {
        {"1120,00", "1120.00"}, {"1120.00", "1120.00"},     {"Q1120,00", "1120.00"}, {"  1120,00", "1120.00"},
        {"1120,00  ", "1120.00"}, {"1 120,00", "1120.00"}, {"q 0,50", "0.50"},
    };
    for (const auto &[data, amount] : amounts) {
        SCOPED_TRACE(data);
        const std::optional<Decimal> read = subtotalAmount(data);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, Decimal::parse(amount));
    }
    // Exactly two decimals are required, so "1120" is not guessed to be whole units or hundredths.
    // A sign, a second separator, a second letter or a letter at the end is refused too.
    for (const char *data : {"", "   ", "I", "1120", "1120,0", "1120,000", ",50", "QQ1120,00", "11,20,00", "-5,00",
                             "1120,00Q"})
        EXPECT_FALSE(subtotalAmount(data)) << data;
}

// Status fields: plainly well only all "0" but a flag in the first character;
// paper out in either layout the device may use.
TEST(SmartFrame, StatusFields)
{
    struct Case
    {
        const char *status;
        bool well;
        bool paper;
    };
    // Position matters: a 1 in first place is still well, in second place it means paper out. Ten
    // blanks count as well, but nine zeros do not, being one character short.
    const Case cases[] = {
        {"0000000000", true, false}, {"1000000000", true, false}, {"          ", true, false},
        {"P000000000", false, true}, {"11P0000000", false, true}, {"0100000000", false, true},
        {"000E000000", false, false}, {"000000000", false, false}, {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // The two answers are not opposites: "000E000000" is neither well nor out of paper, so a
        // caller needs both.
        EXPECT_EQ(statusWell(c.status), c.well);
        EXPECT_EQ(paperOut(c.status), c.paper);
    }
}
