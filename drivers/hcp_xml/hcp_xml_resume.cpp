/*
 * Compares the amount done with the running sums from zero entries up, going on past a match to
 * notice a second.
 */
#include "drivers/hcp_xml/hcp_xml_resume.h"

namespace kelvora::drivers {

std::optional<size_t> hcpXmlEntriesDone(const std::vector<dravlink::Decimal> &amounts, const dravlink::Decimal &done)
{
    std::optional<size_t> found;
    int matches = 0;
    dravlink::Decimal sum(0);
    for (size_t count = 0;; ++count) {
        if (sum == done) {
            found = count;
            ++matches;
        }
        if (count == amounts.size())
            break;
        sum = sum + amounts[count];
    }
    // Amounts 5, 0, 3 with done 5 match at counts 1 and 2: no value.
    return matches == 1 ? found : std::nullopt;
}

} // namespace kelvora::drivers
