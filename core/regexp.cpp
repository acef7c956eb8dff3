/*
 * Compiles a pattern with PCRE2, matches it against byte strings and keeps the offsets of the last
 * match. The compiled code stays in the object from init() to destroy() or the next init(), while
 * PCRE2's match data lives only for one exec(). The offsets are copied into m_results, so result()
 * needs neither the match data nor the subject. study() is optional and belongs between init() and
 * exec().
 */
#include "core/regexp.h"

// Must stand before the include: it maps the generic pcre2_ names to the 8-bit library, so lengths
// and offsets count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace kelvora {

using dravlink::Value;

namespace {

// One row of the translation. The two flags tell which call takes the bit, since PCRE2 refuses an
// option passed to the wrong one.
struct OptionPair
{
    uint32_t classic;
    uint32_t pcre2;
    bool compile;
    bool match;
};

// The classic bits with a PCRE2 counterpart. PCRE_EXTRA (0x40) has none: PCRE2 always
// refuses unknown escapes.
const OptionPair optionTable[] = {
    {regexopt::Caseless, PCRE2_CASELESS, true, false},
    {regexopt::Multiline, PCRE2_MULTILINE, true, false},
    {regexopt::DotAll, PCRE2_DOTALL, true, false},
    {regexopt::Extended, PCRE2_EXTENDED, true, false},
    {regexopt::Anchored, PCRE2_ANCHORED, true, true},
    {regexopt::DollarEndOnly, PCRE2_DOLLAR_ENDONLY, true, false},
    {regexopt::NotBol, PCRE2_NOTBOL, false, true},
    {regexopt::NotEol, PCRE2_NOTEOL, false, true},
    {regexopt::Ungreedy, PCRE2_UNGREEDY, true, false},
    {regexopt::NotEmpty, PCRE2_NOTEMPTY, false, true},
    {regexopt::Utf8, PCRE2_UTF, true, false},
    {regexopt::NoAutoCapture, PCRE2_NO_AUTO_CAPTURE, true, false},
    {regexopt::NoUtf8Check, PCRE2_NO_UTF_CHECK, true, true},
    {regexopt::PartialSoft, PCRE2_PARTIAL_SOFT, false, true},
    {regexopt::FirstLine, PCRE2_FIRSTLINE, true, false},
    {regexopt::DupNames, PCRE2_DUPNAMES, true, false},
    {regexopt::NotEmptyAtStart, PCRE2_NOTEMPTY_ATSTART, false, true},
};

// The header holds the code as void *, which keeps pcre2.h out of it; this casts it back.
pcre2_code *code(void *p)
{
    return static_cast<pcre2_code *>(p);
}

struct MatchDataFree
{
    void operator()(pcre2_match_data *d) const { pcre2_match_data_free(d); }
};

} // namespace

// Bits of the other phase are dropped silently: Caseless and Anchored together (0x11) give both
// PCRE2 bits for compiling, but only PCRE2_ANCHORED for matching.
uint32_t pcre2Options(uint32_t classic, bool forMatch)
{
    uint32_t out = 0;
    for (const OptionPair &p : optionTable) {
        if ((classic & p.classic) && (forMatch ? p.match : p.compile))
            out |= p.pcre2;
    }
    return out;
}

TRegExp::TRegExp(std::string_view pattern, uint32_t options)
{
    init(pattern, options);
}

TRegExp::~TRegExp()
{
    destroy();
}

TRegExp &TRegExp::init(std::string_view pattern, uint32_t options)
{
    if (m_code) {
        pcre2_code_free(code(m_code));
        m_code = nullptr;
    }
    m_pattern = std::string(pattern);
    m_options = options;
    m_studied = false;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is passed explicitly, so a pattern may contain zero bytes.
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern.data()), m_pattern.size(),
                           pcre2Options(options, false), &errorCode, &errorOffset, nullptr);
    // A successful compile does not clear an older error, so compiled() tells whether the pattern
    // is usable.
    if (!m_code && errorOffset > 0) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        error = Value::array({Value(std::string(reinterpret_cast<const char *>(message))),
                              Value(static_cast<unsigned long long>(errorOffset))});
    }
    return *this;
}

TRegExp &TRegExp::study()
{
    // A pattern the JIT cannot take still matches through the interpreter.
    if (m_code)
        m_studied = pcre2_jit_compile(code(m_code), PCRE2_JIT_COMPLETE) == 0;
    return *this;
}

int TRegExp::exec(std::string_view subject, size_t start, uint32_t options)
{
    if (!m_code)
        return PCRE2_ERROR_NULL;
    // One more than the capture groups, for the whole match: (a)(b) gives 3. It is set even when
    // the text then fails to match.
    uint32_t captures = 0;
    if (pcre2_pattern_info(code(m_code), PCRE2_INFO_CAPTURECOUNT, &captures) == 0)
        m_subPatterns = static_cast<int>(captures) + 1;
    // Sized from the pattern, so there is room for every group and a match does not return 0 for
    // too small a vector.
    std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(code(m_code), nullptr));
    if (!data)
        return PCRE2_ERROR_NOMEMORY;
    const int r = pcre2_match(code(m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                              start, pcre2Options(options, true), data.get(), nullptr);
    if (r > 0) {
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
        // For (a)|(b) on "b", r is 3 and the pairs are 0,1, then -1,-1 for the unused group, then
        // 0,1. On "a", r is 2 and the last group has no pair at all.
        m_results.assign(static_cast<size_t>(r) * 2, -1);
        for (size_t i = 0; i < m_results.size(); ++i) {
            if (ovector[i] != PCRE2_UNSET)
                m_results[i] = static_cast<long long>(ovector[i]);
        }
    }
    return r;
}

Value TRegExp::result(const Value &n) const
{
    const long long count = static_cast<long long>(m_results.size() / 2);
    if (n.isNil() || (n.isNumber() && n.toInt() == 0))
        return Value(count);
    if (n.isNumber() && n.toInt() >= 1 && n.toInt() <= count) {
        const size_t i = static_cast<size_t>(n.toInt() - 1) * 2;
        const long long from = m_results[i];
        const long long to = m_results[i + 1];
        // Offsets 2 to 5 become {3, 3}. An unset pair of -1, -1 becomes {0, 0} by the same
        // arithmetic.
        return Value::array({Value(from + 1), Value(to - from)});
    }
    return Value::array({Value(), Value()});
}

// Can be called repeatedly, and init() can fill the object again afterwards.
TRegExp &TRegExp::destroy()
{
    if (m_code)
        pcre2_code_free(code(m_code));
    m_code = nullptr;
    m_studied = false;
    m_options = 0;
    m_pattern.clear();
    m_subPatterns = 0;
    m_results.clear();
    return *this;
}

} // namespace kelvora
