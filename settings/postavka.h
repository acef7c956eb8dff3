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
#include "gui/form_controls.h"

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
    // The first start's editor: a close that leaves no complete row asks whether to go
    // on typing ("Ispravi": the window stays with what was typed) or to give up
    // ("Odustani": the window closes with Ok false).
    bool KeepUntilComplete = false;

    // "Opšte"
    gui::TBoxGroup *GrpOpste;
    gui::Label *LblPosKli;
    gui::TEditString *EdtPosKli;
    gui::Label *LblPosId;
    gui::TEditString *EdtPosId;
    gui::Label *LblPosMb;
    gui::CheckBox *ChkPosMb;
    gui::Label *LblPosPers;
    gui::CheckBox *ChkPosPers;
    // "Firma"
    gui::TBoxGroup *GrpFirma;
    gui::Label *LblFrmPib;
    gui::Label *LblFrmNaziv;
    gui::Label *LblFrmAdresa;
    gui::Label *LblFrmMesto;
    gui::Label *LblFrmMb;
    gui::Label *LblFrmSd;
    gui::Label *LblFrmPdv;
    gui::TEditString *EdtFrmPib;
    gui::TEditString *EdtFrmNaziv;
    gui::TEditString *EdtFrmAdresa;
    gui::TEditString *EdtFrmMesto;
    gui::TEditString *EdtFrmMb;
    gui::TEditString *EdtFrmSd;
    gui::CheckBox *ChkFrmPdv;
    // "Objekat"
    gui::TBoxGroup *GrpObjekat;
    gui::Label *LblObjId;
    gui::Label *LblObjNaziv;
    gui::Label *LblObjAdresa;
    gui::Label *LblObjMesto;
    gui::Label *LblObjSifarnik;
    gui::TEditString *EdtObjId;
    gui::TEditString *EdtObjNaziv;
    gui::TEditString *EdtObjAdresa;
    gui::TEditString *EdtObjMesto;
    gui::TEditString *EdtObjSifarnik;
    gui::Label *LblObjTekuci;
    gui::TEditString *EdtObjTekuci;
    gui::PushButton *BtnObjLogo;
    gui::PushButton *BtnObjPotpis;
    // "Matična baza"
    gui::TBoxGroup *GrpMb;
    gui::Label *LblMbHost;
    gui::TEditString *EdtMbHost;
    gui::Label *LblMbDb;
    gui::TEditString *EdtMbDb;
    gui::Separator *StatMb1;
    gui::Label *LblMbUser;
    gui::TEditString *EdtMbUser;
    gui::Label *LblMbPass;
    gui::TEditString *EdtMbPass;
    gui::Separator *StatMb2;
    gui::Label *LblMbVerzija;
    gui::TArListBox *LstMbVerzija;
    gui::Separator *StatMb3;
    gui::PushButton *BtnMbSinhro;
    // "Fiskalni uređaj"
    gui::TBoxGroup *GrpFp;
    gui::Label *LblFpIbfm;
    gui::TEditString *EdtFpIbfm;
    gui::Label *LblFpDriver;
    gui::TDsListBox *LstFpDriver;
    gui::Label *LblFpCp;
    gui::CheckBox *ChkFpCp;
    // "Fiskalni uređaj - Komunikacija"
    gui::TBoxGroup *GrpFpComm;
    gui::Label *LblFpType;
    gui::TDsListBox *LstFpType;
    gui::Label *LblFpFile;
    gui::TEditString *EdtFpFile;
    gui::Label *LblFpIp;
    gui::TEditString *EdtFpIp;
    gui::Label *LblFpPort;
    gui::SpinButton *EdtFpPort;
    gui::Label *LblFpSpeed;
    gui::TDsListBox *LstFpSpeed;
    // "Nefiskalni uređaj"
    gui::TBoxGroup *GrpNf;
    gui::Label *LblNfDriver;
    gui::TDsListBox *LstNfDriver;
    gui::Label *LblNfType;
    gui::TDsListBox *LstNfType;
    gui::Label *LblNfPort;
    gui::SpinButton *EdtNfPort;
    gui::Label *LblNfSpeed;
    gui::TDsListBox *LstNfSpeed;

    // Creates the window and the controls and fills them from the row (OnFormLoad).
    void Create() override;
    // Fills the controls from the settings row, then switches the groups (SetPosMb).
    void OnFormLoad() override;
    // Switches the groups by ChkPosMb: with a master database the master group is usable
    // and the firm's and the outlet's are not; without one the other way round.
    void SetPosMb();
    // Writes every control into the row, reads it back and, when it is complete, loads
    // it into SysPos and sets Ok. Run when the window closes. Returns what to tell the
    // user when the row was not taken (the save failed, or what is missing); empty once
    // Ok.
    std::string Kraj();
    // False, after saying which and with the focus on it, when a number field holds a
    // value out of its range: the window then stays open and nothing is written.
    bool NumbersInRange();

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

    // The refusal of a number out of its range, and its field; empty when all are in range.
    std::string outOfRange(QWidget *&field) const;
    // The control of a field that the completeness test names, or none.
    QWidget *controlOfField(const std::string &name) const;
    // Asks whether to go on typing after a refused close; if so the focus goes to field.
    bool keepTyping(const std::string &refusal, QWidget *field);

    // Fills the firm's and the outlet's fields from the columns of the settings row.
    void showFirmAndOutlet(const std::function<dravlink::Value(const char *)> &column);

    // A list shows the stored value (none when it is no entry's); the stored value is
    // kept for the save when the list then has no choice.
    void showListValue(gui::TDsListBox *list, const dravlink::Value &stored);
    void showListValue(gui::TArListBox *list, const dravlink::Value &stored);
    dravlink::Value listValue(gui::TDsListBox *list) const;
    dravlink::Value listValue(gui::TArListBox *list) const;

    QWidget *m_missingField = nullptr;
    QPoint m_pos;
    QSize m_size;
    std::map<const QWidget *, dravlink::Value> m_storedListValues;
};

// Opens the settings editor as the start-up's configuration step does: no owner,
// centred, the focus in EdtPosKli. Returns the editor's Ok.
bool runStartUpSettingsEditor();

} // namespace kelvora
