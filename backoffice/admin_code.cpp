/*
 * Changes the administrator's log-in code from a small dialog. Upisi passes the three typed texts
 * to changeAdminCode, which compares the new code with its confirmation and then runs one bound
 * update. The outcome comes back as an enum value: success closes the dialog with 1, the others
 * show a message and leave it open.
 */
#include "backoffice/admin_code.h"

#include "dravlink/bound_statement.h"
#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "gui/form_controls.h"
#include "station/code_login.h"
#include "core/text_utils.h"

namespace kelvora {

namespace {

// $1 is the new code and $2 the current one. The row is updated only if the current code matches,
// and "returning" then yields a row, by which the caller recognises success.
const char *const ChangeStatement = "update korisnik set uid=$1::int8\r\n"
                                    "where sifra='000000' and uid=$2::int8\r\n"
                                    "returning sifra;\r\n";

gui::Label *makeLabel(QWidget *parent, QPoint pos, const char *caption)
{
    auto *label = new gui::Label(parent, pos, {80, 20}, caption);
    label->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gui::setForegroundColor(label, gui::color::DarkRed);
    return label;
}

gui::TEditString *makeCodeField(QWidget *parent, QPoint pos)
{
    auto *field = new gui::TEditString(parent, pos, {80, 20});
    // Ten digits reach 9999999999, which a 32-bit integer cannot hold; the int8 casts in the
    // statement can.
    field->Length = 10;
    field->Picture = "@N";
    field->ClrUnSelected = gui::color::EntryBackground;
    field->setEchoMode(QLineEdit::Password);
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

gui::PushButton *makeButton(QWidget *parent, QPoint pos, const char *caption, const char *font)
{
    auto *button = new gui::PushButton(parent, pos, {76, 24}, caption);
    button->setFont(gui::fontFromName(font));
    // Keeps Enter in a code field from pressing a button as the dialog's default.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

} // namespace

AdminCodeChange changeAdminCode(std::string_view stari, std::string_view novi, std::string_view potvrda)
{
    // The texts are compared, not the numbers: "12 " equals "12", but "012" and "12" differ.
    if (trimBlanks(novi) != trimBlanks(potvrda))
        return AdminCodeChange::BadConfirmation;
    // The order of the values follows $1 and $2, new before current; swapped, the statement would
    // look for the new code and write the old one.
    const dravlink::TResultPtr result = dravlink::execBound(ChangeStatement, {codeNumber(novi), codeNumber(stari)});
    // A missing result and one without rows both count as refused. The result must be examined
    // before PGCLOSE releases it.
    const bool changed = result && result->exist();
    dravlink::PGCLOSE(result);
    return changed ? AdminCodeChange::Changed : AdminCodeChange::Refused;
}

TAdminLozinka::TAdminLozinka(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Izmena lozinke"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    LblStari = makeLabel(this, {4, 108}, "Stari UID");
    EdtStari = makeCodeField(this, {88, 108});
    LblNovi = makeLabel(this, {4, 76}, "Novi UID");
    EdtNovi = makeCodeField(this, {88, 76});
    LblPotvrda = makeLabel(this, {4, 52}, "Potvrdi UID");
    EdtPotvrdi = makeCodeField(this, {88, 52});

    auto *line = new gui::Separator(this, {4, 40}, {164, 4});
    line->setFrameShadow(QFrame::Raised);
    StatLine = line;

    auto *ok = makeButton(this, {4, 8}, "Ok", "8.MS Sans Serif Bold");
    // Ok does not close the dialog itself; Upisi sets the modal result, and only after a
    // successful change.
    ok->Activate = [this](gui::PushButton &) { Upisi(); };
    BtnOk = ok;
    auto *cancel = makeButton(this, {92, 8}, "Odustani", "8.MS Sans Serif");
    cancel->Activate = [this](gui::PushButton &) { setModalResult(2); };
    BtnCancel = cancel;

    // Each call links one pair, so together they lead from the current code through both new
    // entries to Ok and then Odustani.
    setTabOrder(EdtStari, EdtNovi);
    setTabOrder(EdtNovi, EdtPotvrdi);
    setTabOrder(EdtPotvrdi, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
}

void TAdminLozinka::Upisi()
{
    switch (changeAdminCode(EdtStari->GetData(), EdtNovi->GetData(), EdtPotvrdi->GetData())) {
    case AdminCodeChange::Changed:
        setModalResult(1);
        break;
    case AdminCodeChange::BadConfirmation:
        gui::prompt().message(this, "Paznja", "Nevalidna potvrda novog UID-a.");
        break;
    case AdminCodeChange::Refused:
        gui::prompt().message(this, "Paznja", "Izmena starog UID-a nije uspela.");
        break;
    }
}

} // namespace kelvora
