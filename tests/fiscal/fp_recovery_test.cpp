// What pays the rest of a receipt left open on the device: the recorded kinds,
// never cash that was not cash.

#include "fiscal/fp_recovery.h"

#include <gtest/gtest.h>

using namespace kelvora::fiscal;
using dravlink::Decimal;

// In the expected splits, what was paid comes off the card first, and what is due then goes to
// card, cheque and cash in that order. With cash 800, card 1000, 400 paid and 1400 due, the card
// has 600 left and cash takes the other 800.
TEST(FpRemainingSplit, PaysWhatIsDueWithTheRecordedKinds)
{
    auto d = [](const char *text) { return Decimal::parse(text); };
    struct Case
    {
        const char *what;
        const char *got, *cek, *kre; // recorded
        const char *paid, *due;      // on the device
        const char *wantGot, *wantCek, *wantKre;
    } cases[] = {
        {"whole receipt, nothing paid", "800", "0", "1000", "0", "1800", "800", "0", "1000"},
        {"card already taken", "800", "0", "1000", "1000", "800", "800", "0", "0"},
        {"part of the card taken", "800", "0", "1000", "400", "1400", "800", "0", "600"},
        {"lines missing: card first", "800", "0", "1000", "0", "300", "0", "0", "300"},
        {"lines missing past the card", "800", "0", "1000", "0", "1050", "50", "0", "1000"},
        {"cheque between card and cash", "100", "200", "300", "0", "600", "100", "200", "300"},
        {"more due than recorded stays card", "0", "0", "500", "0", "650", "0", "0", "650"},
        {"more due than recorded stays cash", "500", "0", "0", "0", "650", "650", "0", "0"},
        {"nothing due", "800", "0", "1000", "1800", "0", "0", "0", "0"},
        {"overpaid", "800", "0", "1000", "2000", "-200", "0", "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FpUnconfirmed receipt;
        receipt.got = d(c.got);
        receipt.cek = d(c.cek);
        receipt.kre = d(c.kre);
        // The recorded total must be the sum of the three kinds. The amount due is passed apart
        // from it, because with lines missing it is smaller: 300 against a recorded 1800.
        receipt.iznos = receipt.got + receipt.cek + receipt.kre;
        const FpSplit split = fpRemainingSplit(receipt, d(c.paid), d(c.due));
        // The three parts add up to a positive amount due, and are zero when it is zero or
        // negative.
        EXPECT_EQ(split.got, d(c.wantGot));
        EXPECT_EQ(split.cek, d(c.wantCek));
        EXPECT_EQ(split.kre, d(c.wantKre));
    }
}
