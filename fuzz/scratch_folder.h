#pragma once

// A folder of the target's own under /tmp, made on first use and removed with everything in
// it when the process ends: libFuzzer's fork mode starts a new process for every job, and
// each would otherwise leave its folder behind.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvora::fuzz {

inline const std::string &scratchFolder(const char *prefix)
{
    struct Folder
    {
        std::string path;
        explicit Folder(const char *prefix)
        {
            std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
            if (!mkdtemp(name.data()))
                std::abort();
            path = name;
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder(prefix);
    return folder.path;
}

} // namespace kelvora::fuzz
