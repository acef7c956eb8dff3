// The framed serial codec (FP-600 family): replies as a device sends them, requests as
// the simulated devices check them. Whatever is accepted packs back to the same bytes.

#include "drivers/fp600/fp600_tables.h"
#include "drivers/framed/frame_codec.h"
#include "fuzz_input.h"

using namespace kelvora::drivers::framed;

namespace {

const FrameLayout &layoutOf(uint8_t choice)
{
    // Each model's layout; a new model adds its own here.
    namespace fp600 = kelvora::drivers::fp600;
    static const FrameLayout layouts[] = {FrameLayout{}, fp600::fp600Model().device.layout,
                                          fp600::fp550Model().device.layout, fp600::dp25Model().device.layout};
    return layouts[choice % std::size(layouts)];
}

bool judged(char c)
{
    return c == SYN || c == NAK || c == ETX;
}

void checkReplyOf(std::string_view buffer, const FrameLayout &layout)
{
    const Reply reply = checkReply(buffer, layout);
    if (reply.error != FrameOk) {
        FUZZ_CHECK(reply.data.empty() && reply.status.empty());
        return;
    }
    FUZZ_CHECK(reply.status.size() == static_cast<size_t>(layout.statusBytes));
    const std::string packed = packReply(reply.seq, reply.cmd, reply.data, reply.status, layout);
    FUZZ_CHECK(packed.size() == buffer.size());
    // Only LEN is not checked on a reply: with the same LEN the frame is the same.
    if (packed[1] == buffer[1])
        FUZZ_CHECK(packed == buffer);
    const Reply again = checkReply(packed, layout);
    FUZZ_CHECK(again.error == FrameOk && again.seq == reply.seq && again.cmd == reply.cmd
               && again.data == reply.data && again.status == reply.status);

    // The collector takes a whole reply as it stands, when its header and data hold
    // no byte it judges, its status no SYN or NAK (a device sends none there), and
    // its LEN counts it.
    bool plain = !judged(packed[1]) && !judged(packed[2]) && !judged(packed[3]);
    for (char c : reply.data)
        plain = plain && !judged(c) && c != EOT;
    for (char c : reply.status)
        plain = plain && c != SYN && c != NAK;
    plain = plain && reply.data.size() + 5 + reply.status.size() + layout.lenOffset <= 0xFF;
    if (plain) {
        const Collected collected = collectReply(std::string(2, SYN) + packed, layout);
        FUZZ_CHECK(collected.state == CaptureState::Complete && collected.frame == packed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const FrameLayout &layout = layoutOf(in.byte());
    const int seq = in.byte();
    const int cmd = in.byte();
    const std::string_view bytes = in.rest();

    // What came down the line.
    const Collected collected = collectReply(bytes, layout);
    FUZZ_CHECK(captureState(bytes, layout) == collected.state);
    FUZZ_CHECK(collected.frame.size() <= bytes.size());
    FUZZ_CHECK(collected.used <= bytes.size());
    if (collected.state == CaptureState::Pending)
        FUZZ_CHECK(collected.used == bytes.size());
    else
        FUZZ_CHECK(collected.used > 0 && (bytes[collected.used - 1] == ETX || bytes[collected.used - 1] == NAK));
    if (collected.state == CaptureState::Complete)
        FUZZ_CHECK(!collected.frame.empty() && collected.frame.back() == ETX);
    const std::string noSyn = removeSyn(bytes);
    FUZZ_CHECK(noSyn.find(SYN) == std::string::npos);
    checkReplyOf(bytes, layout);
    checkReplyOf(collected.frame, layout);
    checkReplyOf(noSyn, layout);

    // A request as the simulated device reads it: what it accepts packs back unchanged.
    const Request request = parseRequest(bytes, layout);
    if (request.ok()) {
        const std::optional<std::string> packed = packRequest(request.seq, request.cmd, request.data, layout);
        FUZZ_CHECK(packed && *packed == bytes);
    }

    // A request the driver packs is read back whole, when it is one a device takes.
    const std::string_view payload = bytes.substr(0, std::min<size_t>(bytes.size(), 300));
    const std::optional<std::string> frame = packRequest(seq, cmd, payload, layout);
    FUZZ_CHECK(frame.has_value() == (static_cast<int>(payload.size()) <= layout.maxData()));
    if (frame) {
        const Request back = parseRequest(*frame, layout);
        bool printable = true;
        for (char c : payload)
            printable = printable && static_cast<unsigned char>(c) >= 0x20;
        if (seq >= layout.firstSeq && seq <= layout.lastSeq && printable)
            FUZZ_CHECK(back.ok() && back.seq == seq && back.cmd == cmd && back.data == payload);
        else
            FUZZ_CHECK(!back.ok());
    }
    const int next = nextSeq(seq, layout);
    FUZZ_CHECK(next >= layout.firstSeq && next <= layout.lastSeq);
    return 0;
}
