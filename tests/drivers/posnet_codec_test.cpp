// The PosNet frame, its number and text forms and the reply parser, without a device.

#include "posnet_sim_peer.h"

#include "core/codepage.h"
#include "drivers/posnet/posnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using namespace kelvora::drivers::posnet;
using dravlink::Decimal;

namespace {

std::string hex(const std::string &bytes)
{
    return test::hexBytes(bytes);
}

// Takes ints because a braced list of char would refuse values above 7Fh as narrowing where char
// is signed. The cast then keeps the low eight bits of each.
std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

class Probe : public test::PosNetProbe
{
public:
    // Init comes before Create on every construction, so a test can call the object's methods
    // right after declaring it. The tests that use only the static conversions build no object at
    // all.
    Probe()
    {
        Init({});
        Create();
    }
};

} // namespace

// The expected bytes fix the layout: ESC P, the code, the fields, two check digits, ESC backslash.
// A text field ends in 0A, a number in 09 and a small field in 1F. The check sum is the XOR,
// started at FFh, of everything between ESC P and the digits: for "*w", FF ^ 2A ^ 77 = A2, sent as
// the characters 41 32.
TEST(PosNetCodec, FramesByteForByte)
{
    struct Case
    {
        std::string code;
        std::vector<Field> fields;
        std::string frame;
    };
    // Kafa at 120.00, quantity 1, tax group 2, unit "kom": check sum AEh.
    std::string kafaLine = "1B 50 2A 6C 4B 61 66 61";
    // Pads the four letters to thirty characters, matching the padded name in the last case. An
    // even number of equal bytes cancels out in the XOR, so a lost pair of blanks would leave AE
    // unchanged and only the byte comparison would show it.
    for (int i = 0; i < 26; ++i)
        kafaLine += " 20";
    kafaLine += " 0A 31 32 30 30 30 09 31 30 30 30 09 32 1F 30 1F 41 45 1B 5C";
    const std::vector<Case> cases = {
        {"*w", {}, "1B 50 2A 77 41 32 1B 5C"},
        {"*t", {}, "1B 50 2A 74 41 31 1B 5C"},
        {"#w", {}, "1B 50 23 77 41 42 1B 5C"},
        {"%a", {}, "1B 50 25 61 42 42 1B 5C"},
        {"#a", {{"1", SmallField}, {"5", SmallField}}, "1B 50 23 61 31 1F 35 1F 42 39 1B 5C"},
        {"#t", {{"0", SmallField}}, "1B 50 23 74 30 1F 38 37 1B 5C"},
        // A field of another kind is neither sent nor summed.
        {"#t", {{"0", SmallField}, {"x", '?'}}, "1B 50 23 74 30 1F 38 37 1B 5C"},
        {"*l",
         {{"Kafa" + std::string(26, ' '), TextField},
          {"12000", NumberField},
          {"1000", NumberField},
          {"2", SmallField},
          {"0", SmallField}},
         kafaLine},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(packFrame(c.code, c.fields)), c.frame);
}

// Each stripped byte has a meaning in the frame: 1B starts a marker, and 0A, 1F and 09 end fields.
// The backslash stays, since it ends a frame only right after 1B. The second field must still read
// "100", which shows that no boundary moved.
TEST(PosNetCodec, OutsideTextCannotEndOrShiftAFrame)
{
    // An escape, a line feed or a unit separator inside a name is taken out.
    const std::string frame = packFrame("#r", {{"Ka\x1B\\fa\n\x1F\x09", TextField}, {"100", NumberField}});
    Request request;
    // ASSERT rather than EXPECT, here and on the count, because the indexing below would run past
    // the vector if parsing had failed.
    ASSERT_EQ(parseRequest(frame, request), RequestError::None);
    ASSERT_EQ(request.fields.size(), 2u);
    EXPECT_EQ(request.fields[0].text, "Ka\\fa");
    EXPECT_EQ(request.fields[1].text, "100");
}

TEST(PosNetCodec, CheckSumDigitsAndNumberForms)
{
    // The width goes from two to four to eight digits, never an odd count: 256 needs three and
    // gets "0100", 12345h needs five and gets "00012345".
    const std::vector<std::pair<uint32_t, std::string>> hexCases = {
        {0, "00"}, {5, "05"}, {15, "0F"}, {255, "FF"}, {256, "0100"}, {4095, "0FFF"}, {0x12345, "00012345"}};
    for (const auto &[value, text] : hexCases)
        EXPECT_EQ(decToHex(value), text) << value;
    // A check sum below 10h keeps its leading zero.
    EXPECT_EQ(decToHex(checkSum(bytes({0xF0}))), "0F");

    // Price is the value in hundredths, quantity in thousandths, byte the nearest whole number:
    // 12.5 gives 1250, 12500 and 13. A result too wide for its form becomes stars, eight for price
    // and quantity and three for byte: 1234567.89 would need nine digits as a price.
    struct Number
    {
        const char *value;
        std::string price, quantity, byte;
    };
    for (const Number &n : std::vector<Number>{{"12.5", "1250", "12500", "13"},
                                               {"0", "0", "0", "0"},
                                               {"-3.2", "-320", "-3200", "-3"},
                                               {"1.15", "115", "1150", "1"},
                                               {"0.001", "0", "1", "0"},
                                               {"255", "25500", "255000", "255"},
                                               {"1234567.89", "********", "********", "***"}}) {
        SCOPED_TRACE(n.value);
        // Parsed from text so the value stays decimal. As a binary double, 1.15 times 100 falls
        // just under 115 and would be cut to 114.
        const Decimal d = Decimal::parse(n.value);
        EXPECT_EQ(Probe::ToPriceFormat(d), n.price);
        EXPECT_EQ(Probe::ToQuantFormat(d), n.quantity);
        EXPECT_EQ(Probe::ToByteFormat(d), n.byte);
    }
}

TEST(PosNetCodec, RepliesAreCutCheckedAndUnpacked)
{
    const std::string reply = packFrame("$x", {{"25", SmallField}, {"TEST", TextField}, {"-120", NumberField}});
    EXPECT_TRUE(replyCheckSumOk(reply));
    const std::vector<ReplyValue> values = unpackReply(reply);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(values[0].isNumber);
    EXPECT_EQ(values[0].number, 25);
    EXPECT_FALSE(values[1].isNumber);
    EXPECT_EQ(values[1].text, "TEST");
    EXPECT_EQ(values[2].number, -120);
    EXPECT_EQ(leadingNumber("*l"), 0);
    // Twenty-three nines do not fit a long long. The result stops at eighteen nines, which does
    // fit, instead of overflowing.
    EXPECT_EQ(leadingNumber("99999999999999999999999"), 999999999999999999LL);

    // Cut at the first end marker; a torn frame before it and bytes after it are dropped.
    EXPECT_EQ(cutReply("\x1BP#Z*x" + reply + "\x1BP#Z*x"), reply);
    EXPECT_EQ(cutReply(reply + reply), reply);
    // Without its last byte the end marker is incomplete, so there is no reply yet, which differs
    // from an empty one.
    EXPECT_FALSE(cutReply(reply.substr(0, reply.size() - 1)).has_value());

    std::string damaged = reply;
    // Index 5 is the second digit of "25", after ESC, P and the two code characters. The markers
    // and check digits stay intact, so only the sum can reveal the change.
    damaged[5] = 'Q';
    EXPECT_FALSE(replyCheckSumOk(damaged));
    EXPECT_FALSE(replyCheckSumOk("\x1B\\"));
    EXPECT_TRUE(unpackReply("\x1BP").empty());
}

TEST(PosNetCodec, RequestsAsThePrinterReadsThem)
{
    Request request;
    EXPECT_EQ(parseRequest(packFrame("#a", {{"1", SmallField}, {"5", SmallField}}), request), RequestError::None);
    EXPECT_EQ(request.code, "#a");
    ASSERT_EQ(request.fields.size(), 2u);
    EXPECT_EQ(request.fields[1].kind, SmallField);

    std::string wrong = packFrame("*w", {});
    // Index 4 is the first check digit, as "*w" has no fields. The choice guarantees a different
    // digit whatever the sum is; here "A2" becomes "02".
    wrong[4] = wrong[4] == '0' ? '1' : '0';
    EXPECT_EQ(parseRequest(wrong, request), RequestError::CheckSum);
    EXPECT_EQ(parseRequest("\x1BP*w", request), RequestError::Incomplete);
    // Bytes after the last field that are not a check sum.
    const std::string body = "*wXY";
    // The check sum is computed over the bad body, so it matches and the parser gets as far as the
    // fields. There "XY" has no field end byte, which gives Malformed and not CheckSum.
    EXPECT_EQ(parseRequest("\x1BP" + body + decToHex(checkSum(body)) + "\x1B\\", request), RequestError::Malformed);
}

TEST(PosNetCodec, UnitsAndErrorTexts)
{
    // Case and surrounding blanks do not count. "m2" and "m3" must be recognised before plain "m",
    // whose code 5 also covers "min". A first letter k is not enough for kilograms: "kut" gets 0,
    // as do unknown and empty units.
    const std::vector<std::pair<const char *, int>> sale = {
        {"KOM", 0}, {"  Kom  ", 0}, {"kom.", 0}, {"Kg", 2}, {"g", 1}, {"t", 3}, {"l", 4}, {"m2", 6},
        {"m3", 7},  {"m", 5},       {"min", 5},  {"kut", 0}, {"", 0}};
    for (const auto &[unit, code] : sale)
        EXPECT_EQ(saleUnitCode(unit), code) << unit;
    EXPECT_EQ(articleUnitCode("KOM"), 0);
    EXPECT_EQ(articleUnitCode("kg"), 2);
    EXPECT_EQ(articleUnitCode("m3"), 7);
    EXPECT_EQ(unitText(2), "KG ");
    // A code without a unit falls back to the text of code 0.
    EXPECT_EQ(unitText(9), "KOM");

    EXPECT_EQ(errorText(3), "Pogresan broj parametara");
    EXPECT_EQ(errorText(255), "Komanda neprepoznata ili trenutno van funkcije");
    EXPECT_EQ(errorText(95), "promena poreskih stopa preko limita ");
    EXPECT_EQ(errorText(156), errorText(32));
    // Zero, a gap inside the range, a number above it and a negative one all get the general text,
    // so a caller can pass on whatever code it read.
    for (long long code : {0LL, 16LL, 300LL, -1LL})
        EXPECT_EQ(errorText(code), "Nepoznata greska") << code;
}

TEST(PosNetCodec, TextForTheLatinAndCyrillicPagesAndBack)
{
    Probe fp;
    using framed = std::string_view;
    struct Case
    {
        std::string text;
        framed from, to, caseMode;
        std::string out;
    };
    // Шљивовица in the printer's Cyrillic page.
    const std::string shljivovica = bytes({0xD8, 0x9A, 0xE8, 0xE2, 0xEE, 0xE2, 0xE8, 0xF6, 0xE0});
    // Mode "A" makes capitals, "F" a capital first letter and small ones after it, and an empty
    // mode leaves case alone. Output length can differ from input: Đorđe grows from five letters
    // to seven in the Latin page, while NJEGOŠ shrinks from six to five because NJ is one Cyrillic
    // letter. CP_FPR is accepted only as a source and CP_FPR_LAT only as a target; the wrong way
    // round gives an empty string.
    const std::vector<Case> cases = {
        {cp852("Đorđe"), "CP_852", "CP_FPR_LAT", "", "Djordje"},
        {cp852("Čaj"), "CP_852", "CP_FPR_LAT", "A", "CAJ"},
        // Case first, then the plain letters: đ in capitals is Dj, not DJ.
        {cp852("đak"), "CP_852", "CP_FPR_LAT", "A", "DjAK"},
        {"LJUBAV", "CP_852", "CP_FPR_LAT", "", "LJUBAV"},
        {cp852("Šljivovica"), "CP_852", "CP_FPR_CYR", "", shljivovica},
        {cp852("NJEGOŠ"), "CP_852", "CP_FPR_CYR", "", bytes({0x8C, 0xC5, 0xC3, 0xCE, 0xD8})},
        {cp852("Džem 1kg"), "CP_852", "CP_FPR_CYR", "", bytes({0x8F, 0xE5, 0xEC, 0x20, 0x31, 0xEA, 0xE3})},
        {cp852("ĆEVAPI"), "CP_852", "CP_FPR_CYR", "F", bytes({0x8E, 0xE5, 0xE2, 0xE0, 0xEF, 0xE8})},
        // The accented letters change case with the table's own columns.
        {cp852("ŠARGAREPA"), "CP_852", "CP_FPR_CYR", "F", bytes({0xD8, 0xE0, 0xF0, 0xE3, 0xE0,
                                                           0xF0, 0xE5, 0xEF, 0xE0})},
        {cp852("čokolada"), "CP_852", "CP_FPR_LAT", "F", "Cokolada"},
        {shljivovica, "CP_FPR", "CP_852", "", cp852("Šljivovica")},
        {"PIVO", "CP_FPR", "CP_852", "F", "Pivo"},
        {"PIVO", "CP_FPR_LAT", "CP_852", "", ""},
        {"PIVO", "CP_852", "CP_FPR", "", ""},
        {"", "CP_852", "CP_FPR_CYR", "A", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.text) + " " + std::string(c.to));
        // Both sides are compared as hexadecimal because the printer's page is not UTF-8 and a
        // failure would otherwise print unreadable bytes.
        EXPECT_EQ(hex(fp.FormatTxt(c.text, c.from, c.to, c.caseMode)), hex(c.out));
    }
}

// Only a quantity above ten that also has a fraction is split, into its whole part and the rest:
// 12.5 goes as 12 and 0.5, sent as 12000 and 500. Exactly 10, whole amounts such as 25, and
// negative quantities stay in one part.
TEST(PosNetCodec, QuantitiesAboveTenUnitsAreSplit)
{
    struct Case
    {
        const char *kol;
        std::vector<std::string> lines; // as ToQuantFormat sends them
    };
    for (const Case &c : std::vector<Case>{{"10", {"10000"}},
                                           {"10.001", {"10000", "1"}},
                                           {"11", {"11000"}},
                                           {"12.5", {"12000", "500"}},
                                           {"25", {"25000"}},
                                           {"0.5", {"500"}},
                                           {"-12.5", {"-12500"}}}) {
        SCOPED_TRACE(c.kol);
        std::vector<std::string> sent;
        for (const Decimal &part : Probe::quantityParts(Decimal::parse(c.kol)))
            sent.push_back(Probe::ToQuantFormat(part));
        // Comparing whole vectors checks the number of parts and their order too, the whole part
        // first.
        EXPECT_EQ(sent, c.lines);
    }
}
