// The simulated fiscal device without a database: its exchanges, its messages,
// its clock and how the program finds it by name.

#include "fiscal/fptest.h"

#include "fiscal/fp_drivers_registry.h"
#include "fiscal/kasainit.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"
#include "app/appsys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Date;
using dravlink::Decimal;
using dravlink::Value;

namespace {

// Gives each test a simulated device that has been through Init and Create, with its indicator
// switches written to a string, its pauses counted by a fake clock and its boxes caught by a
// scripted prompt.
class FpTestDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        APPSYS();
        fp.Init({});
        // Create makes indicator blocks of its own, so the recorders below go in after it.
        fp.Create();
        // Every switch of an indicator, in order: "T1" send on, "R0" receive off.
        fp.SetTx = [this](const std::vector<Value> &args) {
            leds += args.at(0).toBool() ? "T1 " : "T0 ";
            return Value();
        };
        fp.SetRx = [this](const std::vector<Value> &args) {
            leds += args.at(0).toBool() ? "R1 " : "R0 ";
            return Value();
        };
    }

    // Counts whole send-then-receive sequences, searching on from the end of each match so that
    // none is counted twice. An unfinished or disordered sequence does not count: "T1 T0 R1 R0 T1
    // T0 " gives 1.
    int exchanges() const
    {
        const std::string exchange = "T1 T0 R1 R0 ";
        int count = 0;
        for (size_t at = leds.find(exchange); at != std::string::npos; at = leds.find(exchange, at + exchange.size()))
            ++count;
        return count;
    }

    TFpTest fp;
    std::string leds;
    platform::FakeClock clock;
    // Declared after the clock it refers to, as the prompt's guard is after the prompt. Members
    // are destroyed in reverse order, so each guard goes while its object still exists.
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt use{boxes};
};

} // namespace

TEST_F(FpTestDevice, AnExchangeIsSendThenReceiveWithTwoPauses)
{
    EXPECT_EQ(fp.Papir(3), Value(true));
    EXPECT_EQ(leds, "T1 T0 R1 R0 ");
    // The pauses move the fake clock, so their sum can be compared exactly and does not depend on
    // the machine's speed.
    EXPECT_EQ(clock.advancedMs(), 2 * TFpTest::PauseMs);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FpTestDevice, OperationsAnswerWithoutADevice)
{
    EXPECT_TRUE(fp.Open());
    EXPECT_TRUE(fp.lConnected);
    EXPECT_EQ(fp.Poruka("Dobar dan", ""), Value(true));
    EXPECT_TRUE(fp.ArtikalTest());
    EXPECT_EQ(fp.RacunPlati(Decimal(120)), Value(true));
    const std::optional<FpReceiptState> receipt = fp.RacunInfo();
    ASSERT_TRUE(receipt.has_value());
    // A receipt that is not open lets a session reach its work without a question about payment.
    EXPECT_FALSE(receipt->lOpen);
    EXPECT_EQ(receipt->nAmount, 0);
    EXPECT_TRUE(fp.ArtikleCitaj(nullptr).isNil());
    // It has no ArtikalBrisi: asked anyway, it deletes nothing.
    EXPECT_FALSE(fp.ArtikalBrisi(4));
    EXPECT_TRUE(fp.Close());
    EXPECT_FALSE(fp.lConnected);
    EXPECT_TRUE(boxes.empty());

    fp.Destroy();
    EXPECT_FALSE(fp.SetRx);
    EXPECT_FALSE(fp.SetTx);
}

TEST_F(FpTestDevice, ClockIsTheArgumentsOrTheComputers)
{
    const std::optional<FpClock> given = fp.Vreme(Date::fromYmd(2024, 3, 15), "23:59:58");
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->date, Date::fromYmd(2024, 3, 15));
    EXPECT_EQ(given->time, "23:59:58");

    const ComputerTime now = computerTime();
    const std::optional<FpClock> missing = fp.Vreme(Date(), "");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->date, now.date);
    EXPECT_EQ(missing->time, now.time);
    // One exchange for each Vreme call, including the one that was given no date or time.
    EXPECT_EQ(exchanges(), 2);
}

TEST_F(FpTestDevice, MessagesSayWhatADeviceWouldHaveDone)
{
    struct Case
    {
        // The device is a parameter, so the table's lambdas need not capture the fixture.
        std::function<Value(TFpTest &)> operation;
        const char *title;
        const char *text;
    };
    // Only an amount above zero counts as a pay-in ("uplata"); zero falls on the pay-out side
    // ("isplata"). Amounts are written with the decimals they came with, so 1500.00 keeps two and
    // 0 has none.
    const Case cases[] = {
        {[](TFpTest &f) { return f.Depozit(Decimal::parse("1500.00")); }, "Info", "Sluzbena uplata od 1500.00 dinara."},
        {[](TFpTest &f) { return f.Depozit(Decimal(0)); }, "Info", "Sluzbena isplata od 0 dinara."},
        {[](TFpTest &f) { return f.Depozit(Decimal::parse("-250.50")); }, "Info", "Sluzbena isplata od -250.50 dinara."},
        {[](TFpTest &f) { return f.Letnje(); }, "", "Setovano letnje vreme."},
        {[](TFpTest &f) { return f.Zimsko(); }, "", "Setovano zimsko vreme."},
        {[](TFpTest &f) { return f.Fioka(); }, "", "Fioka otvorena."},
        {[](TFpTest &f) { return f.Status(); }, "", "Prikaz statusnih registara."},
        {[](TFpTest &f) { return f.Izvestaj(nullptr, "P"); }, "", "Presek stanja."},
        {[](TFpTest &f) { return f.Izvestaj(nullptr, "A"); }, "", "Izvestaj artikala."},
        {[](TFpTest &f) {
             return f.Izvestaj(nullptr, "R", Date::fromYmd(2024, 1, 1), Date::fromYmd(2024, 1, 31));
         },
         "", "Periodicni izvestaj od 01.01.2024 do 31.01.2024"},
    };
    for (const Case &c : cases) {
        // Boxes and indicator switches pile up from one operation to the next, so both are emptied
        // to let the counts of one hold for each case.
        boxes.clear();
        leds.clear();
        EXPECT_EQ(c.operation(fp), Value(true)) << c.text;
        ASSERT_EQ(boxes.calls().size(), 1u) << c.text;
        EXPECT_EQ(boxes.last().title, c.title);
        EXPECT_EQ(boxes.last().text, c.text);
        EXPECT_EQ(exchanges(), 1) << c.text;
    }
}

TEST_F(FpTestDevice, DailyReportAsksBeforeDeletingArticles)
{
    // The answer has to be scripted before the call, since the question is asked inside Izvestaj.
    // Buttons count from 1 in the order they are listed.
    boxes.answer(1); // "Ne"
    EXPECT_EQ(fp.Izvestaj(nullptr, "D"), Value(true));
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[0].text, "Dnevni izvestaj.");
    const gui::ScriptedPrompt::Call &question = boxes.calls()[1];
    EXPECT_EQ(question.kind, gui::ScriptedPrompt::Kind::Question);
    EXPECT_EQ(question.title, "Paznja");
    EXPECT_EQ(question.text, "Obrisati artikle iz FP-a ?");
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Ne", "Da"}));
    EXPECT_EQ(question.sysIcon, 12);
    EXPECT_EQ(exchanges(), 1); // no deletion

    // Any other letter runs no report.
    boxes.clear();
    // The answer is still true, so the result alone does not tell that nothing was printed.
    EXPECT_EQ(fp.Izvestaj(nullptr, "X"), Value(true));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FpTestDevice, TekstShowsItsLinesOnlyWhenThereAreAny)
{
    EXPECT_TRUE(fp.Tekst({}).isNil());
    EXPECT_TRUE(boxes.empty());

    fp.Tekst({"Hvala na poseti", "Dodjite ponovo"});
    ASSERT_EQ(boxes.calls().size(), 1u);
    // Each line ends with CR LF, the last one too.
    EXPECT_EQ(boxes.last().text, "Hvala na poseti\r\nDodjite ponovo\r\n");
    // The text goes to a box without any exchange, so the indicators stay untouched.
    EXPECT_EQ(leds, "");
}

TEST(FpTestSession, SettingNamesTheSimulatedDeviceAndTheWorkRunsAtOnce)
{
    APPSYS();
    registerFiscalDrivers();
    // The second call checks that registering again leaves the drivers usable.
    registerFiscalDrivers();
    EXPECT_EQ(fpDriverRegistry().make("tfptest")->className(), "TFpTest");

    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt use(boxes);
    // The blanks are trimmed and a "T" is put in front, which gives TFpTest.
    SysPos()->set("Pos_Driver", "  FpTest ");
    SysPos()->set("Pos_Cp_Latin", true);

    int runs = 0;
    // The work runs before KASAINIT returns, so it may use locals by reference, and the count can
    // be checked right after the call.
    KASAINIT(nullptr, [&](QWidget *, TFpDriver &oFp) {
        ++runs;
        EXPECT_EQ(oFp.className(), "TFpTest");
        EXPECT_TRUE(oFp.lConnected);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.empty());
}
