/*
 * Builds the settings editor window, fills it from the station's row in the local database and
 * writes it back when the window closes. The constructor creates the controls, OnFormLoad fills
 * them, and closeEvent checks the port numbers before Kraj saves, rereads the row and hands a
 * complete one to SysPos. Sinhro takes firm and outlet data from the master, and the two picture
 * buttons store or remove images at once, apart from that save. At the first start
 * runStartUpSettingsEditor runs the same window with KeepUntilComplete set, so that closing turns
 * into a choice between typing on and giving up.
 */
#include "settings/postavka.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "gui/quit_request.h"
#include "gui/text.h"
#include "app/appsys.h"
#include "app/till_session.h"
#include "settings/firm_pictures.h"
#include "settings/master_sync.h"
#include "settings/settings_record.h"
#include "settings/station_till.h"
#include "core/text_utils.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace kelvora {

using dravlink::Value;

namespace {

const char *const WindowFont = "8.Arial";
const char *const ControlFont = "8.MS Sans Serif";
const char *const GroupFont = "8.MS Sans Serif Bold";
constexpr int LabelColor = gui::color::DarkRed; // palette colour 10

// Entry rules of the text fields.
enum class Chars { Any, Digits };

// Captions are UTF-8 in this source, while the gui helpers take code page 852 text.
// QGroupBox-style titles need a QString, hence the second conversion here that the other helpers
// do without.
gui::TBoxGroup *makeGroup(QWidget *parent, QPoint pos, QSize size, const char *utf8Caption)
{
    auto *group = new gui::TBoxGroup(parent, pos, size);
    group->setTitle(gui::cp852ToQString(cp852(utf8Caption)));
    group->setFont(gui::fontFromName(GroupFont));
    return group;
}

gui::Label *makeLabel(QWidget *parent, QPoint pos, QSize size, const char *utf8Caption)
{
    auto *label = new gui::Label(parent, pos, size, cp852(utf8Caption));
    label->setFont(gui::fontFromName(ControlFont));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gui::setForegroundColor(label, LabelColor);
    return label;
}

// Length limits what can be typed. The picture is set for Digits alone, so a field made with the
// default rule keeps whatever picture the control starts with.
gui::TEditString *makeEntry(QWidget *parent, QPoint pos, QSize size, int length, Chars chars = Chars::Any)
{
    auto *entry = new gui::TEditString(parent, pos, size);
    entry->Length = length;
    if (chars == Chars::Digits)
        entry->Picture = "@N";
    entry->setFont(gui::fontFromName(ControlFont));
    return entry;
}

// A drop-down list is given with the height of its opened list; the closed box has the
// height of an entry field, its top edge where the given box's top edge is.
constexpr int ClosedListHeight = 20;

// Vertical positions count upwards from the bottom edge, so the top of the given box is y + height
// and the closed box starts ClosedListHeight below it. LstFpDriver is given y -148 and height 200:
// -148 + 200 - 20 = 32, the same y as its label "Model". Changing the opened height without
// changing y therefore moves the closed box.
gui::TDsListBox *makeQueryList(QWidget *parent, QPoint pos, QSize size, const char *query)
{
    auto *list = new gui::TDsListBox(parent, QPoint(pos.x(), pos.y() + size.height() - ClosedListHeight),
                                     QSize(size.width(), ClosedListHeight));
    list->SetNoIVar("Query", Value(query));
    list->setFont(gui::fontFromName(ControlFont));
    list->setMaxVisibleItems(10);
    gui::setBackgroundColor(list, gui::color::EntryBackground);
    return list;
}

// Places the box as makeQueryList does, but the entries are handed over by the caller instead of
// coming from a query. LstMbVerzija is given y -140 and height 200, which puts the closed box at
// 40, level with its label.
gui::TArListBox *makeFixedList(QWidget *parent, QPoint pos, QSize size, std::vector<gui::ListEntry> entries)
{
    auto *list = new gui::TArListBox(parent, QPoint(pos.x(), pos.y() + size.height() - ClosedListHeight),
                                     QSize(size.width(), ClosedListHeight));
    list->Data = std::move(entries);
    list->setFont(gui::fontFromName(ControlFont));
    gui::setBackgroundColor(list, gui::color::EntryBackground);
    return list;
}

// The starting state is set before a caller can attach a Changed handler, so building the box does
// not run that handler.
gui::CheckBox *makeCheckBox(QWidget *parent, QPoint pos, QSize size, const char *utf8Caption, bool checked)
{
    auto *box = new gui::CheckBox(parent, pos, size, cp852(utf8Caption));
    box->setFont(gui::fontFromName(ControlFont));
    box->setChecked(checked);
    return box;
}

// The box shows its state in its caption, whoever changes the state.
void captionByState(gui::CheckBox *box, const char *utf8Ticked, const char *utf8NotTicked)
{
    // The texts are converted once and captured by value, because the handler outlives this call.
    // It replaces any Changed handler set earlier, so a box that needs another reaction, such as
    // ChkPosMb, must set its caption there itself.
    const std::string ticked = cp852(utf8Ticked);
    const std::string notTicked = cp852(utf8NotTicked);
    box->Changed = [ticked, notTicked](gui::CheckBox &b) { b.SetCaption(b.GetData() ? ticked : notTicked); };
}

gui::PushButton *makeButton(QWidget *parent, QPoint pos, QSize size, const char *caption)
{
    auto *button = new gui::PushButton(parent, pos, size, caption);
    button->setFont(gui::fontFromName(ControlFont));
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

gui::SpinButton *makeSpin(QWidget *parent, QPoint pos, QSize size)
{
    auto *spin = new gui::SpinButton(parent, pos, size);
    spin->setFont(gui::fontFromName(ControlFont));
    gui::setBackgroundColor(spin, gui::color::EntryBackground);
    return spin;
}

} // namespace

// Position and size are just remembered here; Create applies them. No database is read while the
// controls are built. Qt's default tab order follows the order of creation, so reordering these
// calls, or the controls inside them, can change how the keyboard moves through the window.
TPostavka::TPostavka(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner), m_pos(pos), m_size(size)
{
    setWindowTitle(QStringLiteral("Postavka"));
    setFont(gui::fontFromName(WindowFont));
    makeOpste();
    makeFirma();
    makeObjekat();
    makeMaticnaBaza();
    makeFiskalniUredjaj();
    makeKomunikacija();
    makeNefiskalniUredjaj();
}

void TPostavka::makeOpste()
{
    GrpOpste = makeGroup(this, {4, 176}, {200, 96}, "Opšte");
    LblPosKli = makeLabel(GrpOpste, {8, 56}, {44, 20}, "Klijent ID");
    EdtPosKli = makeEntry(GrpOpste, {56, 56}, {40, 20}, 3, Chars::Digits);
    LblPosId = makeLabel(GrpOpste, {108, 56}, {44, 20}, "POS ID");
    EdtPosId = makeEntry(GrpOpste, {156, 56}, {40, 20}, 3, Chars::Digits);
    LblPosMb = makeLabel(GrpOpste, {8, 32}, {68, 20}, "Matična baza");
    ChkPosMb = makeCheckBox(GrpOpste, {80, 32}, {116, 20}, "Sa matičnom bazom", true);
    // SetPosMb touches GrpMb, GrpFirma and GrpObjekat, which do not exist yet at this point. It is
    // attached after makeCheckBox has set the starting state, and must not be triggered until the
    // constructor has finished.
    ChkPosMb->Changed = [this](gui::CheckBox &) { SetPosMb(); };
    LblPosPers = makeLabel(GrpOpste, {8, 8}, {68, 20}, "Stalna veza");
    ChkPosPers = makeCheckBox(GrpOpste, {80, 8}, {116, 20}, "Prisutna", true);
    captionByState(ChkPosPers, "Prisutna", "");
}

void TPostavka::makeFirma()
{
    GrpFirma = makeGroup(this, {404, 80}, {184, 192}, "Firma");
    LblFrmPib = makeLabel(GrpFirma, {8, 152}, {44, 20}, "PIB");
    LblFrmNaziv = makeLabel(GrpFirma, {8, 128}, {44, 20}, "Naziv");
    LblFrmAdresa = makeLabel(GrpFirma, {8, 104}, {44, 20}, "Adresa");
    LblFrmMesto = makeLabel(GrpFirma, {8, 80}, {44, 20}, "Mesto");
    LblFrmMb = makeLabel(GrpFirma, {8, 56}, {44, 20}, "MB");
    LblFrmSd = makeLabel(GrpFirma, {8, 32}, {44, 20}, "SD");
    LblFrmPdv = makeLabel(GrpFirma, {8, 8}, {44, 20}, "PDV");
    EdtFrmPib = makeEntry(GrpFirma, {56, 152}, {120, 20}, 20, Chars::Digits);
    EdtFrmNaziv = makeEntry(GrpFirma, {56, 128}, {120, 20}, 40);
    EdtFrmAdresa = makeEntry(GrpFirma, {56, 104}, {120, 20}, 40);
    EdtFrmMesto = makeEntry(GrpFirma, {56, 80}, {120, 20}, 40);
    EdtFrmMb = makeEntry(GrpFirma, {56, 56}, {120, 20}, 10, Chars::Digits);
    EdtFrmSd = makeEntry(GrpFirma, {56, 32}, {120, 20}, 10, Chars::Digits);
    ChkFrmPdv = makeCheckBox(GrpFirma, {56, 8}, {120, 20}, "Obveznik PDV-a", false);
    captionByState(ChkFrmPdv, "Obveznik PDV-a", "Van PDV-a");
}

void TPostavka::makeObjekat()
{
    GrpObjekat = makeGroup(this, {596, 80}, {184, 192}, "Objekat");
    LblObjId = makeLabel(GrpObjekat, {8, 152}, {44, 20}, "ID");
    LblObjNaziv = makeLabel(GrpObjekat, {8, 128}, {44, 20}, "Naziv");
    LblObjAdresa = makeLabel(GrpObjekat, {8, 104}, {44, 20}, "Adresa");
    LblObjMesto = makeLabel(GrpObjekat, {8, 80}, {44, 20}, "Mesto");
    LblObjSifarnik = makeLabel(GrpObjekat, {8, 56}, {44, 20}, "Šifarnik");
    EdtObjId = makeEntry(GrpObjekat, {56, 152}, {120, 20}, 3, Chars::Digits);
    EdtObjNaziv = makeEntry(GrpObjekat, {56, 128}, {120, 20}, 40);
    EdtObjAdresa = makeEntry(GrpObjekat, {56, 104}, {120, 20}, 40);
    EdtObjMesto = makeEntry(GrpObjekat, {56, 80}, {120, 20}, 40);
    EdtObjSifarnik = makeEntry(GrpObjekat, {56, 56}, {120, 20}, 6, Chars::Digits);
    LblObjTekuci = makeLabel(GrpObjekat, {8, 32}, {44, 20}, "Tekući");
    // Although it sits in the outlet's group, this field holds a firm column, kli_tekuci. It is
    // loaded in OnFormLoad and not in showFirmAndOutlet, so a synchronisation leaves it as typed.
    EdtObjTekuci = makeEntry(GrpObjekat, {56, 32}, {120, 20}, 20);
    BtnObjLogo = makeButton(GrpObjekat, {56, 4}, {56, 24}, "Logo");
    BtnObjLogo->Activate = [this](gui::PushButton &) { LoadLogo(); };
    BtnObjPotpis = makeButton(GrpObjekat, {120, 4}, {56, 24}, "Pecat");
    BtnObjPotpis->Activate = [this](gui::PushButton &) { LoadPecat(); };
}

void TPostavka::makeMaticnaBaza()
{
    GrpMb = makeGroup(this, {212, 80}, {184, 192}, "Matična baza");
    LblMbHost = makeLabel(GrpMb, {8, 152}, {44, 20}, "Host");
    EdtMbHost = makeEntry(GrpMb, {56, 152}, {120, 20}, 40);
    LblMbDb = makeLabel(GrpMb, {8, 128}, {44, 20}, "Db");
    EdtMbDb = makeEntry(GrpMb, {56, 128}, {120, 20}, 40);
    StatMb1 = new gui::Separator(GrpMb, {4, 120}, {172, 4});
    LblMbUser = makeLabel(GrpMb, {8, 96}, {44, 20}, "User");
    EdtMbUser = makeEntry(GrpMb, {56, 96}, {120, 20}, 10);
    LblMbPass = makeLabel(GrpMb, {8, 72}, {44, 20}, "Pass");
    EdtMbPass = makeEntry(GrpMb, {56, 72}, {120, 20}, 10);
    // Hides the characters on the screen only; GetData still gives the typed password to Kraj and
    // Sinhro.
    EdtMbPass->setEchoMode(QLineEdit::Password);
    StatMb2 = new gui::Separator(GrpMb, {4, 64}, {172, 4});
    LblMbVerzija = makeLabel(GrpMb, {8, 40}, {44, 20}, "Verzija");
    LstMbVerzija = makeFixedList(GrpMb, {56, -140}, {120, 200}, masterVersionEntries());
    StatMb3 = new gui::Separator(GrpMb, {4, 32}, {172, 4});
    BtnMbSinhro = makeButton(GrpMb, {56, 4}, {120, 24}, "Sinhronizuj");
    BtnMbSinhro->Activate = [this](gui::PushButton &) { Sinhro(); };
}

void TPostavka::makeFiskalniUredjaj()
{
    GrpFp = makeGroup(this, {4, 80}, {200, 92}, "Fiskalni uređaj");
    LblFpIbfm = makeLabel(GrpFp, {8, 56}, {36, 20}, "IBFM");
    EdtFpIbfm = makeEntry(GrpFp, {48, 56}, {60, 20}, 8);
    LblFpDriver = makeLabel(GrpFp, {8, 32}, {36, 20}, "Model");
    LstFpDriver = makeQueryList(GrpFp, {48, -148}, {144, 200}, FpDriverListQuery);
    LblFpCp = makeLabel(GrpFp, {12, 8}, {32, 20}, "Pismo");
    ChkFpCp = makeCheckBox(GrpFp, {48, 8}, {148, 20}, "Latinica", true);
    captionByState(ChkFpCp, "Latinica", "Ćirilica");
}

// The type and speed lists here use the same two queries as those of the non-fiscal device, so a
// change to either query affects both groups. The port's range is checked later, in outOfRange.
void TPostavka::makeKomunikacija()
{
    GrpFpComm = makeGroup(this, {4, 4}, {392, 72}, "Fiskalni uređaj - Komunikacija");
    LblFpType = makeLabel(GrpFpComm, {8, 32}, {36, 20}, "Tip");
    LstFpType = makeQueryList(GrpFpComm, {48, -148}, {100, 200}, CommTypeListQuery);
    LblFpFile = makeLabel(GrpFpComm, {152, 32}, {28, 20}, "Fajl");
    EdtFpFile = makeEntry(GrpFpComm, {184, 32}, {200, 20}, 100);
    LblFpIp = makeLabel(GrpFpComm, {8, 8}, {36, 20}, "Tcp/Ip");
    EdtFpIp = makeEntry(GrpFpComm, {48, 8}, {100, 20}, 15);
    LblFpPort = makeLabel(GrpFpComm, {152, 8}, {28, 20}, "Port");
    EdtFpPort = makeSpin(GrpFpComm, {184, 8}, {52, 20});
    LblFpSpeed = makeLabel(GrpFpComm, {240, 8}, {44, 20}, "Brzina");
    LstFpSpeed = makeQueryList(GrpFpComm, {288, -172}, {96, 200}, CommSpeedListQuery);
}

void TPostavka::makeNefiskalniUredjaj()
{
    GrpNf = makeGroup(this, {404, 8}, {376, 68}, "Nefiskalni uređaj");
    LblNfDriver = makeLabel(GrpNf, {8, 28}, {44, 20}, "Driver");
    LstNfDriver = makeQueryList(GrpNf, {56, -152}, {120, 200}, NfDriverListQuery);
    LblNfType = makeLabel(GrpNf, {8, 4}, {44, 20}, "Tip");
    LstNfType = makeQueryList(GrpNf, {56, -176}, {120, 200}, CommTypeListQuery);
    LblNfPort = makeLabel(GrpNf, {200, 32}, {44, 20}, "Port");
    EdtNfPort = makeSpin(GrpNf, {248, 32}, {52, 20});
    LblNfSpeed = makeLabel(GrpNf, {200, 8}, {44, 20}, "Brzina");
    LstNfSpeed = makeQueryList(GrpNf, {248, -172}, {96, 200}, CommSpeedListQuery);
}

// The base class's Create comes last, when the window already has its place and fixed size.
// Callers create the editor after the constructor and before ShowModal, as
// runStartUpSettingsEditor does.
void TPostavka::Create()
{
    gui::setBottomLeftGeometry(this, m_pos, m_size);
    setFixedSize(m_size);
    gui::TDialog::Create();
}

// Remembers the stored value under the list's pointer before showing it, so that listValue can
// fall back on it. Loading again replaces the remembered value.
void TPostavka::showListValue(gui::TDsListBox *list, const Value &stored)
{
    m_storedListValues[list] = stored;
    list->SetData(stored);
    if (stored.isNil()) {
        // No stored value chooses nothing (SetData would take the first entry).
        list->Item = 0;
        // In Qt an index of -1 means that nothing is selected. Item is cleared with it so that the
        // list's own notion of the choice agrees with what is shown.
        list->setCurrentIndex(-1);
    }
}

// The same steps for a list with fixed entries. Both kinds share one map, keyed by the control's
// address.
void TPostavka::showListValue(gui::TArListBox *list, const Value &stored)
{
    m_storedListValues[list] = stored;
    list->SetData(stored);
    if (stored.isNil()) {
        list->Item = 0;
        list->setCurrentIndex(-1);
    }
}

// A choice in the list wins; without one the value loaded from the row is returned. Saving thus
// does not wipe a stored driver or speed just because the list has nothing chosen. A column that
// was NULL comes back as no value, as does a list that was never loaded.
Value TPostavka::listValue(gui::TDsListBox *list) const
{
    const Value chosen = list->GetData();
    if (!chosen.isNil())
        return chosen;
    const auto stored = m_storedListValues.find(list);
    return stored == m_storedListValues.end() ? Value() : stored->second;
}

Value TPostavka::listValue(gui::TArListBox *list) const
{
    const Value chosen = list->GetData();
    if (!chosen.isNil())
        return chosen;
    const auto stored = m_storedListValues.find(list);
    return stored == m_storedListValues.end() ? Value() : stored->second;
}

// Reads the station's row once and spreads its columns over the controls. The column reader
// captures the row by reference, so each use of it has to come before PGCLOSE. Lists go through
// showListValue and not SetData, or Kraj would lose their fallback values.
void TPostavka::OnFormLoad()
{
    const dravlink::TResultPtr row = dravlink::PGUSE(Value(stationSettingsRowQuery()));
    const bool hasRow = row && row->exist();
    if (hasRow)
        row->GoTop();
    // Without a row every control shows no value; a NULL column is no value either (the
    // library reads it as the empty value of its type), so that a list keeps it NULL.
    const auto column = [&](const char *name) {
        if (!hasRow)
            return Value();
        // Column numbers start at 1 while the NULL test counts fields from 0: a column numbered 3
        // is tested as field 2. A number of 0 or less skips the test, and the name goes straight
        // to Get.
        const int number = row->columnNumber(Value(name));
        if (number > 0 && row->getIsNULL(row->curTuple(), number - 1))
            return Value();
        return row->Get(Value(name));
    };

    EdtPosKli->SetData(column("kli_sifra").toText());
    EdtPosId->SetData(column("pos_sifra").toText());
    // A station with a till code of its own keeps it in its own file: the row is that code's.
    EdtPosId->setEnabled(stationTillCode().empty());
    ChkPosMb->SetData(column("master_present"));
    ChkPosPers->SetData(column("master_persist"));
    showListValue(LstFpDriver, column("pos_driver"));
    showListValue(LstFpType, column("pos_type"));
    showListValue(LstFpSpeed, column("pos_speed"));
    showListValue(LstNfDriver, column("nfp_driver"));
    showListValue(LstNfType, column("nfp_type"));
    showListValue(LstNfSpeed, column("nfp_speed"));
    showListValue(LstMbVerzija, column("master_verzija"));
    EdtFpIbfm->SetData(column("pos_ibfm").toText());
    ChkFpCp->SetData(column("pos_cp_latin"));
    EdtFpFile->SetData(column("pos_file").toText());
    EdtFpIp->SetData(column("pos_ip").toText());
    EdtFpPort->SetData(column("pos_port"));
    EdtNfPort->SetData(column("nfp_port"));
    EdtMbHost->SetData(column("master_host").toText());
    EdtMbDb->SetData(column("master_db").toText());
    EdtMbUser->SetData(column("master_user").toText());
    EdtMbPass->SetData(column("master_pass").toText());
    showFirmAndOutlet(column);
    EdtObjTekuci->SetData(column("kli_tekuci").toText());

    dravlink::PGCLOSE(row);
    // Called explicitly at the end so that captions and enabled groups match the loaded state,
    // whether or not setting the box ran its Changed handler.
    SetPosMb();
}

// Shared by two sources: the local row in OnFormLoad and the master's row in Sinhro. The reader
// returns an empty Value for a name it does not have, and that too replaces what the field showed
// before.
void TPostavka::showFirmAndOutlet(const std::function<Value(const char *)> &column)
{
    EdtFrmPib->SetData(column("kli_pib").toText());
    EdtFrmNaziv->SetData(column("kli_naziv").toText());
    EdtFrmAdresa->SetData(column("kli_adresa").toText());
    EdtFrmMesto->SetData(column("kli_mesto").toText());
    EdtFrmMb->SetData(column("kli_mb").toText());
    EdtFrmSd->SetData(column("kli_sd").toText());
    ChkFrmPdv->SetData(column("kli_obveznik"));
    EdtObjId->SetData(column("obj_sifra").toText());
    EdtObjNaziv->SetData(column("obj_naziv").toText());
    EdtObjAdresa->SetData(column("obj_adresa").toText());
    EdtObjMesto->SetData(column("obj_mesto").toText());
    EdtObjSifarnik->SetData(column("obj_maska").toText());
}

// With a master the connection group is open and the firm and outlet groups are locked, since
// their data comes from synchronisation; without one it is the reverse. Disabling a Qt parent
// disables its children, so the logo and stamp buttons are locked along with the outlet. Locked
// fields keep their values, and Kraj still writes them.
void TPostavka::SetPosMb()
{
    const bool withMaster = ChkPosMb->GetData();
    ChkPosMb->SetCaption(cp852(withMaster ? "Sa matičnom bazom" : "Bez matične baze"));
    ChkPosPers->setEnabled(withMaster);
    GrpMb->hide();
    GrpFirma->hide();
    GrpObjekat->hide();
    GrpMb->setEnabled(withMaster);
    GrpFirma->setEnabled(!withMaster);
    GrpObjekat->setEnabled(!withMaster);
    GrpMb->show();
    GrpFirma->show();
    GrpObjekat->show();
}

// Saves what the controls hold and returns an empty string when the stored row is complete,
// otherwise the text to show. A refusal for a missing field comes after the write, so the
// incomplete row is already in the database by then.
std::string TPostavka::Kraj()
{
    const TQueryPtr save = TQuery::New();
    // A station without a code of its own writes the row of the till it works as, never
    // every till's row.
    save->Query = stationSettingsSaveTemplate(stationWorkingTill());
    // Names given here must match the parameters of the save template. The row to update was
    // chosen above from the working till, so a code typed in EdtPosId is a value to store, not the
    // key sought: a station working as 001 whose user types another code still updates the row of
    // 001.
    const auto set = [&](const char *name, const Value &value) { save->SetNoIVar(name, value); };
    set("KliSifra", EdtPosKli->GetData());
    set("KliNaziv", EdtFrmNaziv->GetData());
    set("KliAdresa", EdtFrmAdresa->GetData());
    set("KliMesto", EdtFrmMesto->GetData());
    set("KliPib", EdtFrmPib->GetData());
    set("KliMb", EdtFrmMb->GetData());
    set("KliSd", EdtFrmSd->GetData());
    set("KliPdv", ChkFrmPdv->GetData());
    set("KliTekuci", EdtObjTekuci->GetData());
    set("ObjSifra", EdtObjId->GetData());
    set("ObjNaziv", EdtObjNaziv->GetData());
    set("ObjAdresa", EdtObjAdresa->GetData());
    set("ObjMesto", EdtObjMesto->GetData());
    set("ObjMaska", EdtObjSifarnik->GetData());
    // "1", "01" and "001" are one till.
    const std::string posSifra = normalTillCode(EdtPosId->GetData());
    set("PosSifra", posSifra.empty() ? EdtPosId->GetData() : Value(posSifra));
    set("PosIbfm", EdtFpIbfm->GetData());
    set("PosCp", ChkFpCp->GetData());
    set("FpDriver", listValue(LstFpDriver));
    set("FpType", listValue(LstFpType));
    // The file is the one text written as typed, without padding; backslashes stay single.
    set("FpFile", std::string(trimBlanks(gui::qStringToCp852(EdtFpFile->text()))));
    set("FpIp", EdtFpIp->GetData());
    set("FpPort", EdtFpPort->GetData());
    set("FpSpeed", listValue(LstFpSpeed));
    set("NfDriver", listValue(LstNfDriver));
    set("NfType", listValue(LstNfType));
    set("NfPort", EdtNfPort->GetData());
    set("NfSpeed", listValue(LstNfSpeed));
    set("Present", ChkPosMb->GetData());
    set("Persist", ChkPosPers->GetData());
    set("Host", EdtMbHost->GetData());
    set("Db", EdtMbDb->GetData());
    set("User", EdtMbUser->GetData());
    set("Verzija", listValue(LstMbVerzija));

    // Cleared first because closeEvent reads it after every call. A failed write or a till that
    // cannot be taken then leaves no field to focus, instead of one from an earlier attempt.
    m_missingField = nullptr;
    // The password travels apart from the named parameters. On failure nothing is reread, so
    // SysPos and Ok stay as they were.
    if (!saveSettingsRow(save, EdtMbPass->GetData()))
        return "Postavka neuspesno upisana.";
    // A station that started on the placeholder row works, once the row carries a code, as
    // that till: the first start's editor may save again before it closes, and each save
    // writes the row it works as.
    if (stationTillCode().empty() && heldTill() == PlaceholderCode && !posSifra.empty() && !takeTill(posSifra))
        return tillTakenMessage(posSifra, stationSettingsFile());
    // The row just written: a station without a code of its own may have given its till one.
    const dravlink::TResultPtr row = dravlink::PGUSE(Value(
        stationTillCode().empty() && !posSifra.empty() ? stationSettingsRowQuery(posSifra) : stationSettingsRowQuery()));
    // Completeness is judged on the row as stored, not on the controls. If the row cannot be found
    // again, missing stays empty and complete stays false: the refusal then names no field and
    // controlOfField gives null.
    bool complete = false;
    std::string missing;
    if (row && row->exist()) {
        row->GoTop();
        missing = missingSettingsField([&](const char *name) { return row->Get(Value(name)); });
        complete = missing.empty();
    }
    std::string refusal;
    if (complete) {
        // Only a complete row reaches SysPos, which the running program reads, and it is handed
        // over before the row is closed. Ok is set at the same point and becomes the result of
        // runStartUpSettingsEditor.
        SysPos()->SetData(row->GetData());
        Ok = true;
    } else {
        refusal = incompleteSettingsMessage(missing);
        m_missingField = controlOfField(missing);
    }
    dravlink::PGCLOSE(row);
    return refusal;
}

// Maps the field name reported by missingSettingsField to its control. The texts are compared
// whole after conversion to code page 852, so a name reworded in one place alone no longer
// matches; the result is then null and no field gets the focus.
QWidget *TPostavka::controlOfField(const std::string &name) const
{
    const std::pair<const char *, QWidget *> fields[] = {
        {"Opšte: Klijent ID", EdtPosKli},
        {"Objekat: ID", EdtObjId},
        {"Opšte: POS ID", EdtPosId},
        {"Fiskalni uređaj: Model", LstFpDriver},
        {"Fiskalni uređaj - Komunikacija: Tip", LstFpType},
        {"Fiskalni uređaj: IBFM", EdtFpIbfm},
    };
    for (const auto &[field, control] : fields) {
        if (cp852(field) == name)
            return control;
    }
    return nullptr;
}

// Works with what is typed now, saved or not. On any outcome but Done the controls stay untouched
// and the user sees the reason.
void TPostavka::Sinhro()
{
    MasterSyncInput input;
    input.klijent = EdtPosKli->GetData();
    input.pos = EdtPosId->GetData();
    input.host = EdtMbHost->GetData();
    input.db = EdtMbDb->GetData();
    input.user = EdtMbUser->GetData();
    input.password = EdtMbPass->GetData();
    // Uses listValue, so a stored version that the list does not show as chosen is still sent, and
    // may come back as UnknownVersion.
    input.version = listValue(LstMbVerzija).toText();
    const MasterSyncResult result = synchronizeFromMaster(input);
    if (result.outcome != MasterSyncOutcome::Done) {
        gui::prompt().message(this, "Paznja", masterSyncMessage(result.outcome));
        return;
    }
    // Names are compared exactly, and the row's names are lower-cased, so the names asked for must
    // be in lower case as well. A name not found gives no value.
    const auto column = [&](const char *name) {
        for (const auto &[key, value] : result.row) {
            if (key == name)
                return value;
        }
        return Value();
    };
    // The local row already holds the new data, but closing the window makes Kraj write every
    // field again. Without this refresh the old firm and outlet texts would overwrite what was
    // just synchronised.
    showFirmAndOutlet(column);
}

namespace {

// The words of one of the two pictures.
struct PictureWords
{
    // The name under which the picture is stored, read and removed; the other members are texts
    // for the user.
    const char *column;
    // Serves twice: as the question in the alert box and as the title of the preview window.
    const char *question;
    const char *dialogTitle;
    const char *stored;
    const char *storeFailed;
    const char *removed;
    const char *removeFailed;
};

// The texts are matched to the struct's members by position, so a new or moved member has to be
// changed in both tables too.
const PictureWords LogoWords = {"logo",
                                "Logo firme ...",
                                "Logo firme (130 X 35 mm 200 dpi)",
                                "Logo uspesno upisan.",
                                "Greska pri upisu Logo-a.",
                                "Logo uspesno uklonjen.",
                                "Greska pri klanjanju Logo-a."};
const PictureWords PecatWords = {"pecat",
                                 "Pecat firme ...",
                                 "Pecat firme 100 X 100 mm 200 dpi",
                                 "Pecat uspesno upisan.",
                                 "Greska pri upisu Pecat-a.",
                                 "Pecat uspesno uklonjen.",
                                 "Greska pri klanjanju Pecat-a."};

// A window beside the question that shows the stored picture, fitted into 320 x 240.
std::unique_ptr<QLabel> showPicture(QWidget *owner, const std::string &bytes, const char *title)
{
    // Gives null when nothing is stored or the bytes cannot be decoded as a picture. The caller
    // then asks its question without a preview.
    QPixmap pixmap;
    if (bytes.empty()
        || !pixmap.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<uint>(bytes.size())))
        return nullptr;
    // Qt::Tool makes the label a window of its own despite having a parent. The unique_ptr deletes
    // it first, and Qt then takes it off the parent's list of children, so it is not deleted
    // twice.
    auto preview = std::make_unique<QLabel>(owner, Qt::Tool);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setWindowTitle(QString::fromLatin1(title));
    preview->setAlignment(Qt::AlignCenter);
    // Larger pictures shrink with their proportions kept, and smaller ones are not enlarged. One
    // of 1024 x 276 pixels becomes about 320 x 86, while one of 300 x 200 is shown as it is.
    preview->setPixmap(pixmap.width() > 320 || pixmap.height() > 240
                           ? pixmap.scaled(320, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : pixmap);
    preview->adjustSize();
    preview->show();
    return preview;
}

// Shows the stored picture and asks what to do: answer 1 loads a file, 2 removes the picture, and
// anything else changes nothing. The picture row must exist before that, so a failure there ends
// the call.
void loadPicture(QWidget *editor, const PictureWords &words)
{
    if (!ensurePictureRow())
        return;
    // The preview is held until the function returns, so it stays beside the question, the file
    // dialog and the final message. It keeps showing the picture stored at the start, even after a
    // new one has been written.
    const std::unique_ptr<QLabel> preview = showPicture(editor, storedPicture(words.column), words.question);
    const int answer = gui::ALERTBOX(editor, "Paznja", words.question, {"Ucitaj", "Ponisti", "Odustani"},
                                     gui::sysicon::Question);
    if (answer == 1) {
        const std::optional<std::string> path = gui::prompt().openFileName(
            editor, words.dialogTitle,
            {{"*.bmp", "*.bmp"}, {"*.png", "*.png"}, {"*.jpg", "*.jpg *.jpeg"}});
        if (!path)
            return;
        std::string bytes;
        // Each result but Ok explains itself and returns before storePicture, so a rejected file
        // leaves the stored picture in place.
        switch (readPictureFile(*path, bytes)) {
        case PictureCheck::Ok:
            break;
        case PictureCheck::Unreadable:
            gui::prompt().message(editor, "Paznja", cp852("Fajl nije moguće pročitati."));
            return;
        case PictureCheck::TooLarge:
            gui::prompt().message(editor, "Paznja", "Slika je veca od 1 MB.");
            return;
        case PictureCheck::NotPicture:
            gui::prompt().message(editor, "Paznja", "Fajl nije slika (PNG, JPEG ili BMP).");
            return;
        }
        // Written at once and not by Kraj, so giving up the editor afterwards does not undo it.
        gui::prompt().message(editor, "Paznja", storePicture(words.column, bytes) ? words.stored : words.storeFailed);
    } else if (answer == 2) {
        gui::prompt().message(editor, "Paznja", removePicture(words.column) ? words.removed : words.removeFailed);
    }
}

} // namespace

void TPostavka::LoadLogo()
{
    loadPicture(this, LogoWords);
}

void TPostavka::LoadPecat()
{
    loadPicture(this, PecatWords);
}

// Returns the refusal for the first port out of range and points field at its control; when both
// are in range it returns an empty string and leaves field alone. With both out of range only the
// fiscal device's port is reported, being first in the table.
std::string TPostavka::outOfRange(QWidget *&field) const
{
    const std::pair<gui::SpinButton *, const char *> numbers[] = {
        {EdtFpPort, "Fiskalni uređaj - Komunikacija: Port"},
        {EdtNfPort, "Nefiskalni uređaj: Port"},
    };
    for (const auto &[spin, name] : numbers) {
        if (spin->InRange())
            continue;
        field = spin;
        return cp852("Postavka nije upisana.\nVan opsega: ") + cp852(name) + " (od "
               + std::to_string(gui::SpinButton::Minimum) + " do " + std::to_string(gui::SpinButton::Maximum) + ")";
    }
    return {};
}

bool TPostavka::NumbersInRange()
{
    QWidget *field = nullptr;
    const std::string refusal = outOfRange(field);
    if (refusal.empty())
        return true;
    gui::prompt().message(this, "Paznja", refusal);
    // The pointer needs no test here: outOfRange sets it whenever it returns a text.
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

// Returns true when the user wants to go on typing. Line breaks become ';', the separator the
// added text also uses, so "A\nB" turns into "A;B;;" followed by the closing sentence.
bool TPostavka::keepTyping(const std::string &refusal, QWidget *field)
{
    std::string text = refusal;
    std::replace(text.begin(), text.end(), '\n', ';');
    text += cp852(";;Bez potpune postavke program ne može da radi.");
    // Only the second button gives up. Any other answer keeps the window open, so the editor is
    // not abandoned by accident.
    if (gui::ALERTBOX(this, "Paznja", text, {"~Ispravi", "~Odustani"}, gui::sysicon::Warning) == 2)
        return false;
    if (field)
        field->setFocus(Qt::OtherFocusReason);
    return true;
}

void TPostavka::closeEvent(QCloseEvent *event)
{
    // A number out of range is never written: the window stays with what was typed.
    QWidget *field = nullptr;
    // Decides between two modes. Normally a bad port keeps the window open, while a refusal from
    // Kraj is shown and the window closes anyway. With KeepUntilComplete both kinds of refusal end
    // in keepTyping, and a bad port skips Kraj, so nothing is written in that round.
    std::string refusal = outOfRange(field);
    if (!refusal.empty() && !KeepUntilComplete) {
        // Repeats the check in order to show its message and put the focus on the port.
        NumbersInRange();
        event->ignore();
        return;
    }
    if (refusal.empty()) {
        refusal = Kraj();
        // Read straight after Kraj, which sets it anew on each call; it may be null.
        field = m_missingField;
        if (refusal.empty()) {
            event->accept();
            return;
        }
        if (!KeepUntilComplete) {
            gui::prompt().message(this, "Paznja", refusal);
            event->accept();
            return;
        }
    }
    // At the first start the program cannot go on without a complete row: the owner
    // goes on typing, or gives up.
    if (keepTyping(refusal, field))
        event->ignore();
    else
        event->accept();
}

// Qt's own reject, reached with Escape, hides a dialog without a close event. Going through
// close() sends that way out through closeEvent too, with its checks and its save.
void TPostavka::reject()
{
    close();
}

// Runs the editor until the row is complete or the owner gives up, and returns whether the program
// may go on. KeepUntilComplete has to be set before the window is shown, since closeEvent chooses
// its mode by it.
bool runStartUpSettingsEditor()
{
    TPostavka editor;
    editor.KeepUntilComplete = true;
    editor.Create();
    editor.centerOver();
    editor.ShowModal(editor.EdtPosKli);
    // Taken before Destroy so that the result does not depend on the state of a destroyed window.
    // The message that follows is left out when a quit was already requested.
    const bool ok = editor.Ok;
    editor.Destroy();
    // The owner gave up: the program ends, and says why.
    if (!ok && !gui::quitRequested())
        gui::prompt().message(nullptr, "Paznja", incompleteSettingsMessage(""));
    return ok;
}

} // namespace kelvora
