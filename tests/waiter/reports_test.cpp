// Quantities on the article lines of the waiter's reports.

#include "waiter/reports.h"

#include <gtest/gtest.h>

using namespace kelvora;
using dravlink::Decimal;

// Checks that trailing zeros go and the rest is right-aligned to four characters: 1.500 gives "
// 1.5", while 0.125 needs five and stays uncut.
TEST(ReportQuantity, WeighedGoodsKeepTheirDecimals)
{
    const std::pair<const char *, const char *> cases[] = {
        {"3.000", "   3"}, {"12", "  12"},     {"0.250", "0.25"},  {"1.500", " 1.5"},
        {"0.125", "0.125"}, {"1234.5", "1234.5"}, {"-2.000", "  -2"}, {"0.000", "   0"},
    };
    for (const auto &[kol, shown] : cases)
        EXPECT_EQ(reportQuantity(Decimal::parse(kol)), shown) << kol;
}
