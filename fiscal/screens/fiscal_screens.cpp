/*
 * Opens the real windows for requests that come through the screen hook. The progress window lives
 * inside the ProdajaProgress object, so it goes when the driver lets that object go; the payment
 * correction and the ticket window run modally within their calls.
 */
#include "fiscal/screens/fiscal_screens.h"

#include "fiscal/screens/fpprodaja.h"
#include "fiscal/screens/naplata.h"
#include "fiscal/screens/nf_test_window.h"
#include "gui/progbar.h"

#include <QPointer>
#include <QWidget>

namespace kelvora::fiscal {

namespace {

// The window "Prodaja", from Show to Destroy.
class ProdajaProgress : public SaleProgress
{
public:
    explicit ProdajaProgress(QWidget *owner) : m_window(owner)
    {
        m_window.Create();
        m_window.centerOver();
        m_window.Show();
    }
    ~ProdajaProgress() override { m_window.Destroy(); }

    void setRange(Bar bar, int count) override
    {
        // The this-> is needed: the parameter bar hides the method of the same name.
        gui::TProgBar *shown = this->bar(bar);
        shown->SetMin(0);
        shown->SetMax(count);
    }
    void step(Bar bar, int position) override { TFpProdaja::step(this->bar(bar), position); }

private:
    gui::TProgBar *bar(Bar bar) const
    {
        switch (bar) {
        case Articles: return m_window.PBarArt;
        case Prices: return m_window.PBarCene;
        // Lines leaves the switch for the return below, which gives every path a value.
        case Lines: break;
        }
        return m_window.PBarProd;
    }

    TFpProdaja m_window;
};

} // namespace

std::unique_ptr<SaleProgress> FiscalScreens::showSaleProgress(QWidget *owner)
{
    return std::make_unique<ProdajaProgress>(owner);
}

void FiscalScreens::correctPayment(QWidget *owner, TType &oPay)
{
    runPaymentCorrection(owner, oPay);
}

void FiscalScreens::showTicket(QWidget *owner, const std::string &text)
{
    // The owner may be deleted while the modal window runs; the guard then turns null and the
    // focus is not handed back.
    const QPointer<QWidget> guardedOwner(owner);
    // Held by a guard, not on the stack: the owner deletes its windows should it go first.
    QPointer<NfTestWindow> window = new NfTestWindow(owner);
    window->setText(text);
    window->showModal();
    delete window;
    if (guardedOwner) {
        guardedOwner->activateWindow();
        guardedOwner->setFocus();
    }
}

} // namespace kelvora::fiscal
