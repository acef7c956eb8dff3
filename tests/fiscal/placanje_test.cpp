/*
 * Checks checkPayment, which sorts a split of cash, cheque, card and Rac into one of eight
 * numbered combinations and then decides whether the payment is accepted. It needs no application
 * or dialog, since the limits are passed in as an argument. A table covers each combination at its
 * edges, and a second test covers how amounts are written in the messages.
 */
#include "fiscal/placanje.h"

#include "core/codepage.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvora::fiscal;
using dravlink::Decimal;

namespace {

Decimal d(const char *text)
{
    return Decimal::parse(text);
}

// The first number limits the change on cash, the second how far cheque and card may exceed the
// amount due.
const PaymentLimits StartUp{5000, 500};
const PaymentLimits NoChequeChange{5000, 0};

const std::string BadSplit = "Nekorektno zadata placanja !";
const std::string TooMuchChange = "Povracaj novca preveliki !\r\nPovracaj novca mora biti < od 5000 dinara.";

// The amount is taken as text, so the expected message keeps the scale it was written with.
std::string notEnough(const char *izn)
{
    return std::string("Nedovoljno novca !\r\nSuma placanja mora biti >= od ") + izn + " dinara.";
}

const std::string Negative = kelvora::cp852("Plaćanje ne može biti negativan iznos !");

// The row and the message are separate results: a split can fit a combination and still be
// refused, as cash with a change of exactly 5000 does in row 1.
struct Case
{
    const char *what;
    const char *izn, *got, *cek, *kre, *rac;
    PaymentLimits limits;
    int row;             // 0: no combination holds
    std::string message; // empty: accepted
};

} // namespace

TEST(Povracaj, CombinationsAndLimits)
{
    // The limits differ at their edge: cash change must stay below 5000, so 5100.00 for 100.00 is
    // refused, while a cheque may be exactly 500 over, so 600.00 for 100.00 passes. Cash short of
    // the amount fits no row, but a short cheque keeps row 2 and gets the message about too little
    // money. A negative amount has its own message, which wins over the others whether or not a
    // row was found.
    const Case cases[] = {
        {"nothing due, nothing paid", "0", "0", "0", "0", "0", StartUp, 1, ""},
        {"cash equal to the amount", "100.00", "100.00", "0", "0", "0", StartUp, 1, ""},
        {"cash with change 4999.99", "0.01", "5000.00", "0", "0", "0", StartUp, 1, ""},
        {"cash with change exactly 5000", "100.00", "5100.00", "0", "0", "0", StartUp, 1, TooMuchChange},
        {"cash short of the amount", "100.00", "99.99", "0", "0", "0", StartUp, 0, BadSplit},
        {"cheque 500 over", "100.00", "0", "600.00", "0", "0", StartUp, 2, ""},
        {"cheque 500.01 over", "100.00", "0", "600.01", "0", "0", StartUp, 0, BadSplit},
        {"cheque below the amount", "100.00", "0", "60.00", "0", "0", StartUp, 2, notEnough("100.00")},
        {"card 500 over", "100.00", "0", "0", "600.00", "0", StartUp, 4, ""},
        {"card 500.01 over", "100.00", "0", "0", "600.01", "0", StartUp, 0, BadSplit},
        {"Rac alone equal", "250.50", "0", "0", "0", "250.50", StartUp, 3, ""},
        {"Rac alone different", "250.50", "0", "0", "0", "250.00", StartUp, 0, BadSplit},
        {"Rac with cash", "250.50", "10.00", "0", "0", "250.50", StartUp, 0, BadSplit},
        {"Rac with cheque", "250.50", "0", "10.00", "0", "250.50", StartUp, 0, BadSplit},
        {"Rac with card", "250.50", "0", "0", "10.00", "250.50", StartUp, 0, BadSplit},
        {"cash and cheque below the amount", "100.00", "50.00", "80.00", "0", "0", StartUp, 5, ""},
        {"cash and cheque equal to the amount", "100.00", "10.00", "100.00", "0", "0", StartUp, 0, BadSplit},
        {"cash and card below the amount", "100.00", "30.00", "0", "90.00", "0", StartUp, 6, ""},
        {"cash and card equal to the amount", "100.00", "10.00", "0", "100.00", "0", StartUp, 0, BadSplit},
        {"cheque and card 500 over", "100.00", "0", "300.00", "300.00", "0", StartUp, 7, ""},
        {"cheque and card 500.01 over", "100.00", "0", "300.00", "300.01", "0", StartUp, 0, BadSplit},
        {"all three, cheque and card below", "100.00", "50.00", "30.00", "40.00", "0", StartUp, 8, ""},
        {"all three, cheque and card reach the amount", "100.00", "50.00", "60.00", "40.00", "0", StartUp, 0,
         BadSplit},
        {"exact sum of cash and card", "0.90", "0.70", "0", "0.20", "0", StartUp, 6, ""},
        {"exact sum of cash and cheque", "0.30", "0.10", "0.20", "0", "0", StartUp, 5, ""},
        {"exact sum of three", "0.60", "0.10", "0.20", "0.30", "0", StartUp, 8, ""},
        {"limit 0: cheque equal", "100.00", "0", "100.00", "0", "0", NoChequeChange, 2, ""},
        {"limit 0: cheque over", "100.00", "0", "100.01", "0", "0", NoChequeChange, 0, BadSplit},
        {"limit 0: card equal", "100.00", "0", "0", "100.00", "0", NoChequeChange, 4, ""},
        {"limit 0: card over", "100.00", "0", "0", "100.01", "0", NoChequeChange, 0, BadSplit},
        {"limit 0: cheque and card over", "100.00", "0", "50.00", "50.01", "0", NoChequeChange, 0, BadSplit},
        {"limit 0: cash change still allowed", "100.00", "150.00", "0", "0", "0", NoChequeChange, 1, ""},
        {"negative card made up by cash", "750.00", "1000.00", "0", "-250.00", "0", StartUp, 6, Negative},
        {"negative cash made up by card", "100.00", "-50.00", "0", "150.00", "0", StartUp, 0, Negative},
        {"negative cheque", "100.00", "0", "-100.00", "0", "0", StartUp, 2, Negative},
        {"negative further amount", "-10.00", "0", "0", "0", "-10.00", StartUp, 3, Negative},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fields are filled by position: Izn, Got, Cek, Kre, Rac, the same order as the
        // columns of the table.
        const PaymentSplit split{d(c.izn), d(c.got), d(c.cek), d(c.kre), d(c.rac)};
        const PaymentCheck check = checkPayment(split, c.limits);
        EXPECT_EQ(check.row, c.row);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.accepted(), c.message.empty());
        // Total and change are expected for refused splits too: a cheque of 60.00 for 100.00 gives
        // Upl 60.00 and Pov -40.00.
        EXPECT_EQ(check.Upl, split.Got + split.Cek + split.Rac + split.Kre);
        EXPECT_EQ(check.Pov, check.Upl - split.Izn);
    }
}

TEST(Povracaj, MessagesWriteAmountsWithTheirOwnScale)
{
    // The limit is a whole number and shows none; an amount due read as 100 shows none either.
    const PaymentCheck change = checkPayment({d("1"), d("7000"), 0, 0, 0}, {Decimal(2500), 500});
    EXPECT_EQ(change.message, "Povracaj novca preveliki !\r\nPovracaj novca mora biti < od 2500 dinara.");
    // The 20.5 is a cheque on purpose, because too little cash would give the message about a
    // wrong split. The change is 20.5 - 100 = -79.5.
    const PaymentCheck shortOfIt = checkPayment({d("100"), 0, d("20.5"), 0, 0}, StartUp);
    EXPECT_EQ(shortOfIt.message, notEnough("100"));
    EXPECT_EQ(shortOfIt.Pov, d("-79.5"));
}
