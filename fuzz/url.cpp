// Addresses split into their parts (the update server's and the HTTP calls' addresses
// come from settings): the address the program builds from the parts splits the same.

#include "core/http.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string url(in.rest());

    const kelvora::UrlParts parts = kelvora::URLDEREF(url);
    FUZZ_CHECK(parts.toArray().size() == 9);
    if (!parts.scheme.isNil()) {
        const std::string &scheme = parts.scheme.toText();
        FUZZ_CHECK(scheme.ends_with("://") && dravlink::toLower(scheme) == scheme);
    }
    if (!parts.port.isNil())
        FUZZ_CHECK(parts.port.isNumber() && !parts.port.toNumber().isNegative());
    if (parts.host.isNil() || parts.scheme.isNil())
        return 0;
    const std::string &host = parts.host.toText();
    FUZZ_CHECK(host.find('@') == std::string::npos && host.find('/') == std::string::npos);

    // As the transfer is asked for it.
    std::string rebuilt = parts.scheme.toText() + host;
    if (!parts.port.isNil())
        rebuilt += ":" + parts.port.toNumber().toString();
    if (!parts.path.isNil())
        rebuilt += parts.path.toText();
    const kelvora::UrlParts again = kelvora::URLDEREF(rebuilt);
    FUZZ_CHECK(again.scheme == parts.scheme && again.host == parts.host && again.path == parts.path);
    return 0;
}
