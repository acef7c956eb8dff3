#pragma once

// Reading of XML replies from devices into a small tree of tags (QXmlStreamReader;
// no DTD is accepted and no entity beyond XML's own is expanded).
//
// A reply may hold several elements side by side after its declaration; the text
// is read under a synthetic root tag, so the reply's top-level elements are the
// root's children. Names and values are given as the reply's UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvora::platform {

struct XmlTag
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlTag> children;

    // The attribute's value; no value when the tag has no such attribute
    // (names compared exactly).
    std::optional<std::string> attribute(std::string_view attributeName) const;
};

// The synthetic root (empty name) over the reply's top-level elements; no value
// when the text is not well-formed, declares a document type, or holds no element.
std::optional<XmlTag> readXmlTags(std::string_view text);

} // namespace kelvora::platform
