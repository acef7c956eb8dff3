#pragma once

// The on-screen calculator: its arithmetic with the tape (Calculator), its window (TCalc)
// and the driver that runs them and writes the result into a number field (KALKULATOR).
//
//     KALKULATOR(this, numberField);   // returns when the calculator closes

#include "dravlink/decimal.h"
#include "gui/modal_form.h"

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kelvora::grid {

// Keys in, display, tape and entry out; no window. Operators apply strictly left to
// right. A division by zero or a result too large for the 14-character result text shows
// an error on the display and starts afresh (the tape keeps its lines).
class Calculator
{
public:
    enum class Step { Continue, TakeValue };

    // The entry holds at most this many characters besides the blanks before a result.
    static constexpr size_t MaxEntryLength = 14;
    static constexpr int Width = 14;

    // The picture of a number of decimals (0 to 4).
    static std::string pictureFor(int decimals);

    // One key code (characters as CP852 codes, Delete 65582, F12 65659). TakeValue for F12:
    // the caller writes entryValue() where it belongs and closes the calculator.
    Step key(int code);

    const std::string &entry() const { return m_entry; }
    const std::string &display() const { return m_display; }
    // Lines end with CR LF.
    const std::string &tape() const { return m_tape; }
    int decimals() const { return m_decimals; }
    std::string picture() const { return pictureFor(m_decimals); }
    const dravlink::Decimal &accumulator() const { return m_accumulator; }
    char pendingOperator() const { return m_pending; }
    // The number the entry reads as ("" reads as 0).
    dravlink::Decimal entryValue() const;

private:
    void operatorKey(char op);
    void equals();
    // Folds the entry into the accumulator; false (with the error shown) when it cannot.
    bool apply();
    void fail(const char *message);
    void tapeLine(const dravlink::Decimal &value, char mark);
    // The accumulator as the 14-character result text; "" when it does not fit.
    std::string resultText() const;

    std::string m_entry;
    dravlink::Decimal m_accumulator;
    char m_pending = 'Z';
    int m_decimals = 2;
    std::string m_display;
    std::string m_tape;
};

// The calculator's window: a display, a tape and a keypad of 17 buttons. A button sends
// its key as if it were typed; the window does no arithmetic. While the window or one of
// its controls has the focus, every key goes to KeyHandler (Esc closes the window
// instead); keys typed into other windows never reach it.
class TCalc : public gui::TDialog
{
public:
    explicit TCalc(QWidget *owner = nullptr);

    QLabel *oEdit;
    QPushButton *oPb0, *oPb1, *oPb2, *oPb3, *oPb4, *oPb5, *oPb6, *oPb7, *oPb8, *oPb9;
    QPushButton *oPbDec, *oPbMinus, *oPbPlus, *oPbDevide, *oPbMultiplay, *oPbEqval, *oPbClear;
    QPlainTextEdit *oTrack;

    void Create() override;
    // Esc closes; other keys go to KeyHandler.
    void KeyClick(int code);
    // Asks the driver to end: CloseHandler runs once the current event is over.
    void CloseClick();

    std::function<void(int code)> KeyHandler;
    std::function<void()> CloseHandler;

    // Shows the display and tape texts of the calculator.
    void showState(const Calculator &calc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *makeButton(const char *caption, QPoint pos, QSize size, int code);
};

// Opens the calculator over owner (the main window when none) and returns when it
// closes. F12 writes the number on display into target when it is a TEditNumber or a
// TNumSelect and closes; Esc and the close box close without writing.
void KALKULATOR(QWidget *owner = nullptr, QWidget *target = nullptr);

} // namespace kelvora::grid
