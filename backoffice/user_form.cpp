/*
 * Shows one korisnik row for entry or change and writes it back with a single statement. InpParam
 * must be filled before OnFormLoad runs, and its Mode is looked at again when the name is checked
 * and when the row is saved. On saving, Kraj gathers the fields into a UserRecord,
 * userSaveStatement turns that into SQL with parameters, and saveUser runs it; the answer decides
 * whether the dialog closes. The pictures are not part of InpParam: they are read from the table
 * by the user's code and written back with the other columns.
 */
#include "backoffice/user_form.h"

#include "backoffice/catalogue.h"
#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/literals.h"
#include "dravlink/bound_statement.h"
#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/date_edit.h"
#include "gui/edit_number.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/icon.h"
#include "gui/image.h"
#include "gui/prompt.h"
#include "gui/resources.h"
#include "gui/text.h"
#include "gui/form_controls.h"

namespace kelvora {

using dravlink::Value;

namespace {

// Both statements number their parameters alike, so userSaveStatement can fill one list for
// either. $1 is the code of the new row in the insert and the key of the row in the update. A new
// column has to go into both statements and into the list at the same position.
const char *const InsertUser = "insert into korisnik (sifra,username,password,uid,ime,prezime,jmbg,lkbr,potpis,foto,status)\r\n"
                               "values ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11);\r\n";
const char *const UpdateUser = "update korisnik\r\n"
                               "set username=$2, password=$3, uid=$4, ime=$5, prezime=$6, jmbg=$7, lkbr=$8, potpis=$9, "
                               "foto=$10, status=$11\r\n"
                               "where sifra=$1;\r\n";

// Keeps a missing picture apart from an empty one: only a missing value skips the conversion and
// stays without a value.
std::optional<std::string> picture(const std::optional<std::string> &bytes)
{
    if (!bytes)
        return std::nullopt;
    return dravlink::byteaParameter(*bytes);
}

gui::Label *rowLabel(QWidget *box, int y, const char *caption)
{
    // The label ends at x 72 and the field of the same row starts at 76, so a wider label would
    // run into its field.
    auto *label = new gui::Label(box, {8, y}, {64, 20}, caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    gui::setBackgroundColor(label, gui::color::PaleGray);
    gui::setForegroundColor(label, gui::color::DarkRed);
    return label;
}

gui::TEditString *rowText(QWidget *box, int y, int width, int length)
{
    auto *field = new gui::TEditString(box, {76, y}, {width, 20});
    field->Length = length;
    field->ClrUnSelected = gui::color::EntryBackground;
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

gui::PushButton *formButton(QWidget *parent, QPoint pos, const char *caption, const char *font)
{
    auto *button = new gui::PushButton(parent, pos, {100, 24}, caption);
    button->setFont(gui::fontFromName(font));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in an edit field
    // could then press it.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

// A stored picture of the user as hexadecimal text ("" for none).
std::string storedPicture(const char *column, const std::string &sifra)
{
    TQueryPtr q = TQuery::New();
    // A column name cannot be sent as a parameter, so it is joined into the text and must be a
    // constant of the program; the callers pass foto and potpis. The code goes in through set.
    q->Query = std::string("select encode(") + column + ",'hex') as slika\r\nfrom korisnik\r\nwhere sifra=$SIFRA;\r\n";
    q->set("Sifra", sifra);
    const Value hex = dravlink::PGGET(Value(q));
    // A null column is not text, so it ends up as the empty string that OnFormLoad takes for no
    // picture.
    return hex.isText() ? hex.toText() : std::string();
}

} // namespace

BoundStatement userSaveStatement(bool isNew, const UserRecord &user)
{
    BoundStatement st;
    st.sql = isNew ? InsertUser : UpdateUser;
    // The order must follow $1 to $11. A uid of 1234 is sent as "1234" without decimals; the 0
    // that a new user's field starts with is sent as NULL, so leaving the field alone stores no
    // code.
    st.params = {user.sifra,
                 user.username,
                 user.password,
                 user.uid.sign() > 0 ? std::optional<std::string>(user.uid.toString(0)) : std::nullopt,
                 user.ime,
                 user.prezime,
                 user.jmbg,
                 user.lkbr,
                 picture(user.potpis),
                 picture(user.foto),
                 std::string(user.status ? "true" : "false")};
    return st;
}

bool saveUser(bool isNew, const UserRecord &user)
{
    const BoundStatement st = userSaveStatement(isNew, user);
    const dravlink::TResultPtr result = dravlink::execBound(st.sql, {st.params.begin(), st.params.end()});
    // Success is a non-null result; the number of rows written is not looked at.
    const bool ok = result != nullptr;
    dravlink::PGCLOSE(result);
    return ok;
}

std::string nextUserCode()
{
    // Only the highest code counts, so gaps left by deleted users are not filled: with 01, 02 and
    // 05 stored the next one is 06.
    return nextCode(dravlink::PGGET(Value("select max(sifra) as sifra from korisnik;")), 2);
}

bool userNameNeedsLookup(std::string_view typed, bool isNew, std::string_view oldName)
{
    // Both sides are trimmed because the field pads its text: "ANA" from the list and "ANA"
    // followed by seven blanks are the same name. Without this test an unchanged name would be
    // looked up, found in the user's own row and refused as taken.
    return isNew || trimmedText(typed) != trimmedText(oldName);
}

bool userNameTaken(const std::string &paddedName)
{
    TQueryPtr q = TQuery::New();
    q->Query = "select username\r\nfrom korisnik\r\nwhere username=$USERNAME;\r\n";
    q->set("UserName", paddedName);
    const Value found = dravlink::PGGET(Value(q));
    // A text answer counts as taken only when it is not empty, and an array answer always does;
    // any other kind of answer means the name is free.
    if (found.isText())
        return !found.toText().empty();
    return found.isArray();
}

std::string userChangeTitle(const std::string &id, const std::string &userName)
{
    return "[" + id + "] " + trimmedText(userName) + " - Ispravka korisnika";
}

TKorEdit::TKorEdit(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QString());
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    // Fixes the size that the line before has just set, so the two must stay in this order.
    setFixedSize(this->size());

    GrpOpste = new gui::TBoxGroup(this, {4, 56}, {184, 168});
    GrpOpste->setTitle(QStringLiteral("Opste"));
    // The rows of both groups are 28 apart, from 124 for the first in the tab order down to 12 for
    // the last.
    LblId = rowLabel(GrpOpste, 124, "ID *");
    EdtId = rowText(GrpOpste, 124, 40, 2);
    // The code is the key in the update's where clause, so it is shown but cannot be edited; a
    // changed code would address another row.
    EdtId->setReadOnly(true);
    LblKorIme = rowLabel(GrpOpste, 96, "Kor.Ime *");
    EdtKorIme = rowText(GrpOpste, 96, 100, 10);
    EdtKorIme->Picture = "@!";
    EdtKorIme->Valid = [this](const std::string &value, gui::TEditString &) { return pUserName(value); };
    LblLoz = rowLabel(GrpOpste, 68, "Lozinka *");
    EdtLoz = rowText(GrpOpste, 68, 100, 10);
    EdtLoz->Picture = "@!";
    EdtLoz->setEchoMode(QLineEdit::Password);
    LblUuid = rowLabel(GrpOpste, 40, "UUID");
    EdtUuid = new gui::TEditNumber(GrpOpste, {76, 40}, {100, 20});
    EdtUuid->Picture = "999999999";
    EdtUuid->ClrUnSelected = gui::color::EntryBackground;
    EdtUuid->setEchoMode(QLineEdit::Password);
    EdtUuid->setFocusPolicy(Qt::StrongFocus);
    // Zero has to pass, because it stands for no code and is what a new user starts with; only
    // negative numbers are refused.
    EdtUuid->Valid = [](const dravlink::Decimal &value, gui::TEditNumber &) { return value.sign() >= 0; };
    LblStatus = rowLabel(GrpOpste, 12, "Status *");
    ChkStatus = new gui::CheckBox(GrpOpste, {76, 12}, {100, 20});

    GrpLicno = new gui::TBoxGroup(this, {192, 56}, {436, 168});
    GrpLicno->setTitle(QStringLiteral("Licni podaci"));
    LblIme = rowLabel(GrpLicno, 124, "Ime");
    EdtIme = rowText(GrpLicno, 124, 100, 15);
    LblPrez = rowLabel(GrpLicno, 96, "Prezime");
    EdtPrez = rowText(GrpLicno, 96, 100, 15);
    LblDatum = rowLabel(GrpLicno, 68, "Dat.Rodjenja");
    EdtDatum = new gui::TDate(GrpLicno, {76, 68}, {100, 20});
    LblJmbg = rowLabel(GrpLicno, 40, "JMBG");
    EdtJmbg = rowText(GrpLicno, 40, 100, 15);
    LblLkBr = rowLabel(GrpLicno, 12, "Lk.Br.");
    EdtLkBr = rowText(GrpLicno, 12, 100, 10);

    ImgFoto = new gui::TImage(GrpLicno, {184, 36}, {120, 120});
    ChkFoto = new gui::CheckBox(GrpLicno, {184, 12}, {48, 20}, "Foto");
    IcoFoto = new gui::TIcon(GrpLicno, {280, 8}, {24, 24});
    IcoFoto->setIconNumber(gui::icon::Photo);
    // This only fills the picture box. ChkFoto is not ticked here, and Kraj saves the picture only
    // when it is; the signature below works the same way.
    IcoFoto->Activate = [this](QPoint, gui::TIcon &) { ImgFoto->Load(); };
    ImgPotpis = new gui::TImage(GrpLicno, {312, 96}, {120, 60});
    ChkPotpis = new gui::CheckBox(GrpLicno, {316, 72}, {48, 20}, "Potpis");
    IcoPotpis = new gui::TIcon(GrpLicno, {408, 68}, {24, 24});
    IcoPotpis->setIconNumber(gui::icon::Photo);
    IcoPotpis->Activate = [this](QPoint, gui::TIcon &) { ImgPotpis->Load(); };

    auto *line = new gui::Separator(this, {4, 44}, {624, 4});
    line->setFrameShadow(QFrame::Raised);
    StatLine = line;
    LblInfo = new gui::Label(this, {8, 8}, {364, 24}, cp852("Napomena: Sva polja obeležena sa * su obavezna."));
    LblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gui::setForegroundColor(LblInfo, gui::color::DarkGray);

    // The member is a plain QPushButton pointer, so Activate is set through a local pointer of the
    // derived type before the button is stored.
    auto *ok = formButton(this, {404, 8}, "Kreiraj", "8.MS Sans Serif Bold");
    ok->Activate = [this](gui::PushButton &) { Kraj(); };
    BtnOk = ok;
    auto *cancel = formButton(this, {528, 8}, "Odustani", "8.MS Sans Serif");
    cancel->Activate = [this](gui::PushButton &) { setModalResult(2); };
    BtnCancel = cancel;

    QWidget *order[] = {EdtId, EdtKorIme, EdtLoz, EdtUuid, ChkStatus, EdtIme, EdtPrez, EdtDatum,
                        EdtJmbg, EdtLkBr, ChkFoto, ChkPotpis, BtnOk, BtnCancel};
    // Each call puts one widget right after the one before it, so the pairs must be linked from
    // front to back. The icons and picture boxes are not in this chain.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool TKorEdit::isNew() const
{
    const Value mode = InpParam->get("Mode");
    // Only the text "U" means a new user; a missing Mode or any other value means a change.
    return mode.isText() && mode.toText() == "U";
}

void TKorEdit::OnFormLoad()
{
    if (isNew()) {
        setWindowTitle(QStringLiteral("Unos korisnika"));
        EdtId->SetData(nextUserCode());
        ChkStatus->SetData(true);
        EdtUuid->SetData(Value(0));
        BtnOk->setText(QStringLiteral("Kreiraj"));
        return;
    }
    // Columns that are null or not text are shown as empty fields.
    const auto text = [this](const char *name) {
        const Value v = InpParam->get(name);
        return v.isText() ? v.toText() : std::string();
    };
    setWindowTitle(gui::cp852ToQString(userChangeTitle(text("Id"), text("UserName"))));
    BtnOk->setText(QStringLiteral("Izmeni"));
    EdtId->SetData(text("Id"));
    EdtKorIme->SetData(text("UserName"));
    EdtLoz->SetData(text("PassWord"));
    EdtUuid->SetData(InpParam->get("Uid"));
    EdtIme->SetData(text("Ime"));
    EdtPrez->SetData(text("Prezime"));
    EdtJmbg->SetData(text("Jmbg"));
    EdtLkBr->SetData(text("LkBr"));

    // The stored bytes are loaded into the picture box even if the user never touches it, because
    // the update writes both picture columns again and takes them from the boxes.
    const std::string foto = storedPicture("foto", text("Id"));
    ChkFoto->SetData(!foto.empty());
    if (!foto.empty())
        ImgFoto->SetData(dravlink::PGDECODE(foto));
    const std::string potpis = storedPicture("potpis", text("Id"));
    ChkPotpis->SetData(!potpis.empty());
    if (!potpis.empty())
        ImgPotpis->SetData(dravlink::PGDECODE(potpis));
    ChkStatus->SetData(InpParam->get("Status"));
}

bool TKorEdit::pUserName(const std::string &cBuff)
{
    // The empty name is refused first, so it never reaches the database. In the test below, the
    // lookup runs only when userNameNeedsLookup asks for it.
    if (trimmedText(cBuff).empty()) {
        gui::prompt().message(this, "", "Korisnicko ime nesme biti prazno !");
        return false;
    }
    const Value old = InpParam->get("UserName");
    if (userNameNeedsLookup(cBuff, isNew(), old.isText() ? old.toText() : std::string())
        && userNameTaken(cBuff)) {
        gui::prompt().message(this, "", "Korisnicko ime zauzeto !");
        return false;
    }
    return true;
}

void TKorEdit::Kraj()
{
    UserRecord user;
    // The code is trimmed because it serves as the key; the other texts go on as their fields give
    // them.
    user.sifra = trimmedText(EdtId->GetData());
    user.username = EdtKorIme->GetData();
    user.password = EdtLoz->GetData();
    user.uid = EdtUuid->GetData();
    user.ime = EdtIme->GetData();
    user.prezime = EdtPrez->GetData();
    user.jmbg = EdtJmbg->GetData();
    user.lkbr = EdtLkBr->GetData();
    // Without the tick foto keeps no value and the statement writes NULL, so unticking the box on
    // a change removes the stored picture. The signature follows the same rule.
    if (ChkFoto->GetData())
        user.foto = ImgFoto->GetData();
    if (ChkPotpis->GetData())
        user.potpis = ImgPotpis->GetData();
    user.status = ChkStatus->GetData();
    if (saveUser(isNew(), user)) {
        setModalResult(1);
        return;
    }
    gui::prompt().message(this, "", "Korisnik neuspesno upisan !");
}

} // namespace kelvora
