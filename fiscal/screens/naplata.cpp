/*
 * Lets the user correct a refused payment and repeats until one is accepted. runPaymentCorrection
 * copies the record into the dialog's InpParam, from which OnFormLoad fills the fields and chooses
 * the number picture. Provera, hooked to each field's Valid, works out the total and the change
 * for display. The OK button and the End key lead to Kraj, which collects the fields into OutParam
 * and closes the dialog with 1 only when POVRACAJ accepts. Only then does the caller's record
 * change.
 */
#include "fiscal/screens/naplata.h"

#include "core/codepage.h"
#include "fiscal/placanje.h"
#include "gui/colors.h"
#include "gui/edit_number.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "core/number_picture.h"
#include "gui/resources.h"
#include "gui/text.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const AmountPicture = "999,999.99";

constexpr QSize IconSize{48, 48};
constexpr QSize FieldSize{80, 20};

// The three payment icons: the means of payment with its key in red.
enum class PaymentIcon { Cash, Cheque, Card };

// Drawn by code on a 48 by 48 pixmap: the picture fills the upper part, and the key name is
// centred in the bottom 18 pixels, from y 30.
QPixmap paymentIcon(PaymentIcon kind)
{
    QPixmap pixmap(IconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    const char *keyName = "F5";
    switch (kind) {
    case PaymentIcon::Cash:
        // Three overlapping notes, each 3 to the right and 4 down from the one before and a little
        // lighter (red 90, 120, 150).
        for (int i = 0; i < 3; ++i) {
            p.setBrush(QColor(90 + 30 * i, 170, 100));
            p.drawRect(QRectF(4 + 3 * i, 6 + 4 * i, 34, 18));
        }
        p.setBrush(QColor(230, 240, 220));
        p.drawEllipse(QRectF(19, 17, 10, 10));
        break;
    case PaymentIcon::Cheque:
        keyName = "F6";
        p.setBrush(QColor(250, 248, 225));
        p.drawRect(QRectF(3, 8, 42, 22));
        p.setPen(QPen(QColor(70, 90, 160), 1.5));
        p.drawLine(QPointF(7, 16), QPointF(30, 16));
        p.drawLine(QPointF(7, 22), QPointF(24, 22));
        p.drawLine(QPointF(30, 26), QPointF(41, 24));
        break;
    case PaymentIcon::Card:
        keyName = "F7";
        p.setBrush(QColor(60, 90, 170));
        p.drawRoundedRect(QRectF(10, 4, 34, 22), 3, 3);
        p.setBrush(QColor(200, 150, 40));
        p.drawRoundedRect(QRectF(4, 10, 34, 22), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(4, 14, 34, 4));
        break;
    }
    QFont font = gui::fontFromName("10.Arial Bold");
    p.setFont(font);
    // Set for every kind, since the branches leave different pens behind: the card leaves none at
    // all, and without a pen the text would not be drawn.
    p.setPen(QColor(220, 0, 0));
    p.drawText(QRectF(0, 30, IconSize.width(), 18), Qt::AlignCenter, QString::fromLatin1(keyName));
    return pixmap;
}

QLabel *makeIcon(QWidget *parent, QPoint pos, PaymentIcon kind)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(paymentIcon(kind));
    icon->setAlignment(Qt::AlignCenter);
    gui::setBottomLeftGeometry(icon, pos, IconSize);
    return icon;
}

// The text passes through cp852() first because cp852ToQString expects CP852 bytes; the first
// letter of "Ček" would come out wrong otherwise.
QLabel *makeLabel(QWidget *parent, QPoint pos, QSize size, const char *utf8Text)
{
    auto *label = new QLabel(gui::cp852ToQString(cp852(utf8Text)), parent);
    label->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    gui::setForegroundColor(label, gui::color::DarkRed);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gui::setBottomLeftGeometry(label, pos, size);
    return label;
}

QLabel *makeDisplay(QWidget *parent, QPoint pos)
{
    auto *display = new QLabel(gui::cp852ToQString(formatNumber(Decimal(0), AmountPicture)), parent);
    display->setFont(gui::fontFromName("10.MS Sans Serif Bold"));
    display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gui::setBottomLeftGeometry(display, pos, FieldSize);
    return display;
}

QFrame *makeBar(QWidget *parent, QPoint pos, QSize size)
{
    auto *bar = new QFrame(parent);
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar->setLineWidth(1);
    gui::setBottomLeftGeometry(bar, pos, size);
    return bar;
}

QPushButton *makeButton(QWidget *parent, QPoint pos, const char *caption, const char *font)
{
    auto *button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setFont(gui::fontFromName(font));
    // Enter moves on like Tab; only the dialog's own keys confirm.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBottomLeftGeometry(button, pos, QSize(80, 24));
    return button;
}

void showAmount(QLabel *display, const Decimal &amount, const std::string &picture)
{
    display->setText(gui::cp852ToQString(formatNumber(amount, picture)));
}

// The amount picture, with more places before the point, in groups of three, where an
// amount needs them: every amount due may then be typed as cheque or card.
std::string amountPicture(const Decimal &largest)
{
    // Rounded before the digits are counted, since rounding can add one: 999999.996 becomes
    // 1000000.00, seven places instead of six.
    const std::string plain = plainNumber(largest.abs().round(2), 0);
    const int digits = static_cast<int>(plain.find('.') == std::string::npos ? plain.size() : plain.find('.'));
    const int places = std::max(numberPicture(AmountPicture).integerDigits, digits);
    std::string integer;
    // Built from the right, with a comma put in before the 4th, 7th and further digits. For
    // 1234567.80 the seven places give "9,999,999.99"; an amount of 500 keeps the places of
    // AmountPicture.
    for (int i = 0; i < places; ++i) {
        if (i > 0 && i % 3 == 0)
            integer.insert(0, 1, ',');
        integer.insert(0, 1, '9');
    }
    return integer + ".99";
}

} // namespace

TNaplata::TNaplata(QWidget *owner, QPoint pos, QSize size) : gui::ModalForm(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    SetTitle(cp852("Naplata računa"));
    setWindowIcon(gui::resourceWindowIcon(gui::icon::Pay));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    // The three fields differ only in place and letter. Valid and KeyBoard tie them to Provera and
    // Kraj, and the event filter lets this dialog see a key press before the field does.
    auto amountField = [this](QPoint at, const char *kind) {
        auto *field = new gui::TEditNumber(this, at, FieldSize);
        field->Picture = AmountPicture;
        field->setFocusPolicy(Qt::StrongFocus);
        const std::string letter = kind;
        field->Valid = [this, letter](const Decimal &value, gui::TEditNumber &self) {
            return Provera(&self, letter, value);
        };
        field->KeyBoard = [this](int key, gui::TEditNumber &) {
            if (key == gui::key::End)
                Kraj();
        };
        field->installEventFilter(this);
        return field;
    };

    // Made in the order of the tab stops: cash, cheque, card, OK, Cancel.
    IcoGot = makeIcon(this, QPoint(8, 152), PaymentIcon::Cash);
    LblGot = makeLabel(this, QPoint(60, 180), FieldSize, "Gotovina");
    EdtGot = amountField(QPoint(60, 156), "G");
    IcoCek = makeIcon(this, QPoint(8, 96), PaymentIcon::Cheque);
    LblCek = makeLabel(this, QPoint(60, 124), FieldSize, "Ček");
    EdtCek = amountField(QPoint(60, 100), "C");
    IcoKre = makeIcon(this, QPoint(8, 40), PaymentIcon::Card);
    LblKre = makeLabel(this, QPoint(60, 72), FieldSize, "Kartica");
    EdtKre = amountField(QPoint(60, 48), "K");
    LblIzn = makeLabel(this, QPoint(160, 180), FieldSize, "Iznos računa");
    InfIzn = makeDisplay(this, QPoint(160, 156));
    LblUpl = makeLabel(this, QPoint(160, 124), FieldSize, "Uplata");
    InfUpl = makeDisplay(this, QPoint(160, 100));
    LblPov = makeLabel(this, QPoint(160, 76), QSize(80, 16), "Povraćaj");
    InfPov = makeDisplay(this, QPoint(160, 48));
    // White stands for a change of 0; Provera sets the colour again from the amounts.
    gui::setBackgroundColor(InfPov, gui::color::White);
    Line1 = makeBar(this, QPoint(148, 40), QSize(4, 160));
    Line2 = makeBar(this, QPoint(4, 32), QSize(236, 4));
    BtnOk = makeButton(this, QPoint(60, 4), "END - Ok", "8.MS Sans Serif Bold");
    BtnCancel = makeButton(this, QPoint(160, 4), "ESC - Odustani ", "8.MS Sans Serif");

    connect(BtnOk, &QPushButton::clicked, this, [this] { Kraj(); });
    // Any result but 1 counts as not corrected: runPaymentCorrection then asks again.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { setModalResult(2); });
}

std::string TNaplata::Title() const
{
    return gui::qStringToCp852(windowTitle());
}

void TNaplata::SetTitle(const std::string &title)
{
    setWindowTitle(gui::cp852ToQString(title));
}

void TNaplata::OnFormLoad()
{
    Decimal largest;
    // The largest of these amounts sets one picture for all fields and displays, so that each
    // loaded amount has room. Rac is left out because nothing in the window shows it.
    for (const char *name : {"Izn", "Got", "Cek", "Kre", "Upl"})
        largest = std::max(largest, InpParam->get(name).toNumber().abs());
    m_picture = amountPicture(largest);
    EdtGot->SetData(InpParam->get("Got"), m_picture);
    EdtCek->SetData(InpParam->get("Cek"), m_picture);
    EdtKre->SetData(InpParam->get("Kre"), m_picture);
    showAmount(InfIzn, InpParam->get("Izn").toNumber(), m_picture);
    showAmount(InfUpl, InpParam->get("Upl").toNumber(), m_picture);
    showAmount(InfPov, Decimal(0), m_picture);
}

// Recomputes the display from all three fields, whichever one called it, so the arguments are not
// read. It never refuses a value: too much or too little money is only coloured here, and Kraj
// decides.
bool TNaplata::Provera(gui::TEditNumber *, const std::string &, const Decimal &)
{
    // Rac is passed through and shown nowhere, so it is no part of this sum.
    const Decimal upl = EdtGot->GetData() + EdtCek->GetData() + EdtKre->GetData();
    const Decimal izn = InpParam->get("Izn").toNumber();
    InpParam->set("Upl", upl);
    showAmount(InfUpl, upl, m_picture);
    // With 1000 due, 1200 paid shows 200 on cyan, 900 shows -100 on pink and an exact 1000 shows 0
    // on white.
    gui::setBackgroundColor(InfPov, upl > izn ? gui::color::Cyan : (upl < izn ? gui::color::Pink : gui::color::White));
    showAmount(InfPov, upl - izn, m_picture);
    return true;
}

// Closes the dialog only if POVRACAJ accepts. On refusal that call has already shown its message,
// and the dialog stays open with the typed amounts in place.
void TNaplata::Kraj()
{
    OutParam->set("Izn", InpParam->get("Izn"));
    // The text in the fields now: a value typed just before End counts.
    OutParam->set("Got", EdtGot->GetData());
    OutParam->set("Cek", EdtCek->GetData());
    OutParam->set("Kre", EdtKre->GetData());
    // POVRACAJ counts Rac in the total and judges the combination by it, so it has to travel
    // along.
    OutParam->set("Rac", InpParam->get("Rac"));
    // POVRACAJ replaces this with the sum of the four amounts and adds Pov.
    OutParam->set("Upl", InpParam->get("Upl"));
    if (POVRACAJ(*OutParam))
        setModalResult(1);
}

// Handles the dialog's shortcuts and tells whether the key was one of them. End and Esc press the
// buttons instead of calling Kraj or setModalResult, so key and mouse take the same path.
bool TNaplata::Keyboard(int key)
{
    switch (key) {
    case gui::key::F5:
        EdtGot->setFocus(Qt::ShortcutFocusReason);
        return true;
    case gui::key::F6:
        EdtCek->setFocus(Qt::ShortcutFocusReason);
        return true;
    case gui::key::F7:
        EdtKre->setFocus(Qt::ShortcutFocusReason);
        return true;
    case gui::key::End:
        BtnOk->setFocus(Qt::ShortcutFocusReason);
        BtnOk->click();
        return true;
    case gui::key::Esc:
        BtnCancel->setFocus(Qt::ShortcutFocusReason);
        BtnCancel->click();
        return true;
    // Alt+N sets Fp to false and puts "(N)" before the title; Alt+F sets it to true and shows the
    // title without the mark.
    case gui::key::AltF:
        Fp = true;
        SetTitle(cp852("Naplata računa"));
        return true;
    case gui::key::AltN:
        Fp = false;
        SetTitle(cp852("(N) Naplata računa"));
        return true;
    default:
        return false;
    }
}

bool TNaplata::eventFilter(QObject *watched, QEvent *event)
{
    // A payment is never negative: the minus sign is refused with a word, wherever the
    // cursor stands, rather than taken or dropped without one.
    if (event->type() == QEvent::KeyPress && (watched == EdtGot || watched == EdtCek || watched == EdtKre)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Comparing the text catches the minus of the main keys and of the number pad alike; with
        // Ctrl or Alt held the key is no typed character and passes on.
        if (key->text() == QLatin1String("-") && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            gui::prompt().message(this, "Upozorenje", negativePaymentText());
            // True ends the event here, so the field never sees the minus.
            return true;
        }
    }
    return gui::ModalForm::eventFilter(watched, event);
}

void TNaplata::keyPressEvent(QKeyEvent *event)
{
    const int key = gui::keyCode(*event);
    // Enter on a button presses it: the buttons are no default buttons, so
    // that Enter elsewhere moves on like Tab.
    if (key == gui::key::Enter && (focusWidget() == BtnOk || focusWidget() == BtnCancel)) {
        // The cast holds because the focus widget was just found to be one of the two buttons.
        // Returning afterwards keeps the base class from handling the same Enter as well.
        static_cast<QPushButton *>(focusWidget())->click();
        event->accept();
        return;
    }
    Keyboard(key);
    gui::ModalForm::keyPressEvent(event);
}

void runPaymentCorrection(QWidget *owner, TType &oPay)
{
    // Each round starts a fresh dialog from oPay, which a cancelled round has not changed, so
    // amounts typed before Cancel are gone.
    for (;;) {
        TNaplata dialog(owner);
        dialog.SetTitle("Korektura placanja");
        // Filled before the dialog is created and shown, as OnFormLoad reads these amounts. Pov is
        // left out: POVRACAJ works it out anew.
        for (const char *name : {"Izn", "Got", "Cek", "Kre", "Rac", "Upl"})
            dialog.InpParam->set(name, oPay.get(name));
        dialog.Create();
        dialog.centerOver();
        const int result = dialog.ShowModal(dialog.EdtGot);
        // OutParam by now also holds the Upl and Pov that POVRACAJ wrote.
        if (result == 1)
            oPay.SetData(dialog.OutParam->GetData());
        dialog.Destroy();
        if (result == 1)
            return;
    }
}

} // namespace kelvora::fiscal
