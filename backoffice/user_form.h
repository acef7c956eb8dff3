#pragma once

// TKorEdit: the form of one waiter-station user. For a new user (InpParam:Mode "U")
// it shows the next free code and "Kreiraj"; for a change it shows the user handed
// in InpParam (the user list's row) and "Izmeni". The user name is checked each
// time its field is left (not empty, not held by another row); "Kreiraj"/"Izmeni"
// writes the row with one statement and ends with 1, a refused write shows
// "Korisnik neuspesno upisan !" and keeps the form open. The password and the
// log-in code travel as bound parameters, so no failure box shows them.

#include "dravlink/decimal.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QFrame;
class QPushButton;

namespace kelvora::gui {
class TBoxGroup;
class TDate;
class TEditNumber;
class TEditString;
class TIcon;
class TImage;
}
namespace kelvora::gui {
class CheckBox;
class Label;
}

namespace kelvora {

// One user's row as the form writes it. Texts as their fields give them (trimmed,
// padded to the field); a picture with no value is written as NULL.
struct UserRecord
{
    std::string sifra;
    std::string username;
    std::string password;
    dravlink::Decimal uid; // 0 or less: NULL
    std::string ime, prezime, jmbg, lkbr;
    std::optional<std::string> foto, potpis;
    bool status = true;
};

// A statement with its parameters bound in order.
struct BoundStatement
{
    std::string sql;
    std::vector<std::optional<std::string>> params;
};

// The insert of a new user or the update of the user by code.
BoundStatement userSaveStatement(bool isNew, const UserRecord &user);
// Runs it; false (after the library's box) when the database refused it.
bool saveUser(bool isNew, const UserRecord &user);

// The next user code: the highest code of korisnik plus one, two digits.
std::string nextUserCode();

// Whether leaving the user-name field looks the name up: always for a new user,
// for a change only when the trimmed name differs from the one handed in.
bool userNameNeedsLookup(std::string_view typed, bool isNew, std::string_view oldName);
// True when any row of korisnik (the administrator's included) has this name.
bool userNameTaken(const std::string &paddedName);

// "[<code>] <user name trimmed> - Ispravka korisnika".
std::string userChangeTitle(const std::string &id, const std::string &userName);

class TKorEdit : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{278, 196};
    static constexpr QSize DefaultSize{640, 260};

    explicit TKorEdit(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::TBoxGroup *GrpOpste = nullptr;
    gui::Label *LblId = nullptr;
    gui::TEditString *EdtId = nullptr;
    gui::Label *LblKorIme = nullptr;
    gui::TEditString *EdtKorIme = nullptr;
    gui::Label *LblLoz = nullptr;
    gui::TEditString *EdtLoz = nullptr;
    gui::Label *LblUuid = nullptr;
    gui::TEditNumber *EdtUuid = nullptr;
    gui::Label *LblStatus = nullptr;
    gui::CheckBox *ChkStatus = nullptr;
    gui::TBoxGroup *GrpLicno = nullptr;
    gui::Label *LblIme = nullptr;
    gui::TEditString *EdtIme = nullptr;
    gui::Label *LblPrez = nullptr;
    gui::TEditString *EdtPrez = nullptr;
    gui::Label *LblDatum = nullptr;
    gui::TDate *EdtDatum = nullptr;
    gui::Label *LblJmbg = nullptr;
    gui::TEditString *EdtJmbg = nullptr;
    gui::Label *LblLkBr = nullptr;
    gui::TEditString *EdtLkBr = nullptr;
    gui::TImage *ImgFoto = nullptr;
    gui::CheckBox *ChkFoto = nullptr;
    gui::TIcon *IcoFoto = nullptr;
    gui::TImage *ImgPotpis = nullptr;
    gui::CheckBox *ChkPotpis = nullptr;
    gui::TIcon *IcoPotpis = nullptr;
    QFrame *StatLine = nullptr;
    gui::Label *LblInfo = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The user-name check, run when the field is left; false keeps the focus there.
    bool pUserName(const std::string &cBuff);
    // Saves: 1 after a successful write.
    void Kraj();

    bool isNew() const;

protected:
    void OnFormLoad() override;
};

} // namespace kelvora
