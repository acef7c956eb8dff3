#pragma once

// What every fuzz target shares: the input taken apart into typed pieces, and
// the check that stops the run (libFuzzer keeps the input that broke it).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace kelvora::fuzz {

class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_rest(reinterpret_cast<const char *>(data), size) {}

    bool empty() const { return m_rest.empty(); }

    // One byte; 0 once the input is used up.
    uint8_t byte()
    {
        if (m_rest.empty())
            return 0;
        const auto b = static_cast<uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return b;
    }

    // sizeof(T) bytes, least significant first (missing bytes read 0).
    template <typename T>
    T integer()
    {
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<uint64_t>(byte()) << (8 * i);
        return static_cast<T>(v);
    }

    // The bytes up to the next zero byte (which is dropped), or the rest.
    std::string_view piece()
    {
        const size_t end = m_rest.find('\0');
        const std::string_view p = m_rest.substr(0, end);
        m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
        return p;
    }

    std::string_view rest()
    {
        const std::string_view r = m_rest;
        m_rest = {};
        return r;
    }

private:
    std::string_view m_rest;
};

[[noreturn]] inline void failed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace kelvora::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::kelvora::fuzz::failed(#condition, __FILE__, __LINE__))
