/*
 * Gives the platform tests surroundings that clean up after themselves: an environment variable or
 * a folder lasts as long as its object. The file helpers work on whole files as raw bytes and
 * report no errors; a file that cannot be opened reads as empty, so a failure shows in the
 * caller's comparison.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace kelvora::test {

// Sets (or, with nullopt, removes) an environment variable and puts it back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const std::string &name, const std::optional<std::string> &value)
        : m_name(name)
    {
        // Copied before the change, since setenv may invalidate the pointer from getenv. m_old
        // stays without a value if the variable was not set, which differs from set but empty.
        if (const char *old = std::getenv(name.c_str()))
            m_old = old;
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, and it creates the
        // folder itself.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir()
    {
        // With an error code remove_all does not throw for a failed removal, which would end the
        // program in a destructor.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Joins the path only; no file is created.
    std::string file(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline std::string allByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

inline std::string readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::string &path, const std::string &bytes)
{
    // The temporary stream closes at the end of the statement, so a reader that follows sees all
    // the bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Waits until the file holds at least size bytes, or a few seconds have passed.
inline std::string waitForFileSize(const std::string &path, size_t size)
{
    // Real time: a fake clock installed by a test does not stretch the limit of 10 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string bytes = readWholeFile(path);
    while (bytes.size() < size && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bytes = readWholeFile(path);
    }
    // May still be shorter than size after the deadline, so the caller has to check it.
    return bytes;
}

} // namespace kelvora::test
