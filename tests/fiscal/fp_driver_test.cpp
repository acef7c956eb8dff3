/*
 * Checks the base fiscal driver through a subclass that adds little more than a name, and the
 * registry that makes drivers from a class name. The driver tests go from Init to Create to use:
 * Create fills in arguments over what Init stored and makes the two indicator blocks, which
 * Destroy drops. The scoped-class test works on the process-wide registry and not on a local one,
 * so it has to take out what it put in.
 */
#include "fiscal/fp_driver.h"

#include <gtest/gtest.h>

using namespace kelvora::fiscal;
using dravlink::Value;

namespace {

// A driver that offers nothing of its own.
class BareDriver : public TFpDriver
{
public:
    std::string className() const override { return "TFpBare"; }

    // The indicators as a driver reaches them around a send and a receive.
    void exchange()
    {
        LedSend(true);
        LedSend(false);
        LedReceive(true);
        LedReceive(false);
    }
    using TFpDriver::args;
};

} // namespace

TEST(FpDriver, OperationsADriverLacksAnswerNotSupported)
{
    BareDriver fp;
    fp.Init({});
    fp.Create();

    EXPECT_FALSE(fp.Open());
    EXPECT_FALSE(fp.Close());
    EXPECT_FALSE(fp.Vreme(dravlink::Date::fromYmd(2024, 3, 15), "12:00:00").has_value());
    EXPECT_FALSE(fp.RacunInfo().has_value());
    EXPECT_FALSE(fp.ArtikalTest());
    EXPECT_FALSE(fp.ArtikalBrisi(12));

    const Value results[] = {fp.Papir(3),
                             fp.Poruka("Dobar dan", ""),
                             fp.Depozit(1000),
                             fp.Izvestaj(nullptr, "P"),
                             fp.Letnje(),
                             fp.Zimsko(),
                             fp.Fioka(),
                             fp.Status(),
                             fp.ArtikleCitaj(nullptr),
                             fp.ArtikleBrisi(),
                             fp.Racun(nullptr, "001255000001", nullptr),
                             fp.RacunPlati(100),
                             fp.Tekst({"red"})};
    // Operations that answer a Value must give nil here, while the bool ones above give false and
    // the optional ones stay empty.
    for (const Value &result : results)
        EXPECT_TRUE(result.isNil());
    EXPECT_FALSE(fp.lConnected);
}

TEST(FpDriver, CreateKeepsWhatInitStoredUnlessGivenAndDestroyDropsTheIndicators)
{
    BareDriver fp;
    EXPECT_FALSE(fp.SetTx);
    fp.Init({"C:\\FPRINT", Value(), 3, Value(), true});
    // A nil position leaves what Init stored: the port stays 3, while the speed, which Init left
    // nil, becomes 19200.
    fp.Create({Value(), "10.0.0.5", Value(), 19200, Value()});

    EXPECT_EQ(fp.args().cFile.toText(), "C:\\FPRINT");
    EXPECT_EQ(fp.args().cIp.toText(), "10.0.0.5");
    EXPECT_EQ(fp.args().nPort.toInt(), 3);
    EXPECT_EQ(fp.args().nSpeed.toInt(), 19200);
    EXPECT_TRUE(fp.args().lCyrillic.toBool());

    // Made: the indicators do nothing until someone sets them.
    ASSERT_TRUE(fp.SetTx);
    ASSERT_TRUE(fp.SetRx);
    fp.exchange();
    std::vector<std::string> seen;
    // Both recorders hold the local list by reference, so they are of use only while this test
    // runs.
    fp.SetTx = [&](const std::vector<Value> &a) { seen.push_back(a.at(0).toBool() ? "tx+" : "tx-"); return Value(); };
    fp.SetRx = [&](const std::vector<Value> &a) { seen.push_back(a.at(0).toBool() ? "rx+" : "rx-"); return Value(); };
    fp.exchange();
    EXPECT_EQ(seen, (std::vector<std::string>{"tx+", "tx-", "rx+", "rx-"}));

    fp.Destroy();
    EXPECT_FALSE(fp.SetTx);
    EXPECT_FALSE(fp.SetRx);
    fp.exchange(); // nothing to evaluate, nothing breaks
}

TEST(FpDriverRegistry, NamesAreMatchedWithoutRegardToCase)
{
    FpDriverRegistry registry;
    registry.add("TFpBare", [] { return std::make_unique<BareDriver>(); });

    for (const char *name : {"TFpBare", "TFPBARE", "tfpbare"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(registry.contains(name));
        auto fp = registry.make(name);
        ASSERT_TRUE(fp);
        EXPECT_EQ(fp->className(), "TFpBare");
    }
    // Only whole names count: no blanks, no prefixes.
    for (const char *name : {"TFpBar", " TFpBare", "FpBare", "T"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(registry.contains(name));
        EXPECT_EQ(registry.make(name), nullptr);
    }
    // The name is listed in the spelling it was added with, and failed lookups add no entry.
    EXPECT_EQ(registry.classNames(), (std::vector<std::string>{"TFpBare"}));
}

TEST(FpDriverRegistry, ScopedClassPutsBackWhatItReplaced)
{
    int madeByProgram = 0;
    fpDriverRegistry().add("TFpScoped", [&] {
        ++madeByProgram;
        return std::make_unique<BareDriver>();
    });
    {
        // The offered class takes the place of the earlier one although the case differs. Its
        // maker returns null, so make answers null without running the replaced maker, and the
        // count stays 0.
        ScopedFpDriverClass offer("TFPSCOPED", [] { return nullptr; });
        EXPECT_EQ(fpDriverRegistry().make("TFpScoped"), nullptr);
        EXPECT_EQ(madeByProgram, 0);
    }
    EXPECT_NE(fpDriverRegistry().make("TFpScoped"), nullptr);
    EXPECT_EQ(madeByProgram, 1);
    // The maker counts in a local variable held by reference, so its entry must leave the shared
    // registry before the test ends.
    fpDriverRegistry().remove("tfpscoped");
    EXPECT_FALSE(fpDriverRegistry().contains("TFpScoped"));

    {
        ScopedFpDriverClass offer("TFpOnlyHere", [] { return std::make_unique<BareDriver>(); });
        EXPECT_TRUE(fpDriverRegistry().contains("TFpOnlyHere"));
    }
    // There was nothing to put back here, so the end of the scope removes the name altogether.
    EXPECT_FALSE(fpDriverRegistry().contains("TFpOnlyHere"));
}
