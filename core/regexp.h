#pragma once

// TRegExp: one Perl-compatible regular expression, compiled when it is made, matched
// against any number of texts and then asked where the whole match and each sub-match lie.
// PCRE2 does the work (compile, JIT study, match).
//
// Options are given as the bits of the classic PCRE interface, which callers and stored
// patterns use; pcre2Options() translates them. Bits PCRE2 has no counterpart for are
// ignored.

#include "dravlink/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// Classic option bits (compile and exec).
namespace regexopt {
inline constexpr uint32_t Caseless = 0x00000001;
inline constexpr uint32_t Multiline = 0x00000002;
inline constexpr uint32_t DotAll = 0x00000004;
inline constexpr uint32_t Extended = 0x00000008;
inline constexpr uint32_t Anchored = 0x00000010;
inline constexpr uint32_t DollarEndOnly = 0x00000020;
inline constexpr uint32_t NotBol = 0x00000080;
inline constexpr uint32_t NotEol = 0x00000100;
inline constexpr uint32_t Ungreedy = 0x00000200;
inline constexpr uint32_t NotEmpty = 0x00000400;
inline constexpr uint32_t Utf8 = 0x00000800;
inline constexpr uint32_t NoAutoCapture = 0x00001000;
inline constexpr uint32_t NoUtf8Check = 0x00002000;
inline constexpr uint32_t PartialSoft = 0x00008000;
inline constexpr uint32_t FirstLine = 0x00040000;
inline constexpr uint32_t DupNames = 0x00080000;
inline constexpr uint32_t NotEmptyAtStart = 0x10000000;
} // namespace regexopt

// The PCRE2 bits for classic option bits: compile-time options for a pattern, or
// match-time options for exec.
uint32_t pcre2Options(uint32_t classic, bool forMatch);

class TRegExp
{
public:
    // New: Init with the same arguments.
    explicit TRegExp(std::string_view pattern = {}, uint32_t options = 0);
    ~TRegExp();
    TRegExp(const TRegExp &) = delete;
    TRegExp &operator=(const TRegExp &) = delete;

    // Compiles the pattern. When PCRE2 reports an error at an offset above 0, error
    // becomes {message, offset}; otherwise error keeps what it held.
    TRegExp &init(std::string_view pattern, uint32_t options = 0);
    // JIT-compiles the pattern (PCRE2's counterpart of studying it).
    TRegExp &study();
    // Matches from byte offset start. Returns the number of substrings set (the whole
    // match and the sub-matches up to the highest that took part), -1 (PCRE2_ERROR_NOMATCH)
    // when the text does not match, or PCRE2's other negative codes (PCRE2_ERROR_NULL for
    // a pattern that did not compile). Only a match replaces the kept results.
    int exec(std::string_view subject, size_t start = 0, uint32_t options = 0);
    // result() and result(0): the number of substrings of the last match (0 before one).
    // result(n), n from 1 to that number: {1-based position, length} of substring n
    // ({0, 0} for a sub-pattern that took no part). Anything else: {no value, no value}.
    dravlink::Value result(const dravlink::Value &n = dravlink::Value()) const;
    // Releases the compiled pattern and empties the object; error stays.
    TRegExp &destroy();

    // {message, offset}, or no value.
    dravlink::Value error;

    bool compiled() const { return m_code != nullptr; }
    const std::string &pattern() const { return m_pattern; }
    uint32_t options() const { return m_options; }
    int subPatterns() const { return m_subPatterns; }

private:
    void *m_code = nullptr; // pcre2_code_8
    uint32_t m_options = 0;
    std::string m_pattern;
    bool m_studied = false;
    int m_subPatterns = 0;
    // Start and end offsets of each substring of the last match; -1 for an unset one.
    std::vector<long long> m_results;
};

} // namespace kelvora
