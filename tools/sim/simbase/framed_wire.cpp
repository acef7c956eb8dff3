/*
 * Works on whole frames held in memory and keeps no state between calls. requestSize turns a LEN
 * byte into a total length, readRequest tests a frame rule by rule and stops at the first one
 * broken, and replyFrame assembles an answer. Both directions run checkBytes over the same span,
 * from LEN up to and with 05h, so a change to that span must be made in both.
 */
#include "simbase/framed_wire.h"

namespace kelvora::sim::framed {

namespace {

// 20h on top of the counted bytes.
constexpr int LenBias = 0x20;
// LEN, SEQ, CMD and 05h: the counted bytes of a request without data.
constexpr int RequestCounted = 4;
// 01h, the counted bytes, four check bytes and 03h.
constexpr size_t Framing = 1 + 4 + 1;

// The cast keeps bytes from 80h up positive where plain char is signed.
unsigned byteOf(std::string_view bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

std::string checkBytes(std::string_view bytes)
{
    unsigned sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    std::string out(4, '0');
    // Fills from the last digit back, since each step takes the lowest four bits: a sum of 1A7h
    // gives 30h 31h 3Ah 37h. Digits above 9 become 3Ah to 3Fh, not letters.
    for (int digit = 3; digit >= 0; --digit) {
        out[static_cast<size_t>(digit)] = static_cast<char>(0x30 + (sum & 0xF));
        sum >>= 4;
    }
    return out;
}

int followingSeq(int seq)
{
    // 7Fh wraps to 20h, and so does a number outside the range.
    return seq < FirstSeq || seq >= LastSeq ? FirstSeq : seq + 1;
}

size_t requestSize(unsigned char len)
{
    const int counted = len - LenBias;
    // A LEN too small for any request gets 10, the size of the shortest frame.
    return counted < RequestCounted ? 10 : static_cast<size_t>(counted) + Framing;
}

Request readRequest(std::string_view frame)
{
    Request request;
    const size_t size = frame.size();
    if (size < RequestCounted + Framing) {
        request.fault = "short frame";
        return request;
    }
    if (frame[0] != Soh) {
        request.fault = "no start byte";
        return request;
    }
    const int counted = static_cast<int>(byteOf(frame, 1)) - LenBias;
    // Exact equality also refuses trailing bytes: LEN 24h counts 4 and fits only a 10-byte frame.
    // The fixed indexes below rely on this.
    if (counted < RequestCounted || static_cast<size_t>(counted) + Framing != size) {
        request.fault = "LEN does not match the frame";
        return request;
    }
    request.seq = static_cast<int>(byteOf(frame, 2));
    request.cmd = static_cast<int>(byteOf(frame, 3));
    if (request.seq < FirstSeq || request.seq > LastSeq) {
        request.fault = "sequence number out of range";
        return request;
    }
    // LEN counts itself, so the 05h is its count's last byte.
    const size_t terminator = static_cast<size_t>(counted);
    if (frame[terminator] != Terminator) {
        request.fault = "no terminator";
        return request;
    }
    if (frame[size - 1] != Etx) {
        request.fault = "no end byte";
        return request;
    }
    if (frame.substr(terminator + 1, 4) != checkBytes(frame.substr(1, terminator))) {
        request.fault = "wrong check bytes";
        return request;
    }
    request.data = std::string(frame.substr(4, terminator - 4));
    // seq, cmd and data stay filled when this fails, so ok() has to be asked first.
    for (char c : request.data) {
        if (static_cast<unsigned char>(c) < 0x20) {
            request.fault = "control byte in the data";
            break;
        }
    }
    return request;
}

std::string replyFrame(int seq, int cmd, std::string_view data, std::string_view status)
{
    std::string counted;
    // LEN, SEQ, CMD, the data, 04h, the status bytes and 05h.
    counted += static_cast<char>(LenBias + 3 + data.size() + 1 + status.size() + 1);
    counted += static_cast<char>(seq);
    counted += static_cast<char>(cmd);
    counted += data;
    counted += Separator;
    counted += status;
    counted += Terminator;
    return std::string(1, Soh) + counted + checkBytes(counted) + Etx;
}

} // namespace kelvora::sim::framed
