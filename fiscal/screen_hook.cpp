/*
 * Passes requests for windows on to the one installed hook, held in g_hook, and does without a
 * window when there is none. In that case showSaleProgress hands out a NoProgress, so a driver can
 * move its bars without asking whether a window exists.
 */
#include "fiscal/screen_hook.h"

namespace kelvora::fiscal {

namespace {

ScreenHook *g_hook = nullptr;

class NoProgress : public SaleProgress
{
public:
    void setRange(Bar, int) override {}
    void step(Bar, int) override {}
};

} // namespace

SaleProgress::~SaleProgress() = default;

ScreenHook::~ScreenHook() = default;

ScreenHook *setScreenHook(ScreenHook *hook)
{
    ScreenHook *previous = g_hook;
    g_hook = hook;
    return previous;
}

ScreenHook *screenHook()
{
    return g_hook;
}

std::unique_ptr<SaleProgress> showSaleProgress(QWidget *owner)
{
    std::unique_ptr<SaleProgress> progress;
    if (g_hook)
        progress = g_hook->showSaleProgress(owner);
    // Also covers a hook that returns no object itself.
    if (!progress)
        progress = std::make_unique<NoProgress>();
    return progress;
}

void correctPayment(QWidget *owner, TType &oPay)
{
    if (g_hook)
        g_hook->correctPayment(owner, oPay);
}

void showTicket(QWidget *owner, const std::string &text)
{
    if (g_hook)
        g_hook->showTicket(owner, text);
}

} // namespace kelvora::fiscal
