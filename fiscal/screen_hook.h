#pragma once

// The windows that fiscal drivers and ticket printers show, reached through a
// hook so that the driver side knows nothing of widgets: the program installs
// the fiscal screens (fiscal/screens/fiscal_screens.h) at start, tests install
// them or a hook of their own, and without one a receipt runs headless.

#include "core/ttype.h"

#include <memory>
#include <string>

class QWidget;

namespace kelvora::fiscal {

// The progress of a receipt being issued: articles programmed into the device,
// prices brought in step, sale lines sent. Shown while the object lives.
class SaleProgress
{
public:
    enum Bar { Articles, Prices, Lines };

    virtual ~SaleProgress();
    // The bar runs from 0 to count.
    virtual void setRange(Bar bar, int count) = 0;
    // Moves the bar and shows it at once: the driver's loop holds the thread.
    virtual void step(Bar bar, int position) = 0;
};

class ScreenHook
{
public:
    virtual ~ScreenHook();
    // The progress window of a receipt, over owner, shown.
    virtual std::unique_ptr<SaleProgress> showSaleProgress(QWidget *owner) = 0;
    // The payment correction, once POVRACAJ has refused oPay against the
    // device's amount and oPay:Rac is 0: asks until a payment is accepted and
    // puts it into oPay.
    virtual void correctPayment(QWidget *owner, TType &oPay) = 0;
    // The ticket printer on the screen: the document text (CP852, lines
    // separated by CR LF), modal until the user closes it.
    virtual void showTicket(QWidget *owner, const std::string &text) = 0;
};

// Installs the hook for the whole program; nullptr removes it. The caller keeps
// ownership and removes it before it goes away. Returns the one it replaces.
ScreenHook *setScreenHook(ScreenHook *hook);
ScreenHook *screenHook();

// The hook's progress window; without a hook one that shows nothing. Never null.
std::unique_ptr<SaleProgress> showSaleProgress(QWidget *owner);
// The hook's payment correction; without a hook oPay stays as it is.
void correctPayment(QWidget *owner, TType &oPay);
// The hook's on-screen ticket; without a hook nothing is shown.
void showTicket(QWidget *owner, const std::string &text);

} // namespace kelvora::fiscal
