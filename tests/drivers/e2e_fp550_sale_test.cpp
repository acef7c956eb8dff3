// A waiter's sale end to end on the simulated FP-550 printer.

#include "e2e_fp600_family_sale.h"

using Fp550Sale = kelvora::test::Fp600FamilySale;

TEST_F(Fp550Sale, AWaiterSaleReachesThePrinter)
{
    sellOne("fp550", "FpGaleb", {"48 1;5826,1", "52 S1", "53 P+150.00", "56 "});
}
