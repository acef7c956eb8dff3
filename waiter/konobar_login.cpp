/*
 * Checks a typed numeric code against the korisnik table and offers a dialog for entering it. The
 * text is reduced to plain digits, bound to the query, and the first matching row becomes a user
 * object; every kind of failure comes back as the same empty optional. One builder lays out the
 * dialog and wires Enter in the entry, Enter on the button and a click to a single callback. The
 * dialog's callback either hands the user over through OutParam and sets the modal result, or
 * shows a message and puts the focus back for another try.
 */
#include "waiter/konobar_login.h"

#include "core/codepage.h"
#include "dravlink/host.h"
#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "app/appsys.h"
#include "shell/form_controls.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace kelvora {

using dravlink::Value;

namespace {

// The code is bound as $1, never written into the text, so that no failure box
// can show it. The administrator logs in at the back office only: his code is
// no waiter code, and his six-character user code does not fit kasa_dok.kasir.
const char *const LogInStatement = "select sifra, ime, prezime, jmbg, lkbr, encode(foto,'hex') as slika\r\n"
                                   "from korisnik\r\n"
                                   "where uid=$1::int8 and status=true and sifra<>'000000';\r\n";

// The largest code the entry holds has ten digits; it fits int8.
std::string leadingDigits(std::string_view text)
{
    // Skips leading spaces and takes digits up to the first other character, so "  0042x7" gives
    // "42". Blank text, text that starts with a letter, and zeros alone all give "0", so the int8
    // cast in the statement always receives a number.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "0";
    size_t end = first;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    std::string digits(text.substr(first, end - first));
    // With "000" the search finds nothing and the count is capped at the length 3, which empties
    // the string; the next test then turns it into "0".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // An int8 holds every number of 18 digits but not every one of 19, so longer input becomes "0"
    // instead of making the cast fail.
    if (digits.empty() || digits.size() > 18)
        return "0";
    return digits;
}

// Runs the log-in statement; the result stays in db->Result. A failure is shown
// as the library shows those of its own statements.
bool runLogInStatement(const dravlink::TDravlinkPtr &db, const std::string &code)
{
    // The flag stays down while the statement runs. The outcome is kept in a local so that the
    // flag goes up again before returning, after a failure too.
    dravlink::host::setPgReady(false);
    const bool ok = db->report(
        db->execParams(LogInStatement, 1, {}, {std::optional<std::string>(code)}, {}, {}, 0), LogInStatement);
    dravlink::host::setPgReady(true);
    return ok;
}

// A padlock in front of a red folder.
QPixmap padlockIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 20, 20), 1.5));
    p.setBrush(QColor(200, 40, 40));
    QPainterPath folder;
    folder.moveTo(4, 14);
    folder.lineTo(22, 14);
    folder.lineTo(27, 19);
    folder.lineTo(58, 19);
    folder.lineTo(58, 52);
    folder.lineTo(4, 52);
    folder.closeSubpath();
    p.drawPath(folder);
    // Painted over the back of the folder, so only the tab and the top edge stay visible behind
    // this front.
    p.setBrush(QColor(225, 70, 60));
    p.drawRect(QRectF(4, 24, 54, 28));

    p.setPen(QPen(QColor(90, 90, 90), 4));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse. It
    // ends at (26, 32) and (46, 32), where the two lines carry on down to the lock's body at y =
    // 36.
    p.drawArc(QRectF(26, 20, 20, 24), 0, 180 * 16);
    p.drawLine(QPointF(26, 32), QPointF(26, 36));
    p.drawLine(QPointF(46, 32), QPointF(46, 36));
    p.setPen(QPen(QColor(120, 90, 0), 1.5));
    p.setBrush(QColor(235, 190, 40));
    p.drawRoundedRect(QRectF(21, 36, 30, 24), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 0));
    p.drawEllipse(QRectF(33, 42, 6, 6));
    p.drawRect(QRectF(35, 46, 2, 8));
    return pixmap;
}

// ">>": Enter on it logs in as a click does.
class LogInButton : public shell::PushButton
{
public:
    LogInButton(QWidget *parent, std::function<void()> logIn)
        : shell::PushButton(parent, {168, 4}, {20, 20}, ">>"), m_logIn(std::move(logIn))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter is consumed here and never reaches the base class; all other keys do.
        if (gui::keyCode(*event) == gui::key::Enter) {
            event->accept();
            m_logIn();
            return;
        }
        shell::PushButton::keyPressEvent(event);
    }

private:
    std::function<void()> m_logIn;
};

} // namespace

// Gives nullopt without a connection, after a failed statement and for an unknown code alike, so a
// caller cannot tell these apart.
std::optional<TTypePtr> waiterByCode(std::string_view typed)
{
    const dravlink::TDravlinkPtr db = oPg();
    if (!db || !db->Connected())
        return std::nullopt;
    const bool ran = runLogInStatement(db, leadingDigits(typed));
    const dravlink::TResultPtr res = db->Result;
    // The local pointer keeps the result alive while the shared connection object lets go of it.
    db->Result.reset();
    std::optional<TTypePtr> waiter;
    if (ran && res && res->exist()) {
        res->GoTop();
        TTypePtr user = TType::New();
        user->set("Sifra", res->Get(Value("sifra")));
        user->set("Ime", res->Get(Value("ime")));
        user->set("Prezime", res->Get(Value("prezime")));
        user->set("Jmbg", res->Get(Value("jmbg")));
        user->set("LkBr", res->Get(Value("lkbr")));
        // The statement delivers the photo as hex text; it is decoded back to bytes here, and an
        // empty text gives an empty Foto without decoding.
        const std::string slika = res->Get(Value("slika")).toText();
        user->set("Foto", slika.empty() ? std::string() : dravlink::PGDECODE(slika));
        waiter = user;
    }
    // Closed only after the fields have been read, whether or not a row was found.
    dravlink::PGCLOSE(res);
    return waiter;
}

CodeLogInControls buildCodeLogIn(gui::TDialog *dialog, const char *title, QPoint pos, QSize size,
                                 const QPixmap &picture, std::function<void()> logIn)
{
    dialog->setWindowTitle(QString::fromUtf8(title));
    dialog->setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(dialog, gui::color::White);
    gui::setBottomLeftGeometry(dialog, pos, size);
    // Must follow the geometry call, because it freezes the size the dialog has at this moment.
    dialog->setFixedSize(dialog->size());

    CodeLogInControls controls;
    controls.icon = new shell::PictureStatic(dialog, {64, 52}, {92, 92}, picture);

    controls.info = new shell::Label(dialog, {4, 28}, {212, 20});
    controls.info->setFont(gui::fontFromName("10.MS Sans Serif Bold"));
    controls.info->setAlignment(Qt::AlignCenter);
    gui::setForegroundColor(controls.info, gui::color::Red);

    gui::TEditString *entry = new gui::TEditString(dialog, {60, 4}, {100, 20});
    // Ten characters stay well below the 18-digit limit of leadingDigits.
    entry->Length = 10;
    entry->Picture = "@N";
    entry->ClrUnSelected = gui::color::EntryBackground;
    entry->setEchoMode(QLineEdit::Password);
    entry->setFocusPolicy(Qt::StrongFocus);
    // The check runs first; the field then moves the focus on to ">>".
    entry->KeyBoard = [logIn](int key, gui::TEditString &) {
        if (key == gui::key::Enter)
            logIn();
    };
    controls.entry = entry;

    auto *button = new LogInButton(dialog, logIn);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    // Activate covers the click, while LogInButton handles Enter itself; both run a copy of the
    // same callback.
    button->Activate = [logIn](shell::PushButton &) { logIn(); };
    controls.button = button;

    dialog->setTabOrder(entry, button);
    return controls;
}

TKonobarLogIn::TKonobarLogIn(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    // The callback captures this dialog and reads its members only when it runs, by which time the
    // assignments below have filled them.
    const CodeLogInControls controls =
        buildCodeLogIn(this, "Prijava Korisnika", pos, size, padlockIcon(), [this] { LogIn(); });
    IcoLogIn = controls.icon;
    InfLogIn = controls.info;
    EdtLogIn = controls.entry;
    BtnLogIn = controls.button;
}

void TKonobarLogIn::LogIn()
{
    const std::optional<TTypePtr> waiter = waiterByCode(EdtLogIn->GetData());
    if (!waiter) {
        InfLogIn->SetCaption("Nevalidna prijava !");
        EdtLogIn->SetData("");
        EdtLogIn->setFocus(Qt::OtherFocusReason);
        // Enter in the entry moves the focus on once this returns: bring it back.
        QPointer<gui::TEditString> entry(EdtLogIn);
        // Queued, so it runs from the event loop after the key press has been dealt with. The
        // dialog as context drops the call if the dialog is gone, and the QPointer covers an entry
        // destroyed earlier.
        QMetaObject::invokeMethod(
            this,
            [entry] {
                if (entry)
                    entry->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return;
    }
    // OutParam is filled before the modal result is set, so a result of 1 means the user's data is
    // there. A failed try leaves both untouched.
    OutParam->SetData((*waiter)->GetData());
    setModalResult(1);
}

} // namespace kelvora
