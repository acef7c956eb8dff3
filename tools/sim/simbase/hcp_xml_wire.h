#pragma once

// The HCP printer service's request documents as the simulated service reads
// them: an XML declaration, then elements with attributes in quotes, whose
// values may hold XML's predefined entity references and character references.
// Only what the documents use is read: no comments, no processing instructions
// after the declaration, no CDATA, no text but blanks between the elements.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvora::sim::hcpxml {

struct Element
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // as read, references resolved
    std::vector<Element> children;

    // The attribute's value; no value when the element has none of that name.
    std::optional<std::string> attribute(std::string_view attributeName) const;
};

// Whether the bytes are well-formed UTF-8.
bool validUtf8(std::string_view bytes);

// An element without a name over the document's top-level elements; no value
// when the document is not well-formed.
std::optional<Element> readDocument(std::string_view text);

} // namespace kelvora::sim::hcpxml
