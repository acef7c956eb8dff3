// The HCP serial codec: frames, little-endian numbers, the device's clock, option
// words, article records, and the typed fields the driver reads from a reply.

#include "drivers/hcp/hcp_codec.h"
#include "drivers/hcp/tfphcp.h"
#include "fuzz_input.h"

using namespace kelvora::drivers::hcp;

namespace {

// The driver's own reading of a reply's fields.
class Reader : public kelvora::drivers::TFpHcp
{
public:
    using TFpHcp::Extract;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const uint64_t number = in.integer<uint64_t>();
    const uint32_t word = in.integer<uint32_t>();
    const int width = in.byte() % 9;
    const std::string_view bytes = in.rest();

    // A frame at the start of what came.
    const ParsedFrame frame = parseFrame(bytes);
    if (frame.state != FrameState::Incomplete)
        FUZZ_CHECK(frame.size <= bytes.size());
    else
        FUZZ_CHECK(frame.body.empty());
    if (frame.state == FrameState::Complete) {
        const bool longFrame = bytes[0] == LSTX;
        FUZZ_CHECK(packBody(frame.body, longFrame) == bytes.substr(0, frame.size));
        const std::optional<std::string> packed =
            packFrame(static_cast<unsigned char>(frame.body.empty() ? 0 : frame.body[0]),
                      {frame.body.empty() ? std::string() : frame.body.substr(1)}, longFrame);
        if (!frame.body.empty())
            FUZZ_CHECK(packed && *packed == bytes.substr(0, frame.size));
    }

    // Numbers of any width up to eight bytes.
    const std::string numberBytes(bytes.substr(0, std::min<size_t>(bytes.size(), 8)));
    FUZZ_CHECK(NumToByte(static_cast<int>(numberBytes.size()), static_cast<long double>(ByteToNum(numberBytes)))
               == numberBytes);
    const uint64_t masked = width == 8 ? number : number & ((uint64_t{1} << (8 * width)) - 1);
    FUZZ_CHECK(ByteToNum(NumToByte(width, static_cast<long double>(number))) == masked);
    FUZZ_CHECK(static_cast<uint64_t>(HexToDec(DecToHex(static_cast<long double>(word)))) == word);
    FUZZ_CHECK(static_cast<uint64_t>(BinToDec(DecToBin(static_cast<long double>(word)))) == word);

    // The device's clock: a moment in local time, whose day goes back and forth.
    const LocalMoment moment = ByteToDat(bytes.substr(0, 8));
    FUZZ_CHECK(moment.hour >= 0 && moment.hour < 24 && moment.minute >= 0 && moment.minute < 60
               && moment.second >= 0 && moment.second < 60);
    FUZZ_CHECK(moment.time().size() == 8);
    int y = 0, m = 0, d = 0;
    civilFromDays(moment.days, y, m, d);
    FUZZ_CHECK(m >= 1 && m <= 12 && d >= 1 && d <= 31);
    FUZZ_CHECK(daysFrom2000(y, m, d) == moment.days);

    // Option words: what unpacks packs back.
    const std::vector<int64_t> options = unpackOptions(word);
    FUZZ_CHECK(options.size() == 11);
    FUZZ_CHECK(unpackOptions(packOptions(options)) == options);

    // Article records: those read pack back to the bytes they came from.
    std::string records;
    for (const ArticleRecord &article : readArticles(bytes))
        records += packArticle(article);
    FUZZ_CHECK(bytes.substr(0, records.size()) == records);

    FUZZ_CHECK(!errorText(static_cast<int>(word)).empty());

    // The fields of a reply as the driver reads them.
    Reader reader;
    reader.cBuffer = std::string(bytes);
    const std::vector<dravlink::Value> values =
        reader.Extract({{1 + width, 'N', width % 3}, {4, 'D'}, {8, 'D'}, {3, 'C'}, {width, 'N', 2}});
    FUZZ_CHECK(values.size() == 5);
    FUZZ_CHECK(values[0].isNumber() && values[1].isArray() && values[3].isText() && values[4].isNumber());
    return 0;
}
