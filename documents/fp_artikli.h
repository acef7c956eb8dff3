#pragma once

// The fiscal device's article list (TFpArtikli): reads the device's article
// memory through the session's driver, deletes one article or all of them
// from the device together with their rows of fp_artikli, and programs the
// driver's test article. It lives inside a fiscal session: the opener sets Fp
// before Create, and the session closes and releases the driver afterwards.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "core/thash.h"
#include "dravlink/value.h"
#include "fiscal/fp_driver.h"
#endif
#include "gui/modal_form.h"

#include <string>

namespace kelvora::grid {
class TDsBrowse;
}
namespace kelvora::gui {
class TBoxRaised;
class TProgBar;
}
namespace kelvora::gui {
class PushButton;
}

namespace kelvora {

// Deletes the mirror row of one device article; parameter Plu. Lines end in CR LF.
std::string fpArtikliDeleteStatement();

// The columns of the list {name, type, length, decimals, blank value}.
dravlink::Value fpArtikliStructure();

class TFpArtikli : public gui::TDialog, public fiscal::FpArticleWindow
{
    Q_OBJECT

public:
    explicit TFpArtikli(QWidget *owner = nullptr);
    ~TFpArtikli() override;

    // Creates the window and its children; the list stays empty and the
    // device is not asked until "Učitaj".
    void Create() override;
    // Releases the window, then the list. The driver is the session's.
    void Destroy();

    // Deletes the current article from the device and, once the device has
    // done so, from the list and fp_artikli.
    void Brisi();
    // Deletes every listed article the same way, then reads the device again.
    void BrisiSve();
    // The buttons "Učitaj" and "Dodaj test artikal".
    void Ucitaj();
    void DodajTest();

    // The session's driver; set by the opener, never released here.
    fiscal::TFpDriver *Fp = nullptr;

    gui::PushButton *BtnUcitaj = nullptr;
    gui::PushButton *BtnBrisi = nullptr;
    gui::PushButton *BtnBrisiSve = nullptr;
    gui::PushButton *BtnTest = nullptr;
    gui::PushButton *BtnIzvezi = nullptr;
    gui::TBoxRaised *StatLine = nullptr;
    THashPtr Hs;
    grid::TDsBrowse *Brw = nullptr;
    gui::TProgBar *ProgBar = nullptr;

    // What the driver's ArtikleCitaj fills.
    QWidget *window() override;
    void clearRows() override;
    void appendRow(const dravlink::NamedValues &row) override;
    void showProgress(int count) override;
    void setProgress(int done) override;
    void hideProgress() override;

private:
    // False after "Artikal ... nije obrisan ?": the device kept the article.
    bool deleteFromDevice(int64_t plu, const std::string &naziv);
};

// Opens the list over the owner window with the session's driver and returns
// when it is closed.
void openFpArtikli(QWidget *owner, fiscal::TFpDriver &fp);

} // namespace kelvora
