#pragma once

// TPostavka: the settings editor. It shows the settings row of table postavka in seven
// groups, switches the groups by the master-database box, and writes the row back when
// its window is closed, in whatever way (Kraj). Ok tells the opener whether the row then
// written was complete and loaded into SysPos.
//
//     TPostavka editor;
//     editor.Create();
//     editor.centerOver();
//     editor.ShowModal(editor.EdtPosKli);
//     const bool ok = editor.Ok;
//     editor.Destroy();

#include "gui/arlistbox.h"
#include "gui/dslistbox.h"
#include "gui/edit_string.h"
#include "gui/frames.h"
#include "gui/modal_form.h"
#include "shell/form_controls.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <map>

class QCloseEvent;

namespace kelvora {

class TPostavka : public gui::TDialog
{
public:
    // New with the owner window; the window lies at pos with size (800 x 310 unless
    // given) and is not shown until ShowModal.
    explicit TPostavka(QWidget *owner = nullptr, QPoint pos = QPoint(331, 314), QSize size = QSize(800, 310));

    // True once Kraj has written a complete row and loaded it into SysPos.
    bool Ok = false;

    // "Opšte"
    gui::TBoxGroup *GrpOpste;
    shell::Label *LblPosKli;
    gui::TEditString *EdtPosKli;
    shell::Label *LblPosId;
    gui::TEditString *EdtPosId;
    shell::Label *LblPosMb;
    shell::CheckBox *ChkPosMb;
    shell::Label *LblPosPers;
    shell::CheckBox *ChkPosPers;
    // "Firma"
    gui::TBoxGroup *GrpFirma;
    shell::Label *LblFrmPib;
    shell::Label *LblFrmNaziv;
    shell::Label *LblFrmAdresa;
    shell::Label *LblFrmMesto;
    shell::Label *LblFrmMb;
    shell::Label *LblFrmSd;
    shell::Label *LblFrmPdv;
    gui::TEditString *EdtFrmPib;
    gui::TEditString *EdtFrmNaziv;
    gui::TEditString *EdtFrmAdresa;
    gui::TEditString *EdtFrmMesto;
    gui::TEditString *EdtFrmMb;
    gui::TEditString *EdtFrmSd;
    shell::CheckBox *ChkFrmPdv;
    // "Objekat"
    gui::TBoxGroup *GrpObjekat;
    shell::Label *LblObjId;
    shell::Label *LblObjNaziv;
    shell::Label *LblObjAdresa;
    shell::Label *LblObjMesto;
    shell::Label *LblObjSifarnik;
    gui::TEditString *EdtObjId;
    gui::TEditString *EdtObjNaziv;
    gui::TEditString *EdtObjAdresa;
    gui::TEditString *EdtObjMesto;
    gui::TEditString *EdtObjSifarnik;
    shell::Label *LblObjTekuci;
    gui::TEditString *EdtObjTekuci;
    shell::PushButton *BtnObjLogo;
    shell::PushButton *BtnObjPotpis;
    // "Matična baza"
    gui::TBoxGroup *GrpMb;
    shell::Label *LblMbHost;
    gui::TEditString *EdtMbHost;
    shell::Label *LblMbDb;
    gui::TEditString *EdtMbDb;
    shell::Separator *StatMb1;
    shell::Label *LblMbUser;
    gui::TEditString *EdtMbUser;
    shell::Label *LblMbPass;
    gui::TEditString *EdtMbPass;
    shell::Separator *StatMb2;
    shell::Label *LblMbVerzija;
    gui::TArListBox *LstMbVerzija;
    shell::Separator *StatMb3;
    shell::PushButton *BtnMbSinhro;
    // "Fiskalni uređaj"
    gui::TBoxGroup *GrpFp;
    shell::Label *LblFpIbfm;
    gui::TEditString *EdtFpIbfm;
    shell::Label *LblFpDriver;
    gui::TDsListBox *LstFpDriver;
    shell::Label *LblFpCp;
    shell::CheckBox *ChkFpCp;
    // "Fiskalni uređaj - Komunikacija"
    gui::TBoxGroup *GrpFpComm;
    shell::Label *LblFpType;
    gui::TDsListBox *LstFpType;
    shell::Label *LblFpFile;
    gui::TEditString *EdtFpFile;
    shell::Label *LblFpIp;
    gui::TEditString *EdtFpIp;
    shell::Label *LblFpPort;
    shell::SpinButton *EdtFpPort;
    shell::Label *LblFpSpeed;
    gui::TDsListBox *LstFpSpeed;
    // "Nefiskalni uređaj"
    gui::TBoxGroup *GrpNf;
    shell::Label *LblNfDriver;
    gui::TDsListBox *LstNfDriver;
    shell::Label *LblNfType;
    gui::TDsListBox *LstNfType;
    shell::Label *LblNfPort;
    shell::SpinButton *EdtNfPort;
    shell::Label *LblNfSpeed;
    gui::TDsListBox *LstNfSpeed;

    // Creates the window and the controls and fills them from the row (OnFormLoad).
    void Create() override;
    // Fills the controls from the settings row, then switches the groups (SetPosMb).
    void OnFormLoad() override;
    // Switches the groups by ChkPosMb: with a master database the master group is usable
    // and the firm's and the outlet's are not; without one the other way round.
    void SetPosMb();
    // Writes every control into the row, reads it back and, when it is complete, loads
    // it into SysPos and sets Ok. Run when the window closes.
    void Kraj();

    // The buttons of the master synchronisation and of the logo and stamp pictures.
    void Sinhro();
    void LoadLogo();
    void LoadPecat();

    // Esc closes the window like its close button, so the row is written as well.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeOpste();
    void makeFirma();
    void makeObjekat();
    void makeMaticnaBaza();
    void makeFiskalniUredjaj();
    void makeKomunikacija();
    void makeNefiskalniUredjaj();

    // Fills the firm's and the outlet's fields from the columns of the settings row.
    void showFirmAndOutlet(const std::function<dravlink::Value(const char *)> &column);

    // A list shows the stored value (none when it is no entry's); the stored value is
    // kept for the save when the list then has no choice.
    void showListValue(gui::TDsListBox *list, const dravlink::Value &stored);
    void showListValue(gui::TArListBox *list, const dravlink::Value &stored);
    dravlink::Value listValue(gui::TDsListBox *list) const;
    dravlink::Value listValue(gui::TArListBox *list) const;

    QPoint m_pos;
    QSize m_size;
    std::map<const QWidget *, dravlink::Value> m_storedListValues;
};

// Opens the settings editor as the start-up's configuration step does: no owner,
// centred, the focus in EdtPosKli. Returns the editor's Ok.
bool runStartUpSettingsEditor();

} // namespace kelvora
