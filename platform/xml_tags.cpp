/*
 * Parses XML text into nested XmlTag values. readXmlTags strips what may stand before the first
 * element, wraps the rest and walks the reader's tokens with a stack of open tags: a start element
 * is pushed, an end element is popped and moved into its parent, and the last one popped becomes
 * the result.
 */
#include "platform/xml_tags.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace kelvora::platform {

std::optional<std::string> XmlTag::attribute(std::string_view attributeName) const
{
    for (const auto &[name, value] : attributes)
        if (name == attributeName)
            return value;
    return std::nullopt;
}

std::optional<XmlTag> readXmlTags(std::string_view text)
{
    // The declaration may stand only at the very start of a document: it is
    // taken off before the text goes under the synthetic root.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.starts_with("<?xml")) {
        const size_t end = text.find("?>");
        if (end == std::string_view::npos)
            return std::nullopt;
        text.remove_prefix(end + 2);
    }
    // The encoding named in the declaration went with it, so the bytes are read as UTF-8.
    QByteArray wrapped("<_>");
    wrapped.append(text.data(), static_cast<qsizetype>(text.size()));
    wrapped.append("</_>");

    QXmlStreamReader reader(wrapped);
    std::vector<XmlTag> open;
    std::optional<XmlTag> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            XmlTag tag;
            // An empty stack means this is the wrapper itself, which stays without a name. For
            // "<a/><b/>" the result is a nameless tag with the children a and b.
            if (!open.empty()) {
                tag.name = reader.qualifiedName().toString().toStdString();
                for (const QXmlStreamAttribute &a : reader.attributes())
                    tag.attributes.emplace_back(a.qualifiedName().toString().toStdString(),
                                                a.value().toString().toStdString());
            }
            open.push_back(std::move(tag));
            break;
        }
        case QXmlStreamReader::EndElement: {
            // The reader reports an end element only for one it has started, so the stack holds at
            // least one tag here.
            XmlTag done = std::move(open.back());
            open.pop_back();
            if (open.empty())
                root = std::move(done);
            else
                open.back().children.push_back(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    // The loop also ends on a parse error, so a half-built tree must be dropped here.
    if (reader.hasError() || !root || root->children.empty())
        return std::nullopt;
    return root;
}

} // namespace kelvora::platform
