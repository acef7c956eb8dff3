/*
 * A desk calculator with a paper tape, in three layers. Calculator works on key codes alone and
 * keeps the entry being typed, the accumulator, the pending operator and the tape. TCalc is its
 * window: an application-wide filter catches the window's keys, its buttons post key codes to the
 * display so that they take the same path, and KeyClick passes them to KeyHandler. KALKULATOR
 * joins the two, redraws through showState after each key, waits in a local event loop and, on
 * F12, puts the entry into the target field.
 */
#include "grid/calculator.h"

#include "grid/numselect.h"
#include "gui/colors.h"
#include "gui/edit_number.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/number_picture.h"
#include "gui/text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace kelvora::grid {

using dravlink::Decimal;

namespace {

// Text already longer than the width comes back uncut; resultText relies on that to notice a
// number that does not fit.
std::string leftPadded(const std::string &text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Leading blanks do not count, because equals leaves a padded result in the entry: "     12.50"
// has a length of 5 against the entry limit.
size_t significantLength(const std::string &entry)
{
    const size_t first = entry.find_first_not_of(' ');
    return first == std::string::npos ? 0 : entry.size() - first;
}

} // namespace

// The pictures are all 14 characters long, trading whole digits for decimals. Two decimals is the
// default case.
std::string Calculator::pictureFor(int decimals)
{
    switch (decimals) {
    case 0:
        return "99,999,999,999";
    case 1:
        return "9999,999,999.9";
    case 3:
        return "99,999,999.999";
    case 4:
        return "9,999,999.9999";
    default:
        return "999,999,999.99";
    }
}

Decimal Calculator::entryValue() const
{
    return Decimal::parse(m_entry);
}

Calculator::Step Calculator::key(int code)
{
    // Steps the decimals through 0 to 4 and back to 0. Only the display shows the message; the
    // entry is untouched and comes back with the next digit.
    if (code == 'D' || code == 'd') {
        m_decimals = (m_decimals + 1) % 5;
        m_display = "decimala-" + std::to_string(m_decimals);
        return Step::Continue;
    }
    // Leaves the state as it is, so a pending operation is not carried out: 5 + 3 F12 hands over
    // 3, the entry.
    if (code == gui::key::F12)
        return Step::TakeValue;
    if (code >= '0' && code <= '9') {
        if (significantLength(m_entry) < MaxEntryLength)
            m_entry += static_cast<char>(code);
        m_display = m_entry;
    } else if (code == ',' || code == '.') {
        // Comma and point both enter a point, and a second one is ignored.
        if (m_entry.find('.') == std::string::npos && significantLength(m_entry) < MaxEntryLength)
            m_entry += '.';
        m_display = m_entry;
    } else if (code == gui::key::Backspace) {
        if (!m_entry.empty())
            m_entry.pop_back();
        m_display = m_entry;
    } else if (code == gui::key::Delete || code == 'C' || code == 'c') {
        // Clears the entry only; the accumulator and the pending operator stay, so a mistyped
        // operand can be typed again.
        m_entry.clear();
        m_display = m_entry;
    } else if (code == '*' || code == '/' || code == '+' || code == '-') {
        operatorKey(static_cast<char>(code));
    } else if (code == gui::key::Enter) {
        equals();
    }
    return Step::Continue;
}

void Calculator::tapeLine(const Decimal &value, char mark)
{
    m_tape += formatNumber(value, picture());
    m_tape += mark;
    m_tape += "\r\n";
}

// An empty string means that the accumulator, written with the chosen decimals, is wider than
// Width. The same number can therefore fit with 0 decimals and not with 4.
std::string Calculator::resultText() const
{
    const std::string text = leftPadded(m_accumulator.toString(m_decimals), Width);
    return text.size() > static_cast<size_t>(Width) ? std::string() : text;
}

// Notes the message on the tape and starts the calculation afresh. After it the callers of apply
// must return at once, or they would print and store a result that no longer exists.
void Calculator::fail(const char *message)
{
    m_tape += leftPadded(message, Width) + "\r\n \r\n";
    m_display = message;
    m_accumulator = Decimal();
    m_pending = 'Z';
    m_entry.clear();
}

// Carries out the operator entered before the current operand, so sums run strictly from left to
// right: 2 + 3 * 4 = gives 20. With 'Z', nothing pending, the entry simply becomes the
// accumulator. False means that fail has already reset everything.
bool Calculator::apply()
{
    const Decimal v = entryValue();
    switch (m_pending) {
    case '+':
        m_accumulator = m_accumulator + v;
        break;
    case '-':
        m_accumulator = m_accumulator - v;
        break;
    case '*':
        m_accumulator = m_accumulator * v;
        break;
    case '/':
        if (v.isZero()) {
            fail("Deljenje nulom");
            return false;
        }
        m_accumulator = m_accumulator / v;
        break;
    default:
        m_accumulator = v;
        break;
    }
    if (resultText().empty()) {
        fail("Prevelik broj");
        return false;
    }
    return true;
}

void Calculator::operatorKey(char op)
{
    // Kept for the tape line, which is written only after apply succeeds; a failed step leaves
    // just the error message.
    const Decimal v = entryValue();
    if (!apply())
        return;
    m_pending = op;
    tapeLine(v, op);
    m_entry.clear();
    m_display = m_entry;
}

// Unlike operatorKey, prints the operand before calculating, so it stands on the tape even above
// an error.
void Calculator::equals()
{
    tapeLine(entryValue(), ' ');
    if (!apply())
        return;
    m_pending = 'Z';
    m_display = formatNumber(m_accumulator, picture());
    tapeLine(m_accumulator, '=');
    m_tape += " \r\n";
    // The result becomes the entry, so the next operator goes on from it. It is the text with the
    // chosen decimals, not the full accumulator: with two decimals, 10 / 3 = leaves 3.33, and * 3
    // = then gives 9.99.
    m_entry = resultText();
}

// The window.

namespace {

QString shownText(const std::string &cp852Text)
{
    return gui::cp852ToQString(cp852Text);
}

} // namespace

TCalc::TCalc(QWidget *owner) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Kalkulator"));
    setFont(gui::fontFromName("8.Arial"));

    oEdit = new QLabel(this);
    gui::setBottomLeftGeometry(oEdit, {8, 176}, {264, 36});
    oEdit->setAutoFillBackground(true);
    gui::setBackgroundColor(oEdit, gui::color::Blue);
    gui::setForegroundColor(oEdit, gui::color::Cyan);
    oEdit->setFont(gui::fontFromName("18.Tahoma Bold"));
    oEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    oPb0 = makeButton("0", {144, 8}, {64, 32}, '0');
    oPb1 = makeButton("1", {144, 40}, {32, 32}, '1');
    oPb2 = makeButton("2", {176, 40}, {32, 32}, '2');
    oPb3 = makeButton("3", {208, 40}, {32, 32}, '3');
    oPb4 = makeButton("4", {144, 72}, {32, 32}, '4');
    oPb5 = makeButton("5", {176, 72}, {32, 32}, '5');
    oPb6 = makeButton("6", {208, 72}, {32, 32}, '6');
    oPb7 = makeButton("7", {144, 104}, {32, 32}, '7');
    oPb8 = makeButton("8", {176, 104}, {32, 32}, '8');
    oPb9 = makeButton("9", {208, 104}, {32, 32}, '9');
    oPbDec = makeButton(".", {208, 8}, {32, 32}, '.');
    oPbMinus = makeButton("-", {240, 136}, {32, 32}, '-');
    oPbPlus = makeButton("+", {240, 72}, {32, 64}, '+');
    oPbDevide = makeButton("/", {176, 136}, {32, 32}, '/');
    oPbMultiplay = makeButton("*", {208, 136}, {32, 32}, '*');
    // The = and C buttons send the codes of Enter and Delete, so they run the same branches as
    // those keys.
    oPbEqval = makeButton("=", {240, 8}, {32, 64}, gui::key::Enter);
    oPbClear = makeButton("C", {144, 136}, {32, 32}, gui::key::Delete);

    oTrack = new QPlainTextEdit(this);
    gui::setBottomLeftGeometry(oTrack, {8, 8}, {135, 160});
    gui::setBackgroundColor(oTrack, gui::color::Blue);
    gui::setForegroundColor(oTrack, gui::color::Neutral);
    oTrack->setFont(gui::fontFromName("8.Courier NEW"));
    oTrack->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    oTrack->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    // Keys of this window only: typed into its controls or sent by its buttons.
    qApp->installEventFilter(this);
}

QPushButton *TCalc::makeButton(const char *caption, QPoint pos, QSize size, int code)
{
    auto *button = new QPushButton(QString::fromLatin1(caption), this);
    gui::setBottomLeftGeometry(button, pos, size);
    button->setAutoDefault(false);
    button->setFont(gui::fontFromName("18.Tahoma"));
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    // Sent to the display, so that a button never types into another window.
    connect(button, &QPushButton::clicked, this, [this, code] { gui::postKeyCode(oEdit, code); });
    return button;
}

void TCalc::Create()
{
    // The window is used without its modal run: Create only places it.
    setFixedSize(288, 254);
}

void TCalc::KeyClick(int code)
{
    if (code == gui::key::Esc) {
        CloseClick();
        return;
    }
    if (KeyHandler)
        KeyHandler(code);
}

// Puts the handler off until the current key or close event has been dealt with; the pointer is
// checked because the window may be gone by then.
void TCalc::CloseClick()
{
    QPointer<TCalc> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->CloseHandler)
            self->CloseHandler();
    });
}

void TCalc::showState(const Calculator &calc)
{
    oEdit->setText(shownText(calc.display()));
    std::string tape = calc.tape();
    std::string lines;
    lines.reserve(tape.size());
    // The text field gives its lines back with a bare line feed, so with the carriage returns left
    // in, the comparison below would find a difference every time.
    for (char c : tape) {
        if (c != '\r')
            lines += c;
    }
    // Set only when the tape has changed, so typing digits does not move a tape the user has
    // scrolled back.
    if (oTrack->toPlainText() != shownText(lines)) {
        oTrack->setPlainText(shownText(lines));
        oTrack->verticalScrollBar()->setValue(oTrack->verticalScrollBar()->maximum());
    }
}

bool TCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sees the events of the whole application; keys for widgets outside this window
    // pass through untouched.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Every key is the calculator's, none a shortcut of another window.
        event->accept();
        // Accepting the override makes the key arrive again as an ordinary KeyPress, which is then
        // handled below.
        return false;
    }
    const int code = gui::keyCode(*static_cast<QKeyEvent *>(event));
    // Every key the calculator takes moves the focus back to its display.
    oEdit->setFocus();
    if (code != 0)
        KeyClick(code);
    // Consumes the key even when it has no code, so nothing is ever typed into the tape field.
    return true;
}

void TCalc::closeEvent(QCloseEvent *event)
{
    // The close box ends the driver's loop; the driver destroys the window.
    event->ignore();
    CloseClick();
}

// The driver.

void KALKULATOR(QWidget *owner, QWidget *target)
{
    if (!owner)
        owner = QApplication::activeWindow();
    // Guarded pointers, because the event loop below lets other code run that may destroy these
    // widgets.
    QPointer<gui::TEditNumber> editNumber = qobject_cast<gui::TEditNumber *>(target);
    QPointer<TNumSelect> numSelect = dynamic_cast<TNumSelect *>(target);
    QPointer<QWidget> ownerGuard(owner);

    Calculator calc;
    // Owned here, though its owner window would delete it with itself.
    auto *window = new TCalc(owner);
    QPointer<TCalc> guard(window);
    QEventLoop loop;
    bool take = false;
    // Captures locals by reference, which holds because the window is deleted before this function
    // returns.
    window->KeyHandler = [&calc, &take, &loop, window](int code) {
        if (calc.key(code) == Calculator::Step::TakeValue) {
            take = true;
            loop.quit();
            return;
        }
        window->showState(calc);
    };
    window->CloseHandler = [&loop] { loop.quit(); };
    window->Create();
    window->centerOver(nullptr);
    window->showState(calc);
    window->show();
    window->activateWindow();
    window->oEdit->setFocus();
    // If the owner takes the window down with it, the loop still has to end; the guard is then
    // empty and nothing is left to delete or fill.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!guard)
        return;
    delete window;

    // The calculator lives outside the window, so its entry can still be read after the delete.
    // Closing by Esc or the close box leaves take false and the field unchanged.
    const Decimal value = calc.entryValue();
    if (take && editNumber)
        editNumber->SetData(dravlink::Value(value));
    else if (take && numSelect)
        numSelect->SetData(dravlink::Value(value));
    // The owner gets the focus only when no target was given.
    if (editNumber)
        editNumber->setFocus();
    else if (!target && ownerGuard)
        ownerGuard->setFocus();
}

} // namespace kelvora::grid
