// The registry's files, as any program or a person may have left them: a file that
// reads is written back by the next change without losing or altering anything in it.

#include "fuzz_input.h"
#include "scratch_folder.h"
#include "dravlink/value.h"
#include "platform/registry_store.h"

#include <cstdlib>
#include <fstream>
#include <tuple>
#include <unistd.h>

using namespace kelvora::platform;

namespace {

using Entry = std::tuple<std::string, std::string, uint32_t, std::string>; // key, value name, type, bytes

constexpr RegistryRoot Root = RegistryRoot::CurrentUser;

// Every value below path, keys depth first; false when the file cannot be read.
bool walk(const RegistryStore &store, const std::string &path, std::vector<Entry> &out, int depth = 0)
{
    RegistryKeyInfo info;
    if (store.queryInfo(Root, path, info) != RegistryResult::Success)
        return false;
    std::string name;
    RegistryData data;
    for (uint32_t i = 0; store.enumValue(Root, path, i, name, data) == RegistryResult::Success; ++i)
        out.emplace_back(path, name, data.type, data.bytes);
    if (depth > 16)
        return true;
    uint64_t written = 0;
    for (uint32_t i = 0; store.enumKey(Root, path, i, name, written) == RegistryResult::Success; ++i) {
        out.emplace_back(path + "\\" + name, "", 0xFFFFFFFF, "");
        if (!walk(store, path.empty() ? name : path + "\\" + name, out, depth + 1))
            return false;
    }
    return true;
}

const RegistryStore &store()
{
    static const RegistryStore s(kelvora::fuzz::scratchFolder("kelvora-fuzz-registry"));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string_view text = in.rest();
    RegistryStore files = store();
    {
        std::ofstream file(files.fileOf(Root), std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::vector<Entry> before;
    if (!walk(files, "", before))
        return 0;

    for (const auto &[key, name, type, bytes] : before)
        if (key.empty() && dravlink::toLower(name) == "fuzz probe")
            return 0;

    // A change writes the whole file anew; with the change undone it holds what it held.
    FUZZ_CHECK(files.setValue(Root, "", "Fuzz probe", {RegistryType::String, "x"}) == RegistryResult::Success);
    FUZZ_CHECK(files.deleteValue(Root, "", "Fuzz probe") == RegistryResult::Success);
    std::vector<Entry> after;
    FUZZ_CHECK(walk(files, "", after));
    FUZZ_CHECK(after == before);
    return 0;
}
