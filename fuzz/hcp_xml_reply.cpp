// The XML replies of the HCP XML service: the tag tree, and the attribute rows the
// driver reads. A tree that was read is written out again and reads back the same.

#include "drivers/hcp_xml/tfphcpbest.h"
#include "fuzz_input.h"
#include "platform/xml_tags.h"

using kelvora::platform::XmlTag;

namespace {

// The using-declarations make the driver's two row readers public here, so the target can call
// them directly.
class Reader : public kelvora::drivers::TFpHcpBest
{
public:
    using TFpHcpBest::ReadTagAttr;
    using TFpHcpBest::ReadTagAttr2;
};

// Works on one character at a time, so an ampersand it has just written is not escaped again: a<b
// becomes a&lt;b. Tab, LF and CR go out as character references because an XML parser turns the
// literal characters into blanks inside an attribute value, and the tree read back would differ.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes the name, attributes and children, depth first. A tag without children still gets a
// separate closing tag.
void write(const XmlTag &tag, std::string &out)
{
    out += "<" + tag.name;
    for (const auto &[name, value] : tag.attributes)
        out += " " + name + "=\"" + escaped(value) + "\"";
    out += ">";
    for (const XmlTag &child : tag.children)
        write(child, out);
    out += "</" + tag.name + ">";
}

// Children are compared by position, so their order counts; the size test comes first and keeps
// b.children[i] in range.
bool equal(const XmlTag &a, const XmlTag &b)
{
    if (a.name != b.name || a.attributes != b.attributes || a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!equal(a.children[i], b.children[i]))
            return false;
    return true;
}

// Prefixed names need their namespace declarations, which the tree does not keep.
bool unprefixed(const XmlTag &tag)
{
    if (tag.name.find(':') != std::string::npos)
        return false;
    for (const auto &attribute : tag.attributes)
        if (attribute.first.find(':') != std::string::npos)
            return false;
    for (const XmlTag &child : tag.children)
        if (!unprefixed(child))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string text(in.rest());

    const std::optional<XmlTag> root = kelvora::platform::readXmlTags(text);
    if (root) {
        // The root is a nameless holder for the top-level elements, which is why the rewrite below
        // starts from its children and not from the root itself.
        FUZZ_CHECK(root->name.empty() && root->attributes.empty() && !root->children.empty());
        if (unprefixed(*root)) {
            std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
            for (const XmlTag &element : root->children)
                write(element, out);
            const std::optional<XmlTag> again = kelvora::platform::readXmlTags(out);
            FUZZ_CHECK(again && equal(*again, *root));
        }
    }

    // The rows the driver takes from its replies.
    struct Reading
    {
        // Chooses the reader: 1 calls ReadTagAttr, 2 calls ReadTagAttr2.
        int depth;
        const char *tag;
        std::vector<std::string> attributes;
    };
    static const Reading readings[] = {
        {2, "ROOT", {"NUMBER", "DESCRIPTION"}},
        {1, "STANJE_KASE", {"VREME"}},
        {2, "ARTICAL", {"PLU", "DESC", "VAT", "PRC"}},
        {1, "STANJE_RACUNA", {"MEDJUZBIR"}},
    };
    // One reader serves all inputs of the run, so it is built only once.
    static Reader reader;
    for (const Reading &r : readings) {
        const auto rows = r.depth == 1 ? reader.ReadTagAttr(text, r.tag, r.attributes)
                                       : reader.ReadTagAttr2(text, r.tag, r.attributes);
        // Text that gives no tag tree must give no rows either. Otherwise each row holds one entry
        // per requested attribute, so an ARTICAL row has four.
        if (!root)
            FUZZ_CHECK(rows.empty());
        for (const auto &row : rows)
            FUZZ_CHECK(row.size() == r.attributes.size());
    }
    return 0;
}
