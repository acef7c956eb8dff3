/*
 * Turns command texts and field values into protocol bytes and takes frames apart again, working
 * only on what is passed in and keeping nothing between calls. Both packers finish with the same
 * sum and end mark. The two readers accept whatever has been collected so far, so a caller can try
 * again with the longer buffer as bytes arrive.
 */
#include "drivers/smart/smart_frame.h"

#include "core/text_picture.h"

#include <algorithm>

namespace kelvora::drivers::smart {

using dravlink::Decimal;

namespace {

// Added to counts and six-bit sum halves: a 4 goes out as 24h and cannot be taken for the 04h end
// mark.
constexpr int Offset = 0x20;
// 03h, length, sequence, two sum bytes, 04h.
constexpr size_t Overhead = 6;

// Must come last, since the sum covers everything already in the frame. A sum of 123h splits into
// 4 and 23h, sent as 24h and 43h.
void appendSum(std::string &frame)
{
    const int sum = frameSum(frame);
    frame += static_cast<char>(Offset + (sum >> 6));
    frame += static_cast<char>(Offset + (sum & 0x3F));
    frame += FrameEnd;
}

std::string withComma(const Decimal &value, int decimals)
{
    std::string text = value.toString(decimals);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace

int frameSum(std::string_view bytes)
{
    unsigned sum = 0;
    // Read as unsigned, a letter above 7Fh adds 128 or more instead of a negative number.
    for (unsigned char c : bytes)
        sum += c;
    // A sum above twelve bits keeps its low twelve: both sum bytes stay within 20h .. 5Fh.
    return static_cast<int>(sum & 0xFFF);
}

std::optional<std::string> packFrame(int seq, std::string_view text)
{
    // 32 + 217 + 6 is 255; one character more would wrap the length byte to 0.
    if (text.size() > MaxText)
        return std::nullopt;
    std::string frame;
    frame += FrameStart;
    frame += static_cast<char>(Offset + text.size() + Overhead);
    // A sequence value taken from a reply may be negative, as low as -32; adding 20h and masking
    // gives back the device's own byte.
    frame += static_cast<char>((Offset + seq) & 0xFF);
    frame += text;
    appendSum(frame);
    return frame;
}

std::string packReply(int seq, std::string_view body)
{
    std::string frame;
    frame += FrameStart;
    frame += static_cast<char>((Offset + body.size()) & 0xFF);
    frame += static_cast<char>((Offset + seq) & 0xFF);
    frame += body;
    appendSum(frame);
    return frame;
}

std::optional<Reply> readReply(std::string_view collected)
{
    const size_t end = collected.find(FrameEnd);
    if (end == std::string_view::npos)
        return std::nullopt;
    // Fill is dropped before anything else, because length, sequence and body are found by
    // position.
    std::string bytes;
    for (char c : collected.substr(0, end))
        if (c != Bell && c != Sync)
            bytes += c;
    Reply reply;
    if (bytes.size() >= 3)
        reply.seq = static_cast<unsigned char>(bytes[2]) - Offset;
    // The count keeps the sum bytes out of the body: 2Fh means 15 characters, ten of status and
    // five of data. A missing length or a count of zero or less gives an empty body.
    const int count = bytes.size() >= 2 ? static_cast<unsigned char>(bytes[1]) - Offset : 0;
    const std::string body = count > 0 && bytes.size() > 3 ? bytes.substr(3, static_cast<size_t>(count)) : std::string();
    // A body under ten characters leaves a short status, which statusWell rejects.
    reply.status = body.substr(0, std::min(body.size(), StatusWidth));
    if (body.size() > StatusWidth)
        reply.data = body.substr(StatusWidth);
    return reply;
}

Request readRequest(std::string_view bytes)
{
    Request request;
    if (bytes.empty())
        return request;
    if (bytes[0] != FrameStart) {
        request.state = RequestState::BadStart;
        return request;
    }
    if (bytes.size() < 2)
        return request;
    const int length = static_cast<unsigned char>(bytes[1]) - Offset;
    if (length < static_cast<int>(Overhead)) {
        request.state = RequestState::BadLength;
        return request;
    }
    // Set before the rest has arrived, so an Incomplete result with a size tells how long the
    // frame will be.
    request.size = static_cast<size_t>(length);
    if (bytes.size() < request.size)
        return request;
    const std::string_view frame = bytes.substr(0, request.size);
    request.seq = static_cast<unsigned char>(frame[2]) - Offset;
    request.text = std::string(frame.substr(3, request.size - Overhead));
    // The last three bytes, two of sum and the end mark, are outside the sum. Sequence and text
    // are already filled in when a check below fails, so the state must be looked at first.
    const int sum = frameSum(frame.substr(0, request.size - 3));
    if (frame.back() != FrameEnd)
        request.state = RequestState::BadEnd;
    else if (static_cast<unsigned char>(frame[request.size - 3]) != Offset + (sum >> 6)
             || static_cast<unsigned char>(frame[request.size - 2]) != Offset + (sum & 0x3F))
        request.state = RequestState::BadSum;
    else
        request.state = RequestState::Complete;
    return request;
}

std::string quantityField(const Decimal &kol)
{
    return withComma(kol, 3);
}

std::string amountField(const Decimal &amount)
{
    return withComma(amount, 2);
}

std::optional<std::string> priceField(const Decimal &cena)
{
    if (cena.isNegative())
        return std::nullopt;
    // 12.50 becomes "1250" behind six blanks; the largest price that fits is 99999999.99.
    const std::string para = (cena * 100).round(0).toString(0);
    if (para.size() > 10)
        return std::nullopt;
    return std::string(10 - para.size(), ' ') + para;
}

std::string nameField(std::string_view naziv)
{
    const size_t last = naziv.find_last_not_of(' ');
    std::string name(last == std::string_view::npos ? std::string_view() : naziv.substr(0, std::min<size_t>(last + 1, 18)));
    // Replaced rather than removed, so the length stays and a 04h in a name cannot end the frame
    // early.
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')
            c = ' ';
    return cp852Upper(name);
}

bool statusWell(std::string_view status)
{
    // The width test also turns away an empty status before its first character is read.
    if (status.size() != StatusWidth || (status[0] != '0' && status[0] != '1' && status[0] != ' '))
        return false;
    return status.substr(1).find_first_not_of("0 ") == std::string_view::npos;
}

bool paperOut(std::string_view status)
{
    return status.find('P') != std::string_view::npos || (status.size() > 1 && status[1] == '1');
}

std::optional<dravlink::Decimal> subtotalAmount(const std::string &dat)
{
    std::string text;
    for (char c : dat)
        if (c != ' ')
            text += c;
    // Blanks are gone by now, so "Q 1500,00" has its letter first and leaves "1500,00".
    if (!text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        text.erase(0, 1);
    // Digits, one mark and exactly two digits are required. In "1500,00" the mark is at 4 and 7 -
    // 4 is 3; "1.500,00" fails because its first mark is at 1, and a minus sign fails as a
    // non-digit before the mark.
    const size_t mark = text.find_first_of(",.");
    if (mark == std::string::npos || mark == 0 || text.size() - mark != 3
        || text.find_first_not_of("0123456789") != mark
        || text.find_first_not_of("0123456789", mark + 1) != std::string::npos)
        return std::nullopt;
    return dravlink::Decimal::parse(text.substr(0, mark) + "." + text.substr(mark + 1));
}

} // namespace kelvora::drivers::smart
