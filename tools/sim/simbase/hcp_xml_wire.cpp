/*
 * Turns XML text into a tree of elements with attributes and children, refusing whatever falls
 * outside a small subset: between tags only blanks and further elements may stand. readDocument
 * checks the encoding first, then a Reader walks the text once with a single cursor, element
 * calling itself for each child. A step that returns false may leave the cursor moved and its
 * output half filled, so each failure is passed up and ends the whole read.
 */
#include "simbase/hcp_xml_wire.h"

namespace kelvora::sim::hcpxml {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart(char c)
{
    // ASCII only, so a name with a byte from 80h up is refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Lead byte first, then six bits in each following byte: 20ACh becomes E2h 82h ACh. The code must
// already be a permitted character, as reference makes sure; the last branch has no upper bound of
// its own.
void appendUtf8(std::string &out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Reader
{
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<Element> document()
    {
        // The declaration counts only at the very start, without blanks before it, and its
        // contents are skipped unread.
        if (m_text.starts_with("<?xml")) {
            const size_t end = m_text.find("?>");
            if (end == std::string_view::npos)
                return std::nullopt;
            m_at = end + 2;
        }
        // A nameless holder for the top-level elements, of which there may be several; the caller
        // finds them in its children.
        Element root;
        for (;;) {
            skipBlanks();
            if (m_at == m_text.size())
                break;
            Element child;
            if (!element(child))
                return std::nullopt;
            root.children.push_back(std::move(child));
        }
        // Empty text, blanks or a lone declaration count as no document.
        if (root.children.empty())
            return std::nullopt;
        return root;
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size() && isBlank(m_text[m_at]))
            ++m_at;
    }

    bool take(std::string_view what)
    {
        // The cursor moves only on a match, so callers can try one token after another. It never
        // passes the end of the text, which substr needs in order not to throw.
        if (!m_text.substr(m_at).starts_with(what))
            return false;
        m_at += what.size();
        return true;
    }

    bool name(std::string &out)
    {
        if (m_at >= m_text.size() || !isNameStart(m_text[m_at]))
            return false;
        const size_t start = m_at;
        while (m_at < m_text.size() && isNameChar(m_text[m_at]))
            ++m_at;
        out = std::string(m_text.substr(start, m_at - start));
        return true;
    }

    // A reference after its "&", up to and with its ";".
    bool reference(std::string &out)
    {
        const size_t end = m_text.find(';', m_at);
        if (end == std::string_view::npos)
            return false;
        const std::string_view ref = m_text.substr(m_at, end - m_at);
        // Steps past the semicolon before the reference is judged; a bad one fails the whole read,
        // so nothing has to be restored.
        m_at = end + 1;
        static const std::pair<std::string_view, char> predefined[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
        for (const auto &[entity, c] : predefined) {
            if (ref == entity) {
                out += c;
                return true;
            }
        }
        if (ref.size() < 2 || ref[0] != '#')
            return false;
        // Only a small x marks hexadecimal: &#x41; and &#65; both give A, while &#X41; fails on
        // its first digit.
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        // Eight digits at most keep the code within 32 bits, FFFFFFFFh at the highest, so it
        // cannot wrap round into the permitted range.
        if (digits.empty() || digits.size() > 8)
            return false;
        unsigned long code = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        // The characters XML allows.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
                             || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            return false;
        appendUtf8(out, code);
        return true;
    }

    bool attributeValue(std::string &out)
    {
        if (m_at >= m_text.size() || (m_text[m_at] != '\'' && m_text[m_at] != '"'))
            return false;
        const char quote = m_text[m_at++];
        // Ends only at the same kind of quote that opened the value, so the other kind may stand
        // inside it. Blanks and line breaks are kept as they are.
        while (m_at < m_text.size() && m_text[m_at] != quote) {
            const char c = m_text[m_at++];
            if (c == '<')
                return false;
            if (c == '&') {
                if (!reference(out))
                    return false;
                // The reference has already appended its character; a quote written as &quot;
                // therefore does not end the value.
                continue;
            }
            out += c;
        }
        if (m_at >= m_text.size())
            return false;
        ++m_at;
        return true;
    }

    bool element(Element &out)
    {
        if (!take("<") || !name(out.name))
            return false;
        for (;;) {
            // Remembers the cursor to tell whether any blank was skipped: a="1"b="2" is refused,
            // while a tag's end needs no blank before it.
            const size_t before = m_at;
            skipBlanks();
            if (take("/>"))
                return true;
            if (take(">"))
                break;
            // Attributes stand apart from the name and from each other.
            if (m_at == before)
                return false;
            std::string attrName, value;
            if (!name(attrName))
                return false;
            skipBlanks();
            if (!take("="))
                return false;
            skipBlanks();
            // attribute returns an optional, so a repeated name is caught even when its first
            // value was empty.
            if (!attributeValue(value) || out.attribute(attrName))
                return false;
            out.attributes.emplace_back(std::move(attrName), std::move(value));
        }
        for (;;) {
            skipBlanks();
            // Tried before a child is read, because both begin with the same bracket.
            if (take("</")) {
                std::string closing;
                if (!name(closing) || closing != out.name)
                    return false;
                skipBlanks();
                return take(">");
            }
            // Text content and the end of input before the closing tag both stop here. A comment
            // gets past this test but fails in the child, since an exclamation mark cannot start a
            // name.
            if (m_at >= m_text.size() || m_text[m_at] != '<')
                return false;
            Element child;
            if (!element(child))
                return false;
            out.children.push_back(std::move(child));
        }
    }

    // A view, not a copy: the text must outlive the Reader.
    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

std::optional<std::string> Element::attribute(std::string_view attributeName) const
{
    // Compares names exactly, including case. An absent attribute gives nullopt, one with an empty
    // value an empty string.
    for (const auto &[attrName, value] : attributes)
        if (attrName == attributeName)
            return value;
    return std::nullopt;
}

bool validUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t more;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c < 0xE0)
            more = 1;
        else if (c >= 0xE0 && c < 0xF0)
            more = 2;
        else if (c >= 0xF0 && c < 0xF5)
            more = 3;
        else
            return false;
        // i + more is the index of the sequence's last byte, so a sequence cut off by the end is
        // refused before the loop reads it.
        if (i + more >= bytes.size() && more > 0)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

std::optional<Element> readDocument(std::string_view text)
{
    // Comes before parsing because the Reader copies bytes from 80h up into attribute values
    // without looking at them.
    if (!validUtf8(text))
        return std::nullopt;
    return Reader(text).document();
}

} // namespace kelvora::sim::hcpxml
