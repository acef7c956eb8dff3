/*
 * Checks POVRACAJ, which tests a payment record against the limits held in SysApp, shows a refusal
 * in a message box and writes the total Upl and the change Pov back into the record. Both are
 * written whether the payment is accepted or refused. The boxes are caught by a scripted prompt,
 * so their number and text can be compared.
 */
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "app/appsys.h"

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Decimal;

namespace {

Decimal d(const char *text)
{
    return Decimal::parse(text);
}

class GuiPovracaj : public ::testing::Test
{
protected:
    void SetUp() override { APPSYS(); }

    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt use{boxes};
};

} // namespace

TEST_F(GuiPovracaj, AcceptedPaymentShowsNothingAndFillsTotalAndChange)
{
    // 0.70 + 0.20 must equal 0.90 exactly; in binary floating point the sum falls just short.
    TTypePtr pay = newPlacanje(d("0.90"), d("0.70"), 0, d("0.20"));
    EXPECT_TRUE(POVRACAJ(pay));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(pay->get("Upl").toNumber(), d("0.90"));
    EXPECT_EQ(pay->get("Pov").toNumber(), 0);
}

TEST_F(GuiPovracaj, RefusalIsShownOnceAndStillLeavesTotalAndChange)
{
    // The change is 5100.00 - 4.50 = 5095.50, above the cash limit of 5000.
    TTypePtr pay = newPlacanje(d("4.50"), d("5100.00"));
    EXPECT_FALSE(POVRACAJ(pay));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().kind, gui::ScriptedPrompt::Kind::Message);
    EXPECT_EQ(boxes.last().title, "Upozorenje");
    EXPECT_EQ(boxes.last().text, "Povracaj novca preveliki !\r\nPovracaj novca mora biti < od 5000 dinara.");
    EXPECT_EQ(pay->get("Upl").toNumber(), d("5100.00"));
    EXPECT_EQ(pay->get("Pov").toNumber(), d("5095.50"));
    // The amounts the check reads stay as they were.
    EXPECT_EQ(pay->get("Izn").toNumber(), d("4.50"));
    EXPECT_EQ(pay->get("Got").toNumber(), d("5100.00"));
}

TEST_F(GuiPovracaj, LimitsAreReadFromSysAppAtEveryCall)
{
    // The cheque is 0.01 over: accepted under the starting limit, refused for the same record once
    // the limit is 0.
    TTypePtr pay = newPlacanje(d("100.00"), 0, d("100.01"));
    EXPECT_TRUE(POVRACAJ(pay));

    // A driver of the FP-600 family sets the cheque limit to 0 when it is made.
    SysApp()->set("MaxKusurCek", 0);
    EXPECT_FALSE(POVRACAJ(pay));
    EXPECT_EQ(boxes.last().text, "Nekorektno zadata placanja !");
    EXPECT_TRUE(POVRACAJ(newPlacanje(d("100.00"), 0, 0, d("100.00"))));

    SysApp()->set("MaxKusur", 50);
    // The change equals the limit, 150 - 100 = 50, and is refused because it has to be below it.
    EXPECT_FALSE(POVRACAJ(newPlacanje(d("100.00"), d("150.00"))));
    EXPECT_EQ(boxes.last().text, "Povracaj novca preveliki !\r\nPovracaj novca mora biti < od 50 dinara.");
}
