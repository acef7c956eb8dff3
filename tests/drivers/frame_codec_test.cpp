// The frame codec of the FP-600 family, byte for byte.

#include "drivers/framed/frame_codec.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvora::drivers::framed;

namespace {

std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

} // namespace

TEST(FrameCodec, RequestFramesOfTheWorkedExamples)
{
    EXPECT_EQ(packRequest(0x20, 62, ""), bytes({0x01, 0x24, 0x20, 0x3E, 0x05, 0x30, 0x30, 0x38, 0x37, 0x03}));
    EXPECT_EQ(packRequest(0x21, 74, "X"),
              bytes({0x01, 0x25, 0x21, 0x4A, 0x58, 0x05, 0x30, 0x30, 0x3E, 0x3D, 0x03}));
}

TEST(FrameCodec, LengthLimits)
{
    const auto longest = packRequest(0x20, 48, std::string(219, 'A'));
    ASSERT_TRUE(longest);
    EXPECT_EQ(static_cast<unsigned char>((*longest)[1]), 0xFF);
    EXPECT_FALSE(packRequest(0x20, 48, std::string(220, 'A')));
    EXPECT_FALSE(packRequest(0x20, 256, ""));
}

TEST(FrameCodec, CheckBytesAreHexDigitsFromThirtyHex)
{
    EXPECT_EQ(checkBytes(bytes({0x24, 0x20, 0x3E, 0x05})), "0087");
    EXPECT_EQ(checkBytes(std::string(4, '\xFF')), bytes({0x30, 0x33, 0x3F, 0x3C})); // 03FCh
}

TEST(FrameCodec, SequenceRunsFrom20hTo7FhAndAgain)
{
    EXPECT_EQ(nextSeq(31), 0x20);
    EXPECT_EQ(nextSeq(0x20), 0x21);
    EXPECT_EQ(nextSeq(0x7F), 0x20);
}

TEST(FrameCodec, CaptureStates)
{
    struct Case { std::string received; CaptureState state; };
    const Case cases[] = {
        {"", CaptureState::Pending},
        {bytes({0x16, 0x01, 0x24}), CaptureState::Pending},
        {bytes({0x01, 0x03}), CaptureState::Complete},
        {bytes({0x01, 0x24, 0x15}), CaptureState::Refused},
        {bytes({0x15}), CaptureState::Refused},
        {bytes({0x01, 0x03, 0x15}), CaptureState::Complete}, // the first that counts decides
        // A NAK after part of a reply refuses at once.
        {bytes({0x01, 0x2E, 0x20, 0x4A, 0x41, 0x15, 0x03}), CaptureState::Refused},
        // Among the status bytes NAK refuses at once; 03h is a status byte where LEN
        // puts the status, and SYN is dropped there too.
        {bytes({0x01, 0x2B, 0x20, 0x4A, 0x04, 0x00, 0x15}), CaptureState::Refused},
        {bytes({0x01, 0x2B, 0x20, 0x4A, 0x04, 0x03, 0x16, 0x00, 0x00, 0x00, 0x3A, 0x05}), CaptureState::Pending},
        {bytes({0x01, 0x2B, 0x20, 0x4A, 0x04, 0x03, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x05, 0x03}),
         CaptureState::Complete},
        // A frame shorter than its LEN ends at its 03h.
        {bytes({0x01, 0x2C, 0x20, 0x4A, 0x04, 0x00, 0x05, 0x30, 0x03}), CaptureState::Complete},
        {bytes({0x01, 0x2B, 0x20, 0x4A, 0x04, 0, 0, 0, 0, 0, 0, 0x05, 0x30, 0x15}), CaptureState::Refused},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captureState(c.received), c.state) << ::testing::PrintToString(c.received);
    EXPECT_EQ(removeSyn(bytes({0x16, 0x01, 0x16, 0x16, 0x03})), bytes({0x01, 0x03}));

    // A reply whose status holds 03h, with SYN bytes before it, in its data and among
    // its status bytes: taken apart with its status whole, and the bytes after it
    // left for the next reading.
    const std::string status = bytes({0x03, 0x80, 0x00, 0x00, 0x00, 0x3A});
    const std::string reply = packReply(0x21, 76, "1,2,300,0", status);
    const std::string received = bytes({0x16, 0x16}) + reply.substr(0, 6) + bytes({0x16}) + reply.substr(6, 12)
                                 + bytes({0x16, 0x16}) + reply.substr(18) + "\x01";
    const Collected collected = collectReply(received);
    EXPECT_EQ(collected.state, CaptureState::Complete);
    EXPECT_EQ(collected.frame, reply);
    EXPECT_EQ(collected.used, received.size() - 1);
    const Reply taken = checkReply(collected.frame);
    EXPECT_EQ(taken.error, FrameOk);
    EXPECT_EQ(taken.data, "1,2,300,0");
    EXPECT_EQ(taken.status, status);

    // Cut short, a reply fails its check as soon as its 03h is in: cut in its data
    // it ends at the status byte 03h that is no longer where LEN puts it, cut into
    // its status at its own 03h.
    for (const size_t cut : {4, 14}) {
        const Collected shortFrame = collectReply(reply.substr(0, 5) + reply.substr(5 + cut));
        EXPECT_EQ(shortFrame.state, CaptureState::Complete) << cut;
        EXPECT_NE(checkReply(shortFrame.frame).error, FrameOk) << cut;
    }
}

TEST(FrameCodec, RepliesAreTakenApartFromBothEnds)
{
    const std::string status = bytes({0x80, 0x00, 0x01, 0x00, 0x00, 0x3A});
    const std::string reply = packReply(0x25, 76, "1,3,2550,550", status);
    Reply r = checkReply(reply);
    EXPECT_EQ(r.error, FrameOk);
    EXPECT_EQ(r.data, "1,3,2550,550");
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.seq, 0x25);
    EXPECT_EQ(r.cmd, 76);

    const std::string empty = packReply(0x20, 74, "", status);
    EXPECT_EQ(empty.size(), 17u);
    EXPECT_EQ(checkReply(empty).error, FrameOk);

    std::string badSum = reply;
    badSum[badSum.size() - 2] ^= 1;
    r = checkReply(badSum);
    EXPECT_EQ(r.error, BadChecksum);
    EXPECT_TRUE(r.data.empty());
    EXPECT_TRUE(r.status.empty());

    // A byte after the end shifts everything counted from the end.
    const int extra = checkReply(reply + "x").error;
    EXPECT_TRUE(extra == Damaged || extra == DamagedAndChecksum);
    std::string badStart = reply;
    badStart[0] = 0x02;
    EXPECT_EQ(checkReply(badStart).error, Damaged);
    EXPECT_EQ(checkReply(reply.substr(0, 16)).error, DamagedAndChecksum);
}

TEST(FrameCodec, DeviceSideRequestCheckIsStrict)
{
    const std::string good = *packRequest(0x21, 74, "X");
    const Request r = parseRequest(good);
    EXPECT_TRUE(r.ok()) << r.fault;
    EXPECT_EQ(r.cmd, 74);
    EXPECT_EQ(r.data, "X");

    struct Case { int index; char value; };
    for (const Case c : {Case{0, 0x02}, Case{1, 0x26}, Case{2, 0x10}, Case{5, 0x06}, Case{7, 0x31}, Case{10, 0x04}}) {
        std::string bad = good;
        bad[static_cast<size_t>(c.index)] = c.value;
        EXPECT_FALSE(parseRequest(bad).ok()) << "byte " << c.index;
    }
    EXPECT_FALSE(parseRequest(good + "\x03").ok());
}
