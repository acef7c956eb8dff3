#pragma once

// The FP-600 family's framed serial protocol as the simulated device sees it:
// it takes request frames apart as strictly as the device and builds its reply
// frames. The FP-550 and the DP-25 speak the same frame.
//
// Request: 01h LEN SEQ CMD DATA 05h BCC(4) 03h
// Reply:   01h LEN SEQ CMD DATA 04h STATUS(6) 05h BCC(4) 03h
// LEN is 20h + the count of bytes from LEN up to and with 05h. BCC is the byte
// sum of LEN up to and with 05h in four hexadecimal digits, most significant
// first, each sent as 30h + the digit.

#include <string>
#include <string_view>

namespace kelvora::sim::framed {

constexpr char Soh = '\x01';
constexpr char Etx = '\x03';
constexpr char Separator = '\x04';
constexpr char Terminator = '\x05';
constexpr char Nak = '\x15';
constexpr char Syn = '\x16';

constexpr int FirstSeq = 0x20;
constexpr int LastSeq = 0x7F;
constexpr int StatusBytes = 6;

// The four check bytes of the bytes.
std::string checkBytes(std::string_view bytes);

// The sequence number the driver sends after seq.
int followingSeq(int seq);

// The whole length of the request frame whose LEN byte is len.
size_t requestSize(unsigned char len);

// A request frame taken apart; fault names the first rule it breaks.
struct Request
{
    std::string fault;
    int seq = 0;
    int cmd = 0;
    std::string data;

    bool ok() const { return fault.empty(); }
};
Request readRequest(std::string_view frame);

// The device's reply frame; status holds the six status bytes.
std::string replyFrame(int seq, int cmd, std::string_view data, std::string_view status);

} // namespace kelvora::sim::framed
