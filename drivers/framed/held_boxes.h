#pragma once

// A driver's error boxes held back while the receipt decides a refused sale
// line: shown in their order once it cannot be sold, dropped once it is. Holds
// nest: what an inner hold lets through waits for the outer one.

#include "platform/prompt.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::drivers::framed {

class HeldBoxes
{
public:
    // Where this hold's boxes begin, for its release.
    size_t hold()
    {
        ++m_depth;
        return m_boxes.size();
    }
    // Shows the box, or keeps it while held.
    void show(const std::string &title, const std::string &text)
    {
        if (m_depth > 0)
            m_boxes.emplace_back(title, text);
        else
            platform::prompt().message(nullptr, title, text);
    }
    // The boxes kept so far shown now; the hold goes on.
    void showKept()
    {
        const std::vector<std::pair<std::string, std::string>> boxes = std::exchange(m_boxes, {});
        for (const auto &[title, text] : boxes)
            platform::prompt().message(nullptr, title, text);
    }
    // Ends the hold that began at from: its boxes are let through (show) or dropped.
    void release(bool show, size_t from = 0)
    {
        if (m_depth > 0)
            --m_depth;
        from = std::min(from, m_boxes.size());
        if (!show) {
            m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(from), m_boxes.end());
            return;
        }
        if (m_depth == 0)
            showKept();
    }

private:
    int m_depth = 0;
    std::vector<std::pair<std::string, std::string>> m_boxes;
};

} // namespace kelvora::drivers::framed
