// The connection settings file, and values quoted into the connection text: a value,
// whatever it holds, reads back whole as one value and adds no keyword.

#include "fuzz_input.h"
#include "scratch_folder.h"
#include "settings/connection_settings.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// The value of a quoted connection value as the client library reads it; no value when
// the quotes end before the text does.
std::optional<std::string> unquoted(std::string_view quoted)
{
    if (quoted.size() < 2 || quoted.front() != '\'')
        return std::nullopt;
    std::string value;
    for (size_t i = 1; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '\\' && i + 1 < quoted.size()) {
            value += quoted[++i];
        } else if (c == '\'') {
            if (i + 1 != quoted.size())
                return std::nullopt;
            return value;
        } else {
            value += c;
        }
    }
    return std::nullopt;
}

const std::string &settingsFile()
{
    static const std::string file = [] {
        const std::string name = kelvora::fuzz::scratchFolder("kelvora-fuzz-conf") + "/kelvora.conf";
        setenv("KELVORA_CONF", name.c_str(), 1);
        return name;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string_view value = in.piece();
    const std::string_view file = in.rest();

    const std::optional<std::string> back = unquoted(kelvora::conninfoValue(value));
    FUZZ_CHECK(back && *back == value);

    const auto textOf = [](std::string_view content) {
        std::ofstream(settingsFile(), std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return kelvora::connectionText();
    };
    static const std::string defaults = textOf("");
    const std::string text = textOf(file);
    FUZZ_CHECK(text.find('\n') == std::string::npos);
    // Lines joined by one blank each: never longer than the file, unless it held none.
    FUZZ_CHECK(text.size() <= file.size() || text == defaults);
    return 0;
}
