/*
 * Asks for the administrator's code and checks it against one row of the database. The constructor
 * takes its controls from buildCodeLogIn, whose button and entry lead to LogIn. LogIn hands the
 * raw text of the field to adminCodeMatches, and the dialog closes only when that returns true.
 */
#include "backoffice/admin_login.h"

#include "dravlink/bound_statement.h"
#include "dravlink/statements.h"
#include "gui/edit_string.h"
#include "gui/prompt.h"
#include "gui/form_controls.h"
#include "station/code_login.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvora {

namespace {

// Both conditions must hold, so a code that belongs to another row of korisnik finds nothing here.
// The cast makes the text parameter compare as a number.
const char *const LogInStatement = "select sifra\r\n"
                                   "from korisnik\r\n"
                                   "where sifra='000000' and uid=$1::int8;\r\n";

} // namespace

bool adminCodeMatches(std::string_view typed)
{
    const dravlink::TResultPtr result = dravlink::execBound(LogInStatement, {codeNumber(typed)});
    const bool found = result && result->exist();
    // found has to be read before this point, because the result is released here.
    dravlink::PGCLOSE(result);
    return found;
}

QPixmap adminPadlockPicture()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 20, 20), 1.5));
    p.setBrush(QColor(200, 30, 30));
    QPainterPath folder;
    folder.moveTo(4, 12);
    folder.lineTo(24, 12);
    folder.lineTo(29, 18);
    folder.lineTo(60, 18);
    folder.lineTo(60, 56);
    folder.lineTo(4, 56);
    folder.closeSubpath();
    p.drawPath(folder);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
    // ellipse. Its ends lie at y = 20 + 22 / 2 = 31, where the two straight lines start.
    p.drawArc(QRectF(23, 20, 18, 22), 0, 180 * 16);
    p.drawLine(QPointF(23, 31), QPointF(23, 36));
    p.drawLine(QPointF(41, 31), QPointF(41, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(18, 35, 28, 18), 3, 3);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QRectF(29, 40, 6, 6));
    return pixmap;
}

TAdminLogIn::TAdminLogIn(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    const CodeLogInControls controls =
        buildCodeLogIn(this, "Prijava Administratora", pos, size, adminPadlockPicture(), [this] { LogIn(); });
    IcoLogIn = controls.icon;
    // Never written: the log-in answers with a message box.
    InfLogIn = controls.info;
    EdtLogIn = controls.entry;
    BtnLogIn = controls.button;
}

void TAdminLogIn::LogIn()
{
    if (adminCodeMatches(EdtLogIn->GetData())) {
        setModalResult(1);
        return;
    }
    gui::prompt().message(this, "Paznja", "Nevalidna prijava.");
}

} // namespace kelvora
