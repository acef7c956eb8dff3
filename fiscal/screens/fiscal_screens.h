#pragma once

// The fiscal screens behind the driver side's hook (fiscal/screen_hook.h): the
// progress window "Prodaja" (TFpProdaja), the payment correction (TNaplata) and
// the ticket printer on the screen (NfTestWindow). The program installs them
// for its whole run.

#include "fiscal/screen_hook.h"

namespace kelvora::fiscal {

class FiscalScreens : public ScreenHook
{
public:
    std::unique_ptr<SaleProgress> showSaleProgress(QWidget *owner) override;
    void correctPayment(QWidget *owner, TType &oPay) override;
    void showTicket(QWidget *owner, const std::string &text) override;
};

// Installs the fiscal screens for the life of the object and puts the previous
// hook back.
class ScopedFiscalScreens
{
public:
    ScopedFiscalScreens() : m_previous(setScreenHook(&m_screens)) {}
    ~ScopedFiscalScreens() { setScreenHook(m_previous); }
    ScopedFiscalScreens(const ScopedFiscalScreens &) = delete;
    ScopedFiscalScreens &operator=(const ScopedFiscalScreens &) = delete;

private:
    FiscalScreens m_screens;
    ScreenHook *m_previous;
};

} // namespace kelvora::fiscal
