#pragma once

// The framed serial protocol of the FP-600 family (and, with other layouts, of
// its relatives): request and reply frames, their check bytes and the control
// bytes around them. Plain functions over bytes, without any dependency, so
// that the drivers and the simulated devices share one codec.
//
// Request: 01h LEN SEQ CMD DATA 05h BCC(4) 03h
// Reply:   01h LEN SEQ CMD DATA 04h STATUS 05h BCC(4) 03h
// LEN counts the bytes from LEN to 05h plus 20h; BCC is the sum of the bytes
// from LEN to 05h as four hexadecimal digits, each sent as 30h + digit.

#include <optional>
#include <string>
#include <string_view>

namespace kelvora::drivers::framed {

constexpr char SOH = '\x01';
constexpr char ETX = '\x03';
constexpr char EOT = '\x04';
constexpr char ENQ = '\x05';
constexpr char NAK = '\x15';
constexpr char SYN = '\x16';

// What differs between the models that speak this protocol.
struct FrameLayout
{
    int statusBytes = 6;   // status bytes of a reply
    int firstSeq = 0x20;   // sequence numbers run firstSeq .. lastSeq, then again
    int lastSeq = 0x7F;
    int lenOffset = 0x20;  // added to the counted length in LEN

    // The most data bytes whose length LEN can still express.
    int maxData() const { return 0xFF - lenOffset - 4; }
    // The shortest reply: no data.
    int minReply() const { return 4 + 1 + statusBytes + 1 + 4 + 1; }
};

// Outcomes of one exchange, as the drivers number them.
enum FrameError {
    FrameOk = 0,
    NoAnswer = 31,          // no 03h within the time limit
    Refused = 32,           // the device sent NAK, or the request could not be framed
    BadChecksum = 41,       // framing bytes right, check bytes wrong
    Damaged = 42,           // framing bytes wrong, check bytes right
    DamagedAndChecksum = 43 // both wrong (also a reply too short to hold a frame)
};

// The four check bytes of the given bytes.
std::string checkBytes(std::string_view bytes);

// The sequence number after seq: one more, back to firstSeq after lastSeq
// (and from any value outside the range).
int nextSeq(int seq, const FrameLayout &layout = {});

// The request frame; no value when the command is not a byte or the data are
// longer than the layout can frame.
std::optional<std::string> packRequest(int seq, int cmd, std::string_view data, const FrameLayout &layout = {});

// The reply frame a device sends (the simulated devices use it).
std::string packReply(int seq, int cmd, std::string_view data, std::string_view status,
                      const FrameLayout &layout = {});

// Where the collection of a reply stands after the bytes received so far.
enum class CaptureState { Pending, Complete, Refused };

// The bytes received read in their places: SYN bytes (sent while the device
// works) are dropped wherever they come, NAK refuses and ETX completes, except
// among a reply's status bytes where its LEN puts them: there 03h is a status
// byte (a device's data are text and hold no control byte). A frame shorter
// than its LEN thus ends at its ETX and fails its check at once instead of
// waiting for bytes that never come. The first NAK or ETX that counts decides;
// frame is what came from SOH up to that ETX, used the number of received
// bytes read up to the deciding byte.
struct Collected
{
    CaptureState state = CaptureState::Pending;
    std::string frame;
    size_t used = 0;
};
Collected collectReply(std::string_view received, const FrameLayout &layout = {});
CaptureState captureState(std::string_view received, const FrameLayout &layout = {});

// The bytes without any SYN byte.
std::string removeSyn(std::string_view bytes);

// A captured reply taken apart: error FrameOk, BadChecksum, Damaged or
// DamagedAndChecksum; data and status only when error is FrameOk.
struct Reply
{
    int error = FrameOk;
    int seq = 0; // positions 3 and 4 as they stand (0 when missing)
    int cmd = 0;
    std::string data;
    std::string status;
};
Reply checkReply(std::string_view buffer, const FrameLayout &layout = {});

// A request frame as a device must check it, strictly: start, LEN against the
// real length, sequence range, terminator, check bytes and end byte, nothing
// after the end. fault names the first rule broken; empty when the frame is good.
struct Request
{
    std::string fault;
    int seq = 0;
    int cmd = 0;
    std::string data;

    bool ok() const { return fault.empty(); }
};
Request parseRequest(std::string_view frame, const FrameLayout &layout = {});

} // namespace kelvora::drivers::framed
