// The program update's file list from the update server: a list that is taken holds
// only plain file names and well-formed digests, and writes out and reads back the same.

#include "fuzz_input.h"
#include "shell/update_list.h"

namespace {

bool hexDigest(const std::string &digest)
{
    return digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A text literal of the list, in whichever quote it does not hold.
std::optional<std::string> quoted(const std::string &text)
{
    for (char quote : {'"', '\''})
        if (text.find(quote) == std::string::npos)
            return quote + text + quote;
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string_view reply = in.rest();

    const auto list = kelvora::parseUpdateList(reply);
    if (!list)
        return 0;
    std::string written = "{";
    bool writable = true;
    for (const kelvora::UpdateEntry &entry : *list) {
        FUZZ_CHECK(hexDigest(entry.sha256));
        FUZZ_CHECK(!entry.name.empty() && entry.name.find('/') == std::string::npos && entry.name != "."
                   && entry.name != "..");
        FUZZ_CHECK(!entry.size.isNegative());
        kelvora::updateStamp(entry.date, entry.time);
        const auto name = quoted(entry.name);
        const auto time = quoted(entry.time);
        writable = writable && name && time;
        if (!writable)
            break;
        if (written.size() > 1)
            written += ",";
        written += "{" + *name + "," + entry.size.toString() + ",\"" + entry.date.toIso() + "\"," + *time + ",\""
                   + entry.sha256 + "\"}";
    }
    written += "}";
    if (!writable)
        return 0;
    const auto again = kelvora::parseUpdateList(written);
    FUZZ_CHECK(again && again->size() == list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const kelvora::UpdateEntry &a = (*list)[i];
        const kelvora::UpdateEntry &b = (*again)[i];
        FUZZ_CHECK(a.name == b.name && a.size == b.size && a.date == b.date && a.time == b.time
                   && a.sha256 == b.sha256);
    }
    return 0;
}
