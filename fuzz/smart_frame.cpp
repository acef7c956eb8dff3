// The Smart serial frames: replies as the driver reads them, commands as the simulated
// device checks them. What is read packs back to the same bytes.

#include "drivers/smart/smart_frame.h"
#include "fuzz_input.h"

using namespace kelvora::drivers::smart;

namespace {

bool fill(char c)
{
    return c == FrameEnd || c == Bell || c == Sync;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string_view bytes = in.rest();

    // A subtotal's amount is never negative (digits only), or there is none.
    if (const std::optional<dravlink::Decimal> amount = subtotalAmount(std::string(bytes)))
        FUZZ_CHECK(!amount->isNegative());

    const std::optional<Reply> reply = readReply(bytes);
    FUZZ_CHECK(reply.has_value() == (bytes.find(FrameEnd) != std::string_view::npos));
    if (reply) {
        FUZZ_CHECK(reply->status.size() <= StatusWidth);
        FUZZ_CHECK(reply->data.empty() || reply->status.size() == StatusWidth);
        if (reply->seq && *reply->seq >= 0 && *reply->seq <= 0xDF) {
            const std::string body = reply->status + reply->data;
            const std::string packed = packReply(*reply->seq, body);
            bool plain = packed.back() == FrameEnd;
            for (size_t i = 1; i + 1 < packed.size(); ++i)
                plain = plain && !fill(packed[i]);
            if (plain) {
                const std::optional<Reply> again = readReply(packed);
                FUZZ_CHECK(again && again->seq == reply->seq && again->status == reply->status
                           && again->data == reply->data);
            }
        }
    }

    const Request request = readRequest(bytes);
    if (request.state == RequestState::Complete) {
        FUZZ_CHECK(request.size <= bytes.size());
        const std::optional<std::string> packed = packFrame(request.seq, request.text);
        FUZZ_CHECK(packed && *packed == bytes.substr(0, request.size));
    }
    return 0;
}
