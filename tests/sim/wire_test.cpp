// The simulated devices' own wire coding against frames written out by hand,
// byte for byte, from the protocols' descriptions.

#include "simbase/framed_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(FramedWire, ReadsTheRequestsOfTheWorkedExamples)
{
    namespace f = kelvora::sim::framed;
    const f::Request clock = f::readRequest(bytes({0x01, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x37, 0x03}));
    ASSERT_TRUE(clock.ok()) << clock.fault;
    EXPECT_EQ(clock.seq, 0x20);
    EXPECT_EQ(clock.cmd, 62);
    EXPECT_EQ(clock.data, "");
    const f::Request status = f::readRequest(bytes({0x01, 0x25, 0x21, 0x4A, 0x58, 0x05, 0x30, 0x30, 0x3E, 0x3D, 0x03}));
    ASSERT_TRUE(status.ok()) << status.fault;
    EXPECT_EQ(status.seq, 0x21);
    EXPECT_EQ(status.cmd, 74);
    EXPECT_EQ(status.data, "X");
    // LEN gives the whole frame's length, up to the largest data LEN can count.
    EXPECT_EQ(f::requestSize(0x24), 10u);
    EXPECT_EQ(f::requestSize(0x25), 11u);
    EXPECT_EQ(f::requestSize(0xFF), 219u + 10u);
    EXPECT_EQ(f::followingSeq(0x20), 0x21);
    EXPECT_EQ(f::followingSeq(0x7F), 0x20);
}

TEST(FramedWire, RefusesEveryBrokenRule)
{
    namespace f = kelvora::sim::framed;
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

} // namespace
