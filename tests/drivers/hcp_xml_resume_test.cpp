// How many entries of a document stand on the service's open receipt,
// read from its amount.

#include "drivers/hcp_xml/hcp_xml_resume.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using kelvora::drivers::hcpXmlEntriesDone;
using dravlink::Decimal;

// The entries are printed in order, so the open receipt's amount must equal the sum of the first n
// amounts. The answer is that n, and there is none when no n fits or when more than one does.
TEST(HcpXmlResume, TheAmountNamesTheEntriesDoneOnlyWhenOneCountMakesIt)
{
    struct Case
    {
        std::string name;
        std::vector<const char *> amounts;
        const char *subtotal;
        std::optional<size_t> printed;
    };
    // With 120.50, 0.00, 120.50 and a subtotal of 120.50, the counts 1 and 2 both fit, so nothing
    // is returned. With 120.50, 50.00, 0.00 the zero comes after the sum has reached 170.50, and 1
    // is the single count left.
    const Case cases[] = {
        {"none printed", {"300.00", "750.00", "750.00"}, "0", 0},
        {"the first", {"300.00", "750.00", "750.00"}, "300.00", 1},
        {"two of three", {"300.00", "750.00", "750.00"}, "1050.00", 2},
        {"all", {"300.00", "750.00", "750.00"}, "1800.00", 3},
        {"equal lines", {"750.00", "750.00"}, "750.00", 1},
        {"no count makes it", {"300.00", "750.00"}, "500.00", std::nullopt},
        {"more than all", {"300.00", "750.00"}, "1350.00", std::nullopt},
        {"a line of amount 0 after the printed ones", {"120.50", "0.00", "120.50"}, "120.50", std::nullopt},
        {"a line of amount 0 first", {"0.00", "120.50"}, "0", std::nullopt},
        {"a line of amount 0 past the printed ones", {"120.50", "50.00", "0.00"}, "120.50", 1},
        {"no lines", {}, "0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Decimal> amounts;
        for (const char *a : c.amounts)
            amounts.push_back(Decimal::parse(a));
        EXPECT_EQ(hcpXmlEntriesDone(amounts, Decimal::parse(c.subtotal)), c.printed);
    }
}
