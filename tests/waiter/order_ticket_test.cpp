// The order ticket's text, line by line.

#include "waiter/order_ticket.h"

#include "core/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;

namespace {

// Compares orderTicketText's output with tickets written out by hand, so a shifted space or a
// missing line end fails. One test fixes a whole two-line ticket, the other an overlong article
// name and an order without lines. Amounts go through this helper as text, which keeps them exact.
Decimal dec(const char *text)
{
    return Decimal::parse(text);
}

} // namespace

TEST(OrderTicket, TwoLinesGiveTheLayoutLineForLine)
{
    const std::vector<TicketLine> lines = {
        {Decimal(1), "Espresso", dec("3.000"), dec("150.00"), dec("450.00")},
        {Decimal(2), cp852("Karađorđeva šnicla"), dec("0.500"), dec("1100.00"), dec("550.00")},
    };
    const std::string text = orderTicketText("001258000123", lines, dec("1000.00"), " Marko ",
                                             cp852("Petrović "), dravlink::Date::fromYmd(2024, 5, 7),
                                             "09:05:07");
    // The fixed rows are 30 columns wide. The names arrive with stray blanks, are trimmed and
    // joined to 14 characters, and get 8 blanks on either side. That count relies on cp852 holding
    // ć in one byte.
    const std::string expected = std::string()
        + "  Porudzbina 001-258-000123   \r\n"
        + "------------------------------\r\n"
        + "     07.05.2024 09:05:07      \r\n"
        + "------------------------------\r\n"
        + " 1 Espresso\r\n"
        + "    3.000x   150.00     450.00\r\n"
        + " 2 " + cp852("Karađorđeva šnicla") + "\r\n"
        + "    0.500x 1,100.00     550.00\r\n"
        + "------------------------------\r\n"
        + "   SVEGA:             1,000.00\r\n"
        + "\r\n"
        + "        Marko " + cp852("Petrović") + "        \r\n"
        + "\r\n"
        + "  * dobili ste porudzbinu *   \r\n"
        + " * sacekajte fiskalni racun * \r\n";
    EXPECT_EQ(text, expected);
}

TEST(OrderTicket, LongNamesAndEmptyOrdersKeepTheirShape)
{
    // With "12 " in front, 28 letters make 31 columns, one too many.
    const std::string name(28, 'N');
    const std::string text = orderTicketText("001258000001", {{Decimal(12), name, dec("1.000"), dec("1.00"), dec("1.00")}},
                                             dec("1.00"), "", "", dravlink::Date::fromYmd(2024, 1, 1), "00:00:00");
    // The full name is printed, even past the 30 columns.
    EXPECT_NE(text.find("\r\n12 " + name + "\r\n"), std::string::npos) << text;

    const std::string empty = orderTicketText("001258000001", {}, dec("0.00"), "", "",
                                              dravlink::Date::fromYmd(2024, 1, 1), "00:00:00");
    int lineCount = 0;
    // Stepping by 2 passes just the pair found, so blank lines count too.
    for (std::size_t at = empty.find("\r\n"); at != std::string::npos; at = empty.find("\r\n", at + 2))
        ++lineCount;
    // Four heading rows and seven from the closing rule down, blank ones included; no article
    // rows.
    EXPECT_EQ(lineCount, 4 + 7);
}
