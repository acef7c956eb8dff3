/*
 * Turns a sequence number, a command and data into framed bytes and takes received frames apart
 * again. Bytes from the line go first to collectReply, which finds where a reply ends; the frame
 * it gathers then goes to checkReply, which judges and splits it. The device side mirrors this
 * with parseRequest and packReply. Packing and checking both rest on checkBytes, so a change there
 * alters requests and replies alike. No state is kept between calls: a caller repeats collectReply
 * over everything received so far.
 */
#include "drivers/framed/frame_codec.h"

namespace kelvora::drivers::framed {

namespace {

// Plain char may be signed, so A6h could enter a sum as -90; the cast keeps it 166. The index is
// not checked and must lie below the size.
unsigned byteAt(std::string_view bytes, size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

} // namespace

std::string checkBytes(std::string_view bytes)
{
    unsigned sum = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        sum += byteAt(bytes, i);
    // Digits are filled from the last place backwards, lowest four bits first, and bits above the
    // low 16 are dropped. The body 25h 20h 4Ah 58h 05h sums to ECh and gives 30h 30h 3Eh 3Ch: the
    // digits A to F become 3Ah to 3Fh, not letters.
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<size_t>(i)] = static_cast<char>(0x30 + (sum & 0x0F));
        sum >>= 4;
    }
    return out;
}

int nextSeq(int seq, const FrameLayout &layout)
{
    const int next = seq + 1;
    // With the default layout 7Fh is followed by 20h, and a start value of 31 leads to 20h as the
    // first number.
    if (next > layout.lastSeq || next < layout.firstSeq)
        return layout.firstSeq;
    return next;
}

std::optional<std::string> packRequest(int seq, int cmd, std::string_view data, const FrameLayout &layout)
{
    // LEN, SEQ and CMD have one byte each. By default maxData is 255 - 32 - 4 = 219, which brings
    // LEN to exactly FFh; one byte more would wrap it. The layout's own sequence range is not
    // tested here, just the byte range.
    if (cmd < 0 || cmd > 0xFF || seq < 0 || seq > 0xFF || static_cast<int>(data.size()) > layout.maxData())
        return std::nullopt;
    std::string body;
    // The 4 stands for LEN, SEQ, CMD and the terminator. One data byte gives 1 + 4 + 32 = 37, sent
    // as 25h.
    body += static_cast<char>(data.size() + 4 + layout.lenOffset);
    body += static_cast<char>(seq);
    body += static_cast<char>(cmd);
    body += data;
    body += ENQ;
    std::string frame(1, SOH);
    frame += body;
    frame += checkBytes(body);
    frame += ETX;
    return frame;
}

std::string packReply(int seq, int cmd, std::string_view data, std::string_view status, const FrameLayout &layout)
{
    // The status is cut or filled with zero bytes to the layout's length, because checkReply finds
    // the separator by counting back from the end of the frame.
    std::string fixedStatus(status.substr(0, static_cast<size_t>(layout.statusBytes)));
    fixedStatus.resize(static_cast<size_t>(layout.statusBytes), '\0');
    std::string body;
    // A reply's LEN counts data, separator and status as well; nobody checks it.
    body += static_cast<char>((data.size() + 4 + 1 + fixedStatus.size() + layout.lenOffset) & 0xFF);
    body += static_cast<char>(seq);
    body += static_cast<char>(cmd);
    body += data;
    body += EOT;
    body += fixedStatus;
    body += ENQ;
    std::string frame(1, SOH);
    frame += body;
    frame += checkBytes(body);
    frame += ETX;
    return frame;
}

Collected collectReply(std::string_view received, const FrameLayout &layout)
{
    enum Place { Before, Header, Data, Status, Tail };
    Collected collected;
    Place place = Before;
    int left = 0;           // bytes still to come in Header or Status
    size_t separatorAt = 0; // where LEN puts the separator
    bool lenAgrees = false; // the separator came there
    for (size_t i = 0; i < received.size(); ++i) {
        const char c = received[i];
        if (c == SYN)
            continue;
        // A device's data are text: only a status byte may be 03h.
        const bool statusByte = place == Status && lenAgrees && c != NAK;
        // NAK refuses in any place, even among the status bytes. ETX also completes before a start
        // byte was seen; the frame is then that single byte, which checkReply rejects as too
        // short.
        if (!statusByte && (c == NAK || c == ETX)) {
            if (c == ETX)
                collected.frame += c;
            collected.state = c == NAK ? CaptureState::Refused : CaptureState::Complete;
            collected.used = i + 1;
            return collected;
        }
        collected.frame += c;
        switch (place) {
        case Before:
            if (c == SOH) {
                // Noise before SOH is thrown away and the frame starts afresh here. A later 01h is
                // stored like any other byte and does not restart the frame.
                collected.frame = c;
                place = Header;
                left = 3; // LEN, SEQ, CMD
            } else {
                collected.frame.clear();
            }
            break;
        case Header:
            if (--left == 0) {
                place = Data;
                // LEN counts from itself to the terminator; the frame has SOH, the
                // check bytes and ETX more, and its separator stands before the
                // status, the terminator, the check bytes and ETX.
                const size_t length = static_cast<unsigned char>(collected.frame[1]);
                const size_t lenOffset = static_cast<size_t>(layout.lenOffset);
                const size_t total = length >= lenOffset ? length - lenOffset + 6 : 0;
                const size_t after = static_cast<size_t>(layout.statusBytes) + 1 + 4 + 1;
                // An empty reply with six status bytes has LEN 43: total is 43 - 32 + 6 = 17,
                // after is 12, and the separator belongs at index 4. A LEN too small for this
                // leaves 0, which no frame size reached in Data can match, so an 03h among the
                // status bytes then ends the frame.
                separatorAt = total > after ? total - after - 1 : 0;
            }
            break;
        case Data:
            if (c == EOT) {
                // The separator is already in the frame, hence the + 1. If it came elsewhere, LEN
                // is not believed and the next ETX completes the frame.
                lenAgrees = collected.frame.size() == separatorAt + 1;
                place = layout.statusBytes > 0 ? Status : Tail;
                left = layout.statusBytes;
            }
            break;
        case Status:
            if (--left == 0)
                place = Tail;
            break;
        case Tail:
            break;
        }
    }
    collected.used = received.size();
    return collected;
}

CaptureState captureState(std::string_view received, const FrameLayout &layout)
{
    return collectReply(received, layout).state;
}

std::string removeSyn(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        if (c != SYN)
            out += c;
    return out;
}

Reply checkReply(std::string_view buffer, const FrameLayout &layout)
{
    Reply reply;
    const size_t length = buffer.size();
    // Both numbers are read before any check, so they are filled in for a damaged reply too and
    // mean something just when error is FrameOk.
    if (length >= 3)
        reply.seq = static_cast<int>(byteAt(buffer, 2));
    if (length >= 4)
        reply.cmd = static_cast<int>(byteAt(buffer, 3));
    // Positions counted from 1 as on the wire: L - 12 separator, L - 5 terminator.
    const size_t tail = 1 + static_cast<size_t>(layout.statusBytes) + 1 + 4 + 1;
    // This bound keeps the subtractions below from wrapping: at the minimum of 17 bytes the
    // separator falls on index 4, right after CMD, and the data are empty.
    if (static_cast<int>(length) < layout.minReply()) {
        reply.error = DamagedAndChecksum;
        return reply;
    }
    const size_t separator = length - tail;      // index of 04h
    const size_t terminator = length - 6;        // index of 05h
    const bool framed = buffer[0] == SOH && buffer[separator] == EOT && buffer[terminator] == ENQ
                        && buffer[length - 1] == ETX;
    // The sum runs from LEN through the terminator, which is terminator bytes from index 1. LEN
    // itself is not compared with the real length here.
    const bool summed = buffer.substr(length - 5, 4) == checkBytes(buffer.substr(1, terminator));
    if (framed && summed) {
        reply.error = FrameOk;
        reply.data = std::string(buffer.substr(4, separator - 4));
        reply.status = std::string(buffer.substr(separator + 1, static_cast<size_t>(layout.statusBytes)));
    } else if (framed) {
        reply.error = BadChecksum;
    } else if (summed) {
        reply.error = Damaged;
    } else {
        reply.error = DamagedAndChecksum;
    }
    return reply;
}

Request parseRequest(std::string_view frame, const FrameLayout &layout)
{
    Request request;
    const size_t length = frame.size();
    // SOH, LEN, SEQ, CMD, terminator, four check bytes and ETX make 10 bytes without data.
    if (length < 10) {
        request.fault = "short frame";
        return request;
    }
    if (frame[0] != SOH) {
        request.fault = "no start byte";
        return request;
    }
    const int len = static_cast<int>(byteAt(frame, 1));
    const int dataLength = len - layout.lenOffset - 4;
    // LEN 25h gives 37 - 32 - 4 = 1 data byte and so demands 11 bytes in all. Once this holds, the
    // indexes used further down lie inside the frame.
    if (dataLength < 0 || static_cast<size_t>(dataLength) + 10 != length) {
        request.fault = "LEN does not match the frame";
        return request;
    }
    request.seq = static_cast<int>(byteAt(frame, 2));
    request.cmd = static_cast<int>(byteAt(frame, 3));
    if (request.seq < layout.firstSeq || request.seq > layout.lastSeq) {
        request.fault = "sequence number out of range";
        return request;
    }
    const size_t terminator = 4 + static_cast<size_t>(dataLength);
    if (frame[terminator] != ENQ) {
        request.fault = "no terminator";
        return request;
    }
    if (frame[length - 1] != ETX) {
        request.fault = "no end byte";
        return request;
    }
    if (frame.substr(terminator + 1, 4) != checkBytes(frame.substr(1, terminator))) {
        request.fault = "wrong check bytes";
        return request;
    }
    request.data = std::string(frame.substr(4, static_cast<size_t>(dataLength)));
    // Data are stored before this test, so with this fault, unlike the others, the request still
    // carries them.
    for (char c : request.data) {
        if (static_cast<unsigned char>(c) < 0x20) {
            request.fault = "control byte in the data";
            break;
        }
    }
    return request;
}

} // namespace kelvora::drivers::framed
