// A waiter's sale end to end on the simulated DP-25 register.

#include "e2e_fp600_family_sale.h"

using Dp25Sale = kelvora::test::Fp600FamilySale;

TEST_F(Dp25Sale, AWaiterSaleReachesTheRegister)
{
    sellOne("dp25", "FpDp25", {"74 X", "48 1;1,1", "52 S+1", "53 P150.00", "56 "});
}
