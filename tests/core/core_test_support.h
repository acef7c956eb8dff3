/*
 * Helpers that change something outside a test and undo it in their destructors, so that one test
 * leaves nothing behind for the next. One covers environment variables, the other a temporary
 * folder. Overrides of the same variable must end in the reverse order of their creation, as local
 * objects do, or an older value comes back too early.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace kelvora::test {

// Sets (or, with nullopt, removes) an environment variable and puts it back afterwards.
class EnvOverride
{
public:
    EnvOverride(std::string name, const std::optional<std::string> &value)
        : m_name(std::move(name))
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer from getenv. An empty m_old means that the variable was not set.
        if (const char *old = std::getenv(m_name.c_str()))
            m_old = old;
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ~EnvOverride()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    // A copy would restore the variable a second time.
    EnvOverride(const EnvOverride &) = delete;
    EnvOverride &operator=(const EnvOverride &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A fresh folder, removed with everything in it afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-core-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern then holds the real name. On
        // failure m_path stays empty.
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        // With an error code remove_all reports failures here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string file(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace kelvora::test
