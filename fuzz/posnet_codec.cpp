// The PosNet frames: replies as the driver cuts, checks and unpacks them, requests as the
// simulated printer reads them. What the printer accepts packs back to the same bytes, and
// what the driver packs is read back whole.

#include "drivers/posnet/posnet_codec.h"
#include "fuzz_input.h"

#include <cstdlib>

using namespace kelvora::drivers::posnet;

namespace {

constexpr long long Largest = 999999999999999999LL; // 18 digits

bool isEnd(char c)
{
    return c == '\x0A' || c == '\x1F' || c == '\x09';
}

bool plain(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// The values of the frame's fields agree with what the printer reads from it.
void checkValuesOf(std::string_view frame, const Request &request)
{
    const std::vector<ReplyValue> values = unpackReply(frame);
    FUZZ_CHECK(values.size() == request.fields.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Field &field = request.fields[i];
        FUZZ_CHECK(values[i].isNumber == (field.kind != TextField));
        if (values[i].isNumber)
            FUZZ_CHECK(values[i].number == leadingNumber(field.text) && values[i].text.empty());
        else
            FUZZ_CHECK(values[i].text == field.text);
    }
}

void checkCollected(std::string_view bytes)
{
    const std::optional<std::string> cut = cutReply(bytes);
    const size_t end = bytes.find(FrameEnd);
    FUZZ_CHECK(cut.has_value() == (end != std::string_view::npos));
    if (!cut)
        return;
    // Cut at the first end marker, from the last start before it (or from the first byte).
    const size_t endOfReply = end + FrameEnd.size();
    FUZZ_CHECK(cut->size() >= FrameEnd.size() && cut->size() <= endOfReply);
    FUZZ_CHECK(bytes.substr(endOfReply - cut->size(), cut->size()) == *cut);
    FUZZ_CHECK(cut->find(FrameEnd) == cut->size() - FrameEnd.size());
    FUZZ_CHECK(cut->find(FrameStart, 1) == std::string::npos);
    if (!cut->starts_with(FrameStart))
        FUZZ_CHECK(cut->size() == endOfReply && bytes.substr(0, end).find(FrameStart) == std::string_view::npos);
    FUZZ_CHECK(cutReply(*cut) == cut);

    const std::string code = replyCode(*cut);
    FUZZ_CHECK(cut->size() >= 4 ? code == cut->substr(2, 2) : code.empty());

    // The driver's check and the printer's agree on a frame's sum.
    Request request;
    const RequestError problem = parseRequest(*cut, request);
    const bool sumOk = replyCheckSumOk(*cut);
    if (cut->starts_with(FrameStart))
        FUZZ_CHECK(sumOk == (problem == RequestError::None || problem == RequestError::Malformed));
    else
        FUZZ_CHECK(problem == RequestError::Incomplete);
    if (sumOk)
        FUZZ_CHECK(cut->size() >= 8);

    // Unpacked values: one per end byte between the code and the check sum.
    const std::vector<ReplyValue> values = unpackReply(*cut);
    size_t ends = 0;
    if (cut->size() >= 6)
        for (char c : cut->substr(4, cut->size() - 6))
            ends += isEnd(c);
    FUZZ_CHECK(values.size() == ends);
    for (const ReplyValue &v : values) {
        FUZZ_CHECK(std::llabs(v.number) <= Largest);
        for (char c : v.text)
            FUZZ_CHECK(!isEnd(c));
    }
    if (problem == RequestError::None)
        checkValuesOf(*cut, request);
}

void checkRequest(std::string_view frame)
{
    Request request;
    const RequestError problem = parseRequest(frame, request);
    if (problem != RequestError::None)
        return;
    FUZZ_CHECK(request.code.size() == 2 && frame.substr(2, 2) == request.code);
    size_t size = FrameStart.size() + 2 + 2 + FrameEnd.size();
    bool packable = true;
    for (const Field &field : request.fields) {
        FUZZ_CHECK(fieldEnd(field.kind) != 0);
        for (char c : field.text)
            FUZZ_CHECK(!isEnd(c));
        size += field.text.size() + 1;
        packable = packable && plain(field.text);
    }
    FUZZ_CHECK(size == frame.size());
    FUZZ_CHECK(replyCheckSumOk(frame));
    checkValuesOf(frame, request);
    // Texts with bytes below 20h are packed without them; all others pack back unchanged.
    if (packable)
        FUZZ_CHECK(packFrame(request.code, request.fields) == frame);
}

// A command packed from the input's pieces is read back whole by the printer.
void checkPacked(kelvora::fuzz::Input &in)
{
    std::string code;
    code += static_cast<char>(in.byte());
    code += static_cast<char>(in.byte());
    std::vector<Field> fields, sent;
    while (!in.empty() && fields.size() < 64) {
        const char kind = static_cast<char>(in.byte());
        Field field{std::string(in.piece()), kind};
        fields.push_back(field);
        if (fieldEnd(kind) == 0)
            continue;
        std::erase_if(field.text, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        sent.push_back(field);
    }
    const std::string frame = packFrame(code, fields);
    Request request;
    FUZZ_CHECK(parseRequest(frame, request) == RequestError::None);
    FUZZ_CHECK(request.code == code && request.fields.size() == sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        FUZZ_CHECK(request.fields[i].text == sent[i].text && request.fields[i].kind == sent[i].kind);
    FUZZ_CHECK(replyCheckSumOk(frame) && replyCode(frame) == code);
    checkValuesOf(frame, request);
    // Only the code is sent as it stands: without an escape in it, the frame is cut whole.
    if (code.find(Esc) == std::string::npos)
        FUZZ_CHECK(cutReply(frame + frame) == frame);
}

void checkNumbers(kelvora::fuzz::Input &in)
{
    const long long value = in.integer<int64_t>() % (Largest + 1);
    const std::string_view after = in.piece();
    const long long read = leadingNumber(std::to_string(value) + std::string(after));
    if (after.empty() || after[0] < '0' || after[0] > '9')
        FUZZ_CHECK(read == value);
    FUZZ_CHECK(std::llabs(read) <= Largest);

    const size_t width = in.byte() % 24;
    const std::string text = fitted(value, width);
    if (text == std::string(width, '*'))
        FUZZ_CHECK(std::to_string(value).size() > width || width == 0);
    else
        FUZZ_CHECK(text.size() <= width && leadingNumber(text) == value);

    const uint32_t number = in.integer<uint32_t>();
    const std::string hex = decToHex(number);
    FUZZ_CHECK(hex.size() == 2 || hex.size() == 4 || hex.size() == 8);
    FUZZ_CHECK(std::strtoul(hex.c_str(), nullptr, 16) == number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkCollected(bytes);
    checkRequest(bytes);
    FUZZ_CHECK(std::llabs(leadingNumber(bytes)) <= Largest);

    kelvora::fuzz::Input numbers(data, size);
    checkNumbers(numbers);
    kelvora::fuzz::Input pieces(data, size);
    checkPacked(pieces);
    return 0;
}
