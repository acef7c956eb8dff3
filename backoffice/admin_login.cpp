#include "backoffice/admin_login.h"

#include "backoffice/bound_statement.h"
#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "shell/form_controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kelvora {

namespace {

const char *const LogInStatement = "select sifra\r\n"
                                   "from korisnik\r\n"
                                   "where sifra='000000' and uid=$1::int8;\r\n";

// ">>": Enter on it checks the code as a click does.
class LogInButton : public shell::PushButton
{
public:
    LogInButton(QWidget *parent, TAdminLogIn *dialog)
        : shell::PushButton(parent, {168, 4}, {20, 20}, ">>"), m_dialog(dialog)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (gui::keyCode(*event) == gui::key::Enter) {
            event->accept();
            m_dialog->LogIn();
            return;
        }
        shell::PushButton::keyPressEvent(event);
    }

private:
    TAdminLogIn *m_dialog;
};

} // namespace

bool adminCodeMatches(std::string_view typed)
{
    const dravlink::TResultPtr result = runBound(LogInStatement, {codeNumber(typed)});
    const bool found = result && result->exist();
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
    setWindowTitle(QStringLiteral("Prijava Administratora"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    IcoLogIn = new shell::PictureStatic(this, {64, 52}, {92, 92}, adminPadlockPicture());

    // Never written: the log-in answers with a message box.
    InfLogIn = new shell::Label(this, {4, 28}, {212, 20});
    InfLogIn->setFont(gui::fontFromName("10.MS Sans Serif Bold"));
    InfLogIn->setAlignment(Qt::AlignCenter);
    gui::setForegroundColor(InfLogIn, gui::color::Red);

    EdtLogIn = new gui::TEditString(this, {60, 4}, {100, 20});
    EdtLogIn->Length = 10;
    EdtLogIn->Picture = "@N";
    EdtLogIn->ClrUnSelected = gui::color::EntryBackground;
    EdtLogIn->setEchoMode(QLineEdit::Password);
    EdtLogIn->setFocusPolicy(Qt::StrongFocus);
    // The check runs first; the field then moves the focus on to ">>".
    EdtLogIn->KeyBoard = [this](int key, gui::TEditString &) {
        if (key == gui::key::Enter)
            LogIn();
    };

    auto *button = new LogInButton(this, this);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    button->Activate = [this](shell::PushButton &) { LogIn(); };
    BtnLogIn = button;

    setTabOrder(EdtLogIn, BtnLogIn);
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
