// The calculator window and its driver: keys and buttons alike, F12 writing into a number
// field, Esc and the close box writing nothing, and keys of other windows left alone.

#include "grid/calculator.h"

#include "gui/edit_number.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "gui/text.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kelvora;
using namespace kelvora::grid;
using dravlink::Decimal;
using dravlink::Value;

namespace {

// Looks through the top-level windows because KALKULATOR hands out no pointer. Hidden ones are
// passed over, so a closed calculator that still exists does not count as open.
TCalc *openCalculator()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *calc = dynamic_cast<TCalc *>(w); calc && calc->isVisible())
            return calc;
    }
    return nullptr;
}

// Runs KALKULATOR and acts on its window once it is open; a calculator still open after
// a few seconds is closed and the test fails.
void runCalculator(QWidget *owner, QWidget *target, const std::function<void(TCalc &)> &whileOpen)
{
    test::ModalWatchdog watchdog(20);
    bool acted = false;
    // KALKULATOR blocks until its window closes, so the action is queued first and runs from the
    // event loop inside that call. The captures by reference stay valid for the same reason.
    QTimer::singleShot(0, [&] {
        TCalc *calc = openCalculator();
        // A failed ASSERT leaves just this lambda; acted then stays false and the check after
        // KALKULATOR reports it as well.
        ASSERT_NE(calc, nullptr);
        acted = true;
        whileOpen(*calc);
    });
    // Being local, the timer dies on return and cannot fire into a later run.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (TCalc *calc = openCalculator()) {
            ADD_FAILURE() << "the calculator did not close";
            calc->CloseClick();
        }
    });
    rescue.start(5000);
    KALKULATOR(owner, target);
    EXPECT_TRUE(acted);
    EXPECT_EQ(openCalculator(), nullptr);
}

void typeKeys(TCalc &calc, std::initializer_list<int> codes)
{
    for (int code : codes)
        test::pressKey(calc.oEdit, code);
}

std::string display(TCalc &calc)
{
    return gui::qStringToCp852(calc.oEdit->text());
}

class CalculatorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.resize(300, 100);
        field = new gui::TEditNumber(&owner, {10, 10}, {120, 20});
        field->Create();
        other = new QLineEdit(&owner);
        owner.show();
        // The starting 7 is what a run that writes nothing must leave behind.
        field->SetData(Value(7));
    }

    QDialog owner;
    gui::TEditNumber *field = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(CalculatorWindow, TypedKeysComputeAndF12WritesTheResult)
{
    runCalculator(&owner, field, [&](TCalc &calc) {
        EXPECT_EQ(calc.windowTitle(), QStringLiteral("Kalkulator"));
        EXPECT_EQ(calc.size(), QSize(288, 254));
        typeKeys(calc, {'1', '2', '.', '5', '*', '2', gui::key::Enter});
        EXPECT_EQ(display(calc), "         25.00");
        // The text widget hands back line ends as a single \n, where the tape itself has \r\n.
        EXPECT_EQ(gui::qStringToCp852(calc.oTrack->toPlainText()),
                  "         12.50*\n          2.00 \n         25.00=\n \n");
        typeKeys(calc, {gui::key::F12});
    });
    EXPECT_EQ(field->GetData(), Decimal(25));
    EXPECT_EQ(owner.focusWidget(), field);
}

TEST_F(CalculatorWindow, ButtonsActLikeTheirKeys)
{
    runCalculator(&owner, field, [&](TCalc &calc) {
        // 10/4 entered by button, with the result shown to two decimals.
        for (QPushButton *b : {calc.oPb1, calc.oPb0, calc.oPbDevide, calc.oPb4, calc.oPbEqval})
            b->click();
        QApplication::processEvents();
        EXPECT_EQ(display(calc), "          2.50");
        calc.oPbClear->click();
        calc.oPb9->click();
        calc.oPbDec->click();
        calc.oPb5->click();
        QApplication::processEvents();
        EXPECT_EQ(display(calc), "9.5");
        calc.oPbMinus->click();
        calc.oPbPlus->click();
        calc.oPbMultiplay->click();
        QApplication::processEvents();
        // The first calculation takes 50 characters: three lines of 14 + 1 + 1 and a last one of
        // 2. Plus and Multiply come with an empty entry, so each adds a line of 0.00.
        EXPECT_EQ(gui::qStringToCp852(calc.oTrack->toPlainText()).substr(50),
                  "          9.50-\n          0.00+\n          0.00*\n");
        // Esc closes without writing.
        typeKeys(calc, {gui::key::Esc});
    });
    EXPECT_EQ(field->GetData(), Decimal(7));
}

TEST_F(CalculatorWindow, TheCloseBoxWritesNothingAndKeysOfOtherWindowsStayThere)
{
    runCalculator(&owner, field, [&](TCalc &calc) {
        typeKeys(calc, {'4'});
        // These keys go straight to the other field while the calculator is open. Had it taken
        // them, its display would read something other than 4.
        test::pressKey(other, '5');
        test::pressKey(other, gui::key::Enter);
        EXPECT_EQ(other->text(), QStringLiteral("5"));
        EXPECT_EQ(display(calc), "4");
        calc.close();
    });
    EXPECT_EQ(field->GetData(), Decimal(7));
}

TEST_F(CalculatorWindow, WithoutANumberFieldF12OnlyCloses)
{
    runCalculator(&owner, other, [&](TCalc &calc) {
        typeKeys(calc, {'3', gui::key::F12});
    });
    EXPECT_EQ(other->text(), QString());
    // Neither an owner nor a target: F12 must still close the window, which runCalculator checks
    // on return.
    runCalculator(nullptr, nullptr, [&](TCalc &calc) { typeKeys(calc, {'3', gui::key::F12}); });
}

} // namespace
