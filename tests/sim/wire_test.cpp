// The simulated devices' own wire coding against frames written out by hand,
// byte for byte, from the protocols' descriptions.

#include "simbase/framed_wire.h"
#include "simbase/hcp_wire.h"
#include "simbase/hcp_xml_wire.h"
#include "simbase/posnet_wire.h"
#include "simbase/smart_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes ints so that values above 7Fh need no cast at each call, and keeps 00h bytes, at which a
// plain C literal would end.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// A request is 01h, LEN, SEQ, CMD, data, 05h, four check bytes and 03h. The sum runs from LEN to
// 05h, and each of its four hex digits is sent as 30h plus the digit: 24h + 20h + 3Eh + 05h =
// 0087h goes out as 30 30 38 37.
TEST(FramedWire, ReadsTheRequestsOfTheWorkedExamples)
{
    namespace f = kelvora::sim::framed;
    const f::Request clock = f::readRequest(bytes({0x01, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x37, 0x03}));
    ASSERT_TRUE(clock.ok()) << clock.fault;
    EXPECT_EQ(clock.seq, 0x20);
    EXPECT_EQ(clock.cmd, 62);
    EXPECT_EQ(clock.data, "");
    // The sum is 00EDh. Its digits E and D go out as 3Eh and 3Dh, not as the letters of
    // hexadecimal text.
    const f::Request status = f::readRequest(bytes({0x01, 0x25, 0x21, 0x4A, 0x58, 0x05, 0x30, 0x30, 0x3E, 0x3D, 0x03}));
    ASSERT_TRUE(status.ok()) << status.fault;
    EXPECT_EQ(status.seq, 0x21);
    EXPECT_EQ(status.cmd, 74);
    EXPECT_EQ(status.data, "X");
    // LEN gives the whole frame's length, up to the largest data LEN can count.
    EXPECT_EQ(f::requestSize(0x24), 10u);
    EXPECT_EQ(f::requestSize(0x25), 11u);
    // LEN is 20h plus the count of bytes from LEN to 05h; the start byte, the four check bytes and
    // the end byte lie outside it. FFh counts 223 bytes, which makes a frame of 229 with 219 bytes
    // of data.
    EXPECT_EQ(f::requestSize(0xFF), 219u + 10u);
    EXPECT_EQ(f::followingSeq(0x20), 0x21);
    EXPECT_EQ(f::followingSeq(0x7F), 0x20);
}

TEST(FramedWire, RefusesEveryBrokenRule)
{
    namespace f = kelvora::sim::framed;
    // The rows for the sequence number, the terminator and the control byte carry check bytes that
    // match their own sums, so the named fault is the one thing wrong. In the LEN row the sum is
    // off as well (0088h against the 0087h sent), so the length has to be judged before the check
    // bytes.
    const struct
    {
        std::string frame;
        const char *fault;
    } cases[] = {
        {bytes({0x01, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x38, 0x03}), "wrong check bytes"},
        // The check bytes' digits most significant first: 0087h, not 0078h.
        {bytes({0x01, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x37, 0x38, 0x03}), "wrong check bytes"},
        {bytes({0x01, 0x25, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x37, 0x03}), "LEN does not match the frame"},
        {bytes({0x01, 0x24, 0x1F, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x36, 0x03}), "sequence number out of range"},
        {bytes({0x01, 0x24, 0x20, 0x3E, 0x04, 0x30, 0x30, 0x38, 0x36, 0x03}), "no terminator"},
        {bytes({0x01, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x37, 0x04}), "no end byte"},
        {bytes({0x02, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x37, 0x03}), "no start byte"},
        // "74" with the data 0Ah: sum 009Fh.
        {bytes({0x01, 0x25, 0x21, 0x4A, 0x0A, 0x05, 0x30, 0x30, 0x39, 0x3F, 0x03}), "control byte in the data"},
        {bytes({0x01, 0x24, 0x20, 0x3E, 0x05}), "short frame"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f::readRequest(c.frame).fault, c.fault) << c.fault;
}

// The separator 04h stands before the status even when there is no data. The three bytes of "0,1"
// raise LEN from 2Bh to 2Eh, and the check bytes are coded as in a request: 016Bh becomes 30 31 36
// 3B.
TEST(FramedWire, BuildsTheReplyWithSeparatorStatusAndCheckBytes)
{
    namespace f = kelvora::sim::framed;
    const std::string status = bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x3A});
    // No data: 17 bytes; LEN counts LEN up to 05h, 11 bytes; sum 00CCh.
    EXPECT_EQ(f::replyFrame(0x20, 0x3E, "", status),
              bytes({0x01, 0x2B, 0x20, 0x3E, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x05, 0x30, 0x30, 0x3C, 0x3C, 0x03}));
    // "0,1": sum 016Bh.
    EXPECT_EQ(f::replyFrame(0x21, 0x4C, "0,1", status),
              bytes({0x01, 0x2E, 0x21, 0x4C, 0x30, 0x2C, 0x31, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x05, 0x30,
                     0x31, 0x36, 0x3B, 0x03}));
}

TEST(HcpWire, NumbersAreUnsignedLeastSignificantByteFirst)
{
    namespace h = kelvora::sim::hcp;
    EXPECT_EQ(h::NumToByte(1, 5), bytes({0x05}));
    EXPECT_EQ(h::NumToByte(2, 5), bytes({0x05, 0x00}));
    EXPECT_EQ(h::NumToByte(2, 4660), bytes({0x34, 0x12}));
    EXPECT_EQ(h::NumToByte(4, 123456), bytes({0x40, 0xE2, 0x01, 0x00}));
    // A negative number is written as zero, not as its two's complement.
    EXPECT_EQ(h::NumToByte(4, -250), bytes({0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(h::NumToByte(8, 86'400'000), bytes({0x00, 0x5C, 0x26, 0x05, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(h::ByteToNum(bytes({0x40, 0xE2, 0x01, 0x00})), 123456u);
    EXPECT_EQ(h::ByteToNum(""), 0u);
    EXPECT_EQ(h::ByteToNum(bytes({0xFF, 0xFF, 0xFF, 0xFF})), 4294967295u);
    // A field past the end of the data reads as nothing.
    EXPECT_EQ(h::numberAt(bytes({0x01, 0x02}), 2, 4), 0u);
}

// A short frame is 02h, one LEN byte, the body and a two-byte sum; a long one starts with 03h and
// has two LEN bytes. The sum leaves the start byte out: 01h + 02h = 0003h, and 05h + 13h + 01h =
// 0019h.
TEST(HcpWire, FramesShortAndLong)
{
    namespace h = kelvora::sim::hcp;
    EXPECT_EQ(h::packBody(bytes({0x02}), false), bytes({0x02, 0x01, 0x02, 0x00, 0x03}));
    // A long frame's length in two bytes, least significant first.
    EXPECT_EQ(h::packBody(bytes({0x13, 0x01, 0x00, 0x00, 0x00}), true),
              bytes({0x03, 0x05, 0x00, 0x13, 0x01, 0x00, 0x00, 0x00, 0x00, 0x19}));

    // A sale line of PLU 1, 1,000 thousandths: check sum 0125h, high byte first.
    const std::string sale = bytes({0x02, 0x09, 0x30, 0x01, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x25});
    const h::ParsedFrame read = h::parseFrame(sale);
    ASSERT_EQ(read.state, h::FrameState::Complete);
    EXPECT_EQ(read.size, sale.size());
    // Offsets into the body count from zero: 30h is at 0, the PLU at 1 and the quantity at 5,
    // where E8h 03h reads as 1000.
    EXPECT_EQ(read.body, sale.substr(2, 9));
    EXPECT_EQ(h::numberAt(read.body, 1, 4), 1u);
    EXPECT_EQ(h::numberAt(read.body, 5, 4), 1000u);

    // The sum is high byte first although the numbers in the body are low byte first, so 25h 01h
    // must not pass for 0125h.
    std::string swapped = sale;
    std::swap(swapped[11], swapped[12]);
    EXPECT_EQ(h::parseFrame(swapped).state, h::FrameState::BadChecksum);
    const h::ParsedFrame partial = h::parseFrame(sale.substr(0, 6));
    EXPECT_EQ(partial.state, h::FrameState::Incomplete);
    // Once LEN is there the whole size is known, 2 + 9 + 2 = 13, even if the frame is cut off.
    // With one of a long frame's two LEN bytes it cannot be told yet and is 0.
    EXPECT_EQ(partial.size, sale.size());
    EXPECT_EQ(h::parseFrame(bytes({0x03, 0x05})).size, 0u);
    const h::ParsedFrame longRead = h::parseFrame(bytes({0x03, 0x05, 0x00, 0x13, 0x01, 0x00, 0x00, 0x00, 0x00, 0x19}));
    EXPECT_EQ(longRead.state, h::FrameState::Complete);
    EXPECT_TRUE(longRead.longFrame);
}

TEST(HcpWire, ASumPastFFFFhHasTwoReadings)
{
    namespace h = kelvora::sim::hcp;
    // 300 bytes FFh in a long frame: LEN 2Ch 01h, sum 12B01h.
    const std::string body(300, '\xFF');
    const std::string counted = bytes({0x2C, 0x01}) + body;
    // 300 times 255 plus 2Ch and 01h is 76545, or 12B01h, too much for two bytes. Wrap keeps the
    // low 16 bits, 2B01h, while the Digits bytes 12h 01h are the first two and the last two of the
    // five hex digits. Writer and reader must use the same reading.
    EXPECT_EQ(h::checkSum(counted, h::LongSum::Wrap), bytes({0x2B, 0x01}));
    EXPECT_EQ(h::checkSum(counted, h::LongSum::Digits), bytes({0x12, 0x01}));
    const std::string byDigits = "\x03" + counted + bytes({0x12, 0x01});
    EXPECT_EQ(h::packBody(body, true, h::LongSum::Digits), byDigits);
    EXPECT_EQ(h::parseFrame(byDigits, h::LongSum::Digits).state, h::FrameState::Complete);
    EXPECT_EQ(h::parseFrame(byDigits, h::LongSum::Wrap).state, h::FrameState::BadChecksum);
    // Below it both readings are one.
    EXPECT_EQ(h::checkSum(bytes({0x01, 0x02}), h::LongSum::Digits), bytes({0x00, 0x03}));
}

TEST(HcpXmlWire, ReadsAnArticleCommandWithItsReferences)
{
    namespace x = kelvora::sim::hcpxml;
    const std::string declaration = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n";
    const std::optional<x::Element> root = x::readDocument(
        declaration + "<ARTICAL>\r\n<DATA PLU='7' DESC='Jack&apos;s &amp; &#269;&#x107;' VAT='3' BCR='-1' PRC='12050' "
                      "DEP='0' MES='0' AMN='0' CMD='N'/>\r\n</ARTICAL>\r\n");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    // The returned element is a holder around the document, so the top tag is its first child and
    // not the root itself.
    const x::Element &group = root->children[0];
    EXPECT_EQ(group.name, "ARTICAL");
    ASSERT_EQ(group.children.size(), 1u);
    const x::Element &data = group.children[0];
    EXPECT_EQ(data.name, "DATA");
    EXPECT_EQ(data.attributes.size(), 9u);
    // Named, decimal and hexadecimal references are all decoded, the numeric ones to UTF-8: 269 is
    // U+010D, bytes C4h 8Dh, and 107h is U+0107, bytes C4h 87h.
    EXPECT_EQ(data.attribute("DESC"), "Jack's & \xC4\x8D\xC4\x87");
    EXPECT_EQ(data.attribute("PRC"), "12050");
    EXPECT_FALSE(data.attribute("prc"));

    // The lines document: a TAB before each line, no line end after the last tag.
    const std::optional<x::Element> lines = x::readDocument(
        declaration + "<RACUN>\r\n\t<DATA BCR='1' PRC='100' AMN='2'/>\r\n\t<DATA BCR='2' PRC='50' AMN='1'/>\r\n</RACUN>");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->children[0].children.size(), 2u);

    const char *const broken[] = {
        "<ARTICAL><DATA DESC='a & b'/></ARTICAL>",       // a bare ampersand
        "<ARTICAL><DATA DESC='a&nbsp;b'/></ARTICAL>",    // no such entity
        "<ARTICAL><DATA DESC='a<b'/></ARTICAL>",         // a less-than in a value
        "<ARTICAL><DATA PLU='1' PLU='2'/></ARTICAL>",    // one attribute twice
        "<ARTICAL><DATA PLU='1'CMD='N'/></ARTICAL>",     // attributes not apart
        "<ARTICAL><DATA PLU='1/></ARTICAL>",             // a value not closed
        "<ARTICAL><DATA PLU=1/></ARTICAL>",              // a value not quoted
        "<ARTICAL><DATA PLU='1'/></ARTIKAL>",            // another closing tag
        "<ARTICAL><DATA DESC='\xE6'/></ARTICAL>",       // not UTF-8
        "<ARTICAL><DATA DESC='&#0;'/></ARTICAL>",        // no character of XML
        "<!DOCTYPE x><ARTICAL/>",
        "",
    };
    for (const char *text : broken)
        EXPECT_FALSE(x::readDocument(text)) << text;
}

// The check byte starts as FFh and is XORed with each byte from the code to the last field's end
// byte; the pairs 1Bh 50h and 1Bh 5Ch stay out. For "*w" FFh ^ 2Ah ^ 77h = A2h, sent as the text
// "A2", 41h 32h.
TEST(PosnetWire, PacksTheWorkedExamples)
{
    namespace p = kelvora::sim::posnet;
    EXPECT_EQ(p::packFrame("*w", {}), bytes({0x1B, 0x50, 0x2A, 0x77, 0x41, 0x32, 0x1B, 0x5C}));
    EXPECT_EQ(p::packFrame("#a", {{"1", p::SmallField}, {"5", p::SmallField}}),
              bytes({0x1B, 0x50, 0x23, 0x61, 0x31, 0x1F, 0x35, 0x1F, 0x42, 0x39, 0x1B, 0x5C}));
    // A check byte below 10h keeps its leading "0"; each kind has its end byte.
    EXPECT_EQ(p::packFrame("*w", {{"\xA8", p::TextField}}),
              bytes({0x1B, 0x50, 0x2A, 0x77, 0xA8, 0x0A, 0x30, 0x30, 0x1B, 0x5C}));
    // A field of an unknown kind is left out whole: neither "x" nor an end byte for it is sent,
    // and 9Ch covers just "*w", 37h and 09h.
    EXPECT_EQ(p::packFrame("*w", {{"7", p::NumberField}, {"x", '?'}}),
              bytes({0x1B, 0x50, 0x2A, 0x77, 0x37, 0x09, 0x39, 0x43, 0x1B, 0x5C}));
}

TEST(PosnetWire, ReadsRequestsAndRefusesBrokenOnes)
{
    namespace p = kelvora::sim::posnet;
    p::Request line;
    // "*l" with the name Pivo, 250.00, 1.000, tax group 2, unit 0: check byte A7h.
    const std::string sale = "\x1BP*lPivo\n25000\t1000\t2\x1F" "0\x1F" "A7\x1B\\";
    ASSERT_EQ(p::parseRequest(sale, line), p::RequestError::None);
    EXPECT_EQ(line.code, "*l");
    ASSERT_EQ(line.fields.size(), 5u);
    // The kind is read back from the end byte: a line feed gives *, a TAB gives @ and 1Fh gives ^.
    const std::string kinds = {line.fields[0].kind, line.fields[1].kind, line.fields[2].kind, line.fields[3].kind,
                               line.fields[4].kind};
    EXPECT_EQ(kinds, "*@@^^");
    EXPECT_EQ(line.fields[0].text, "Pivo");
    EXPECT_EQ(line.fields[1].text, "25000");

    // Lower-case "a7" has the right value and is still refused. FAh is the right check byte for
    // "*wX" (A2h ^ 58h), so that frame is malformed only because X has no end byte.
    const struct
    {
        std::string frame;
        p::RequestError error;
    } cases[] = {
        {"\x1BP*lPivo\n25000\t1000\t2\x1F" "0\x1F" "A6\x1B\\", p::RequestError::CheckSum},
        {"\x1BP*lPivo\n25000\t1000\t2\x1F" "0\x1F" "a7\x1B\\", p::RequestError::CheckSum},
        {"\x1BP*wXFA\x1B\\", p::RequestError::Malformed},
        {"\x1BP*w\x1B\\", p::RequestError::Incomplete},
        {"\x1BP#a1\x1F" "5\x1F" "B9\x1B\\", p::RequestError::None},
    };
    for (const auto &c : cases) {
        p::Request request;
        EXPECT_EQ(p::parseRequest(c.frame, request), c.error) << c.frame;
    }
    EXPECT_EQ(p::leadingNumber("25abc"), 25);
    EXPECT_EQ(p::leadingNumber("-320"), -320);
    EXPECT_EQ(p::leadingNumber(""), 0);
    EXPECT_EQ(p::leadingNumber("x1"), 0);
}

TEST(SmartWire, ReadsTheWorkedExamplesAndRefusesBrokenFrames)
{
    namespace s = kelvora::sim::smart;
    // LEN is 20h plus the size of the whole frame, here 12. The sum includes the start byte: 579 =
    // 9 * 64 + 3, sent as two six-bit halves on top of 20h, 29h and 23h.
    const std::string greet = bytes({0x03, 0x2C, 0x20, 0x2A, 0x53, 0x5A, 0x5A, 0x5A, 0x69, 0x29, 0x23, 0x04});
    // The extra 05h lies behind the end byte and must not count into size.
    const s::Request read = s::readRequest(greet + "\x05");
    ASSERT_EQ(read.state, s::RequestState::Complete);
    EXPECT_EQ(read.size, greet.size());
    EXPECT_EQ(read.seq, 0);
    EXPECT_EQ(read.text, "*SZZZi");
    const s::Request sub = s::readRequest(bytes({0x03, 0x29, 0x25, 0x2A, 0x53, 0x51, 0x24, 0x3F, 0x04}));
    ASSERT_EQ(sub.state, s::RequestState::Complete);
    EXPECT_EQ(sub.seq, 5);
    EXPECT_EQ(sub.text, "*SQ");

    // LEN 25h claims five bytes, fewer than the six that start, LEN, SEQ, two sum bytes and end
    // take, so it is refused before more arrives. A wrong start byte is refused just as early,
    // while a good beginning is only Incomplete.
    const struct
    {
        std::string frame;
        s::RequestState state;
    } cases[] = {
        // The high and the low six bits swapped.
        {bytes({0x03, 0x2C, 0x20, 0x2A, 0x53, 0x5A, 0x5A, 0x5A, 0x69, 0x23, 0x29, 0x04}), s::RequestState::BadSum},
        {bytes({0x03, 0x2C, 0x20, 0x2A, 0x53, 0x5A, 0x5A, 0x5A, 0x69, 0x29, 0x23, 0x05}), s::RequestState::BadEnd},
        {bytes({0x03, 0x25, 0x20}), s::RequestState::BadLength},
        {bytes({0x02, 0x2C}), s::RequestState::BadStart},
        {greet.substr(0, 7), s::RequestState::Incomplete},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s::readRequest(c.frame).state, c.state) << static_cast<int>(c.state);
}

TEST(SmartWire, ASumOf4096OrMoreHasTwoReadings)
{
    namespace s = kelvora::sim::smart;
    // Twenty bytes E6h: sum 4693, 1001001010101b.
    const std::string head = bytes({0x03, 0x3A, 0x20}) + std::string(20, '\xE6');
    // 4693 has 13 binary digits. Wrap drops the top one and sends 9 and 21, as 597 = 9 * 64 + 21.
    // Digits sends the first six, 100100b = 36, and the same last six.
    EXPECT_EQ(s::sumBytes(head, s::LongSum::Wrap), bytes({0x20 + 9, 0x20 + 21}));
    EXPECT_EQ(s::sumBytes(head, s::LongSum::Digits), bytes({0x20 + 36, 0x20 + 21}));
    const std::string byDigits = head + bytes({0x44, 0x35, 0x04});
    EXPECT_EQ(s::readRequest(byDigits, s::LongSum::Digits).state, s::RequestState::Complete);
    EXPECT_EQ(s::readRequest(byDigits, s::LongSum::Wrap).state, s::RequestState::BadSum);
    // Below it both readings are one: the worked example.
    EXPECT_EQ(s::sumBytes(bytes({0x03, 0x29, 0x20, 0x2A, 0x53, 0x51}), s::LongSum::Digits), bytes({0x24, 0x3A}));
}

// Unlike in a request, LEN here counts the body alone: ten characters give 2Ah, though the frame
// has 16 bytes. The sum still includes the start byte: 562 = 8 * 64 + 50, sent as 28h and 52h.
TEST(SmartWire, ReplyCarriesTheBodyLengthAndTheDevicesSequence)
{
    namespace s = kelvora::sim::smart;
    // Ten status characters: sum 0232h, 8 and 50 in six bits each.
    EXPECT_EQ(s::packReply(5, "0000000000"),
              bytes({0x03, 0x2A, 0x25, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x28, 0x52, 0x04}));
}

} // namespace
