#pragma once

// TAdmin: "Administratorski meni", the back office's own main window. Twenty large
// buttons in four columns of five and "I Z L A Z" under a raised line. Each captioned
// button opens one back-office screen modally over the menu (a fresh screen at every
// press, destroyed when it closes); the fourth column runs the fiscal device's
// reports and article list, each in a fiscal session of its own. Buttons without a
// caption are disabled when the menu is created.
//
//     TAdmin menu(mainWindow);
//     menu.Create();
//     menu.centerOver();
//     menu.ShowModal();
//     menu.Destroy();

#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <string>

class QFrame;
class QPushButton;

namespace kelvora::fiscal {
class TFpDriver;
}

namespace kelvora {

// The main window's "Admin": the administrator's log-in and, when it is accepted,
// the menu. Nothing of either remains afterwards.
void runBackOffice(QWidget *mainWindow);

class TAdmin : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{395, 113};
    static constexpr QSize DefaultSize{640, 480};

    explicit TAdmin(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    QPushButton *Btn01, *Btn02, *Btn03, *Btn04, *Btn05;
    QPushButton *Btn11, *Btn12, *Btn13, *Btn14, *Btn15;
    QPushButton *Btn21, *Btn22, *Btn23, *Btn24, *Btn25;
    QPushButton *Btn31, *Btn32, *Btn33, *Btn34, *Btn35;
    QFrame *StatLine;
    QPushButton *BtnIzlaz;

    void PostavkaEdit();
    void AdminEdit();
    void ReonEdit();
    void PanelEdit();
    void KorisnikEdit();
    void ArtikliEdit();
    void PartneriEdit();
    void Popis();
    void Kalkulacije();
    void Ldpu();
    // No stock list belongs to "Lager": the button does nothing.
    void Lager();
    void Racuni();

    // "FP-Presek" ("P"), "FP-Dnevni" ("D"), "FP-Periodicni" ("R"): the report in a
    // fiscal session.
    void FpOperacije(const std::string &letter);
    // The report work inside the session, with the open driver.
    void FpIzvrsi(QWidget *parent, fiscal::TFpDriver &fp, const std::string &letter);
    // "FP-Artikli": the device's article list in a fiscal session.
    void FpArtikli();
    void FpArtDisp(QWidget *parent, fiscal::TFpDriver &fp);
    // "FP-Provera": the receipts left for checking (backoffice/fp_checking.h).
    void FpProvera();

protected:
    // Disables every push button without a caption.
    void OnFormLoad() override;
};

} // namespace kelvora
