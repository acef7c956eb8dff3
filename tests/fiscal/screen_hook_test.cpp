// The hook through which the driver side shows its windows: without one a
// receipt runs headless, with one every window goes to it.

#include "fiscal/screen_hook.h"

#include "fiscal/nfprint.h"
#include "fiscal/placanje.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Decimal;

namespace {

// Writes each call it gets as a line into seen, so a test can compare the whole sequence at once.
// Progress keeps a reference to that vector, which must therefore outlive the Progress objects
// handed out.
class RecordingScreens : public ScreenHook
{
public:
    class Progress : public SaleProgress
    {
    public:
        explicit Progress(std::vector<std::string> &seen) : m_seen(seen) {}
        // The destructor leaves a line too, so the list shows when the caller let go of the
        // window.
        ~Progress() override { m_seen.push_back("closed"); }
        void setRange(Bar bar, int count) override
        {
            m_seen.push_back("range " + std::to_string(bar) + " " + std::to_string(count));
        }
        void step(Bar bar, int position) override
        {
            m_seen.push_back("step " + std::to_string(bar) + " " + std::to_string(position));
        }

    private:
        std::vector<std::string> &m_seen;
    };

    std::unique_ptr<SaleProgress> showSaleProgress(QWidget *) override
    {
        seen.push_back("shown");
        return std::make_unique<Progress>(seen);
    }
    // Kre becomes the whole Izn, 300 in the test below, which tells it from the 0 left when no
    // hook is installed.
    void correctPayment(QWidget *, TType &oPay) override { oPay.set("Kre", oPay.get("Izn")); }
    void showTicket(QWidget *, const std::string &text) override { seen.push_back("ticket " + text); }

    std::vector<std::string> seen;
};

} // namespace

TEST(ScreenHook, WithoutAHookNothingIsShownAndThePaymentStays)
{
    ASSERT_EQ(screenHook(), nullptr);
    std::unique_ptr<SaleProgress> progress = showSaleProgress(nullptr);
    // Callers get an object even without a hook, so they can call it without a null check.
    ASSERT_NE(progress, nullptr);
    progress->setRange(SaleProgress::Lines, 3);
    progress->step(SaleProgress::Lines, 1);

    TTypePtr pay = newPlacanje(Decimal(300), Decimal(100));
    correctPayment(nullptr, *pay);
    EXPECT_EQ(pay->get("Got").toNumber(), Decimal(100));
    EXPECT_EQ(pay->get("Kre").toNumber(), Decimal(0));

    NFPRINT(nullptr, "Sto 4\r\n", "NFTEST", "LPT", 1, 9600);
}

TEST(ScreenHook, EveryWindowGoesToTheInstalledHookUntilItIsRemoved)
{
    RecordingScreens screens;
    EXPECT_EQ(setScreenHook(&screens), nullptr);
    {
        // The inner scope destroys the progress at its end, which puts "closed" before the ticket
        // line.
        std::unique_ptr<SaleProgress> progress = showSaleProgress(nullptr);
        progress->setRange(SaleProgress::Articles, 2);
        progress->step(SaleProgress::Articles, 1);
    }
    TTypePtr pay = newPlacanje(Decimal(300), Decimal(100));
    correctPayment(nullptr, *pay);
    NFPRINT(nullptr, "Sto 4\r\n", " nftest ", "LPT", 1, 9600);
    // Removing the hook returns the one that was installed. It must happen before screens goes out
    // of scope, since the hook is held as a plain pointer.
    EXPECT_EQ(setScreenHook(nullptr), &screens);

    EXPECT_EQ(screens.seen,
              (std::vector<std::string>{"shown", "range 0 2", "step 0 1", "closed", "ticket Sto 4\r\n"}));
    EXPECT_EQ(pay->get("Kre").toNumber(), Decimal(300));
}
