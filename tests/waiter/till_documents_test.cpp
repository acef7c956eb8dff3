// Till document keys as the waiter station forms and shows them.

#include "waiter/till_documents.h"
#include "waiter/order_lines.h"

#include <gtest/gtest.h>

using namespace kelvora;
using dravlink::Decimal;

TEST(TillDocumentKey, FormsAndShowsTwelveCharacters)
{
    EXPECT_EQ(documentKey("001", VdPorudzbina, 1), "001258000001");
    EXPECT_EQ(documentKey("001", VdPorudzbina, 999999), "001258999999");
    EXPECT_EQ(documentKey("7", VdRacun, 42), "7  255000042");
    EXPECT_EQ(documentNumberOfKey("001258000123"), "000123");
    EXPECT_EQ(formatDocumentKey("001258000123"), "001-258-000123");
}

TEST(OrderLineAmount, IsTheStoredQuantityTimesTheStoredPrice)
{
    EXPECT_EQ(lineAmount(Decimal(3), Decimal::parse("120.00")).toString(), "360.00");
    EXPECT_EQ(lineAmount(Decimal::parse("0.45"), Decimal::parse("1400.00")).toString(), "630.00");
    // 0.4445 is stored as 0.445: the amount follows the stored quantity.
    EXPECT_EQ(lineAmount(Decimal::parse("0.4445"), Decimal::parse("100.00")).toString(), "44.50");
    EXPECT_EQ(lineAmount(Decimal(0), Decimal::parse("120.00")), Decimal(0));
}
