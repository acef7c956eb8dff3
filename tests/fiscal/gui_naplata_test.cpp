// The payment dialog, offscreen: the waiter's flow with its keys, the live
// check, refusals, the fiscal choice and the drivers' payment correction.

#include "fiscal/screens/naplata.h"

#include "core/codepage.h"
#include "fiscal/placanje.h"
#include "gui/edit_number.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "app/appsys.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Decimal;
using kelvora::test::pressKeyOnFocus;

namespace {

// Amounts are written as text, so a value such as 1234.50 never passes through a binary
// floating-point number on its way into the Decimal.
Decimal d(const char *text)
{
    return Decimal::parse(text);
}

// A display's text without the blanks that right-align it.
std::string shown(const QLabel *display)
{
    const std::string text = gui::qStringToCp852(display->text());
    const size_t first = text.find_first_not_of(' ');
    // A display with nothing but blanks gives npos, on which substr would throw; it reads as an
    // empty string instead.
    return first == std::string::npos ? "" : text.substr(first);
}

// Each character goes as its own key press to whatever widget has the focus at that moment, so the
// wanted field must be focused before the call. The cast keeps CP852 letters above 127 from
// becoming negative key codes.
void type(const std::string &text)
{
    for (char c : text)
        pressKeyOnFocus(static_cast<unsigned char>(c));
}

// A test fills the dialog with openForWaiter, plays its keys through run, and then reads OutParam,
// Fp and the displays while the dialog still exists, that is before Destroy.
class GuiNaplata : public ::testing::Test
{
protected:
    void SetUp() override { APPSYS(); }

    // The waiter panel's opening: the whole amount in the cash field.
    void openForWaiter(TNaplata &dlg, const Decimal &total)
    {
        // Izn is the amount due, Got the cash and Upl the sum paid. They start out equal, so the
        // change is zero when the dialog opens: 1234.50 - 1234.50 = 0.00.
        dlg.InpParam->set("Izn", total);
        dlg.InpParam->set("Got", total);
        dlg.InpParam->set("Cek", 0);
        dlg.InpParam->set("Kre", 0);
        dlg.InpParam->set("Rac", 0);
        dlg.InpParam->set("Upl", total);
        dlg.Create();
        dlg.centerOver();
    }

    // Runs the dialog with the focus on the cash field while `keys` acts on it.
    int run(TNaplata &dlg, std::function<void(TNaplata &)> keys)
    {
        // ShowModal returns only when the dialog has ended, so both the watchdog and the callback
        // with the keys must be in place before it is called.
        test::ModalWatchdog watchdog(10);
        // The dialog can be captured by reference because this function is still waiting in
        // ShowModal while the callback runs.
        test::whenModal([&dlg, keys](QWidget *) {
            // The keys go where the focus is: wait until the window system has given it.
            (void)QTest::qWaitFor([&dlg] { return dlg.EdtGot->hasFocus(); }, 15000);
            keys(dlg);
        });
        return dlg.ShowModal(dlg.EdtGot);
    }

    // The order of these two members matters: use takes a reference to boxes, so boxes has to be
    // built first and destroyed last.
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt use{boxes};
};

} // namespace

TEST_F(GuiNaplata, EndAtOnceAcceptsTheWholeAmountInCash)
{
    TNaplata dlg;
    openForWaiter(dlg, d("1234.50"));
    EXPECT_EQ(dlg.Title(), cp852("Naplata računa"));
    EXPECT_EQ(shown(dlg.InfIzn), "1,234.50");
    EXPECT_EQ(shown(dlg.InfPov), "0.00");

    // The focus is recorded inside the callback, because it can only be observed while the dialog
    // is open.
    bool cashHadFocus = false;
    const int result = run(dlg, [&](TNaplata &n) {
        cashHadFocus = QApplication::focusWidget() == n.EdtGot;
        pressKeyOnFocus(gui::key::End);
    });

    EXPECT_TRUE(cashHadFocus);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(dlg.Fp);
    EXPECT_TRUE(boxes.empty());
    const dravlink::NamedValues out = dlg.OutParam->GetData();
    // ASSERT rather than EXPECT: the loop below indexes two arrays of seven entries by the size of
    // out, so a longer result would read past their ends.
    ASSERT_EQ(out.size(), 7u);
    const char *names[] = {"IZN", "GOT", "CEK", "KRE", "RAC", "UPL", "POV"};
    const Decimal values[] = {d("1234.50"), d("1234.50"), 0, 0, 0, d("1234.50"), 0};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].first, names[i]);
        EXPECT_EQ(out[i].second.toNumber(), values[i]) << names[i];
    }
    dlg.Destroy();
}

// The cash is cleared before the card is entered because 500 by card beside 500 in cash would be
// refused: with cash in the split, the card part must stay below the amount due. With cash 0 the
// card stands alone and the change is 500 - 500 = 0.
TEST_F(GuiNaplata, F7CardPaysTheWholeAmount)
{
    TNaplata dlg;
    openForWaiter(dlg, d("500.00"));
    const int result = run(dlg, [](TNaplata &n) {
        type("0"); // replaces the cash, selected on entry
        pressKeyOnFocus(gui::key::F7);
        EXPECT_EQ(QApplication::focusWidget(), n.EdtKre);
        type("500");
        pressKeyOnFocus(gui::key::End);
    });

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dlg.OutParam->get("Got").toNumber(), 0);
    EXPECT_EQ(dlg.OutParam->get("Kre").toNumber(), d("500.00"));
    EXPECT_EQ(dlg.OutParam->get("Pov").toNumber(), 0);
    dlg.Destroy();
}

// Cash of 100 against 250 due gives a change of 100 - 250 = -150, shown on pink. OutParam is
// filled although the result is 2, because End was pressed before Esc; a caller therefore has to
// go by the result and not by whether OutParam holds amounts.
TEST_F(GuiNaplata, EscAfterARefusalCancelsWithTheRefusedSplit)
{
    TNaplata dlg;
    openForWaiter(dlg, d("250.00"));
    std::string change;
    const int result = run(dlg, [&](TNaplata &n) {
        type("100");
        pressKeyOnFocus(gui::key::Tab); // the live check runs as the field is left
        change = shown(n.InfPov);
        EXPECT_EQ(shown(n.InfUpl), "100.00");
        EXPECT_EQ(n.InfPov->palette().color(QPalette::Window), QColor(gui::toQColor(gui::color::Pink)));
        pressKeyOnFocus(gui::key::End);
        EXPECT_EQ(n.ModalResult(), 0); // refused: the dialog stays
        pressKeyOnFocus(gui::key::Esc);
    });

    EXPECT_EQ(result, 2);
    EXPECT_EQ(change, "-150.00");
    // Just one box for two checks: the live check on leaving the field only updates the displays,
    // and the message comes with End.
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Upozorenje");
    // Cash alone below the amount fits none of the allowed combinations.
    EXPECT_EQ(boxes.last().text, "Nekorektno zadata placanja !");
    EXPECT_EQ(dlg.OutParam->get("Got").toNumber(), 100);
    EXPECT_EQ(dlg.OutParam->get("Upl").toNumber(), 100);
    EXPECT_EQ(dlg.OutParam->get("Pov").toNumber(), -150);
    dlg.Destroy();
}

// The change follows the cash: 200 - 180 = 20 after the live check, then 250 - 180 = 70 on End.
// The second entry replaces the 200 and is not appended to it, since coming back with F5 selects
// the field's content again.
TEST_F(GuiNaplata, ChangeShowsOnCyanAndEndInTheFieldConfirmsOnce)
{
    TNaplata dlg;
    openForWaiter(dlg, d("180.00"));
    const int result = run(dlg, [](TNaplata &n) {
        type("200");
        pressKeyOnFocus(gui::key::F6); // leaving the cash field runs the live check
        EXPECT_EQ(shown(n.InfPov), "20.00");
        EXPECT_EQ(n.InfPov->palette().color(QPalette::Window), QColor(gui::toQColor(gui::color::Cyan)));
        pressKeyOnFocus(gui::key::F5);
        type("250"); // typed just before End: counts although no check ran
        pressKeyOnFocus(gui::key::End);
    });

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dlg.OutParam->get("Got").toNumber(), 250);
    EXPECT_EQ(dlg.OutParam->get("Pov").toNumber(), 70);
    dlg.Destroy();
}

// The dialog starts with Fp true. Alt+N turns it off and puts "(N)" before the title, and Alt+F
// undoes both, so the second case must end as if no key had been pressed.
TEST_F(GuiNaplata, AltNAndAltFChooseTheReceiptAndTheTitle)
{
    struct Case
    {
        std::vector<int> keys;
        bool fp;
        const char *title;
    };
    const Case cases[] = {
        {{gui::key::AltN}, false, "(N) Naplata računa"},
        {{gui::key::AltN, gui::key::AltF}, true, "Naplata računa"},
    };
    for (const Case &c : cases) {
        // A new dialog for each case, so the choice made in one cannot carry over into the next.
        TNaplata dlg;
        openForWaiter(dlg, d("90.00"));
        const int result = run(dlg, [&](TNaplata &) {
            for (int key : c.keys)
                pressKeyOnFocus(key);
            pressKeyOnFocus(gui::key::End);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dlg.Fp, c.fp);
        EXPECT_EQ(dlg.Title(), cp852(c.title));
        dlg.Destroy();
    }
}

// Three presses of Enter move from cash to cheque, to card and to the Ok button without closing
// anything; only the fourth, on Ok, accepts. The recorded pointers are compared while the dialog's
// widgets still exist.
TEST_F(GuiNaplata, EnterWalksTheFieldsAndConfirmsOnOk)
{
    TNaplata dlg;
    openForWaiter(dlg, d("75.00"));
    std::vector<QWidget *> walked;
    const int result = run(dlg, [&](TNaplata &) {
        for (int i = 0; i < 3; ++i) {
            pressKeyOnFocus(gui::key::Enter);
            walked.push_back(QApplication::focusWidget());
        }
        pressKeyOnFocus(gui::key::Enter);
    });

    EXPECT_EQ(walked, (std::vector<QWidget *>{dlg.EdtCek, dlg.EdtKre, dlg.BtnOk}));
    EXPECT_EQ(result, 1);
    dlg.Destroy();
}

TEST_F(GuiNaplata, EnterOnCancelCancels)
{
    TNaplata dlg;
    openForWaiter(dlg, d("75.00"));
    const int result = run(dlg, [](TNaplata &n) {
        n.BtnCancel->setFocus();
        pressKeyOnFocus(gui::key::Enter);
    });
    EXPECT_EQ(result, 2);
    // End was not pressed in this run, so OutParam has no entries at all, unlike after a refused
    // End.
    EXPECT_EQ(dlg.OutParam->GetData().size(), 0u);
    dlg.Destroy();
}

TEST_F(GuiNaplata, CorrectionComesBackUntilAcceptedAndTakesTheSplit)
{
    // The device's subtotal is lower than the card payment the waiter made.
    TTypePtr pay = newPlacanje(d("95.00"), 0, 0, d("100.00"));
    // The limit has to be 0 for the refusal: the card is 100.00 - 95.00 = 5.00 over, which the
    // starting limit would let through.
    SysApp()->set("MaxKusurCek", 0);
    ASSERT_FALSE(POVRACAJ(pay));
    // Drops the box that POVRACAJ has just shown, so that the empty check at the end speaks only
    // of the correction dialog.
    boxes.clear();

    std::vector<std::string> titles;
    std::vector<std::string> amounts;
    int runs = 0;
    // A named function object, because it has to queue itself again for the next dialog. A failed
    // ASSERT in here leaves only this callback and not the test.
    std::function<void(QWidget *)> act = [&](QWidget *modal) {
        auto *dlg = dynamic_cast<TNaplata *>(modal);
        ASSERT_NE(dlg, nullptr);
        if (dlg->ModalResult() != 0) { // the cancelled run, not yet hidden
            test::whenModal(act);
            return;
        }
        titles.push_back(dlg->Title());
        amounts.push_back(shown(dlg->InfIzn));
        // Only a dialog that is still open gets this far, so runs counts real openings and not
        // repeated visits to the cancelled one.
        if (++runs == 1) {
            pressKeyOnFocus(gui::key::Esc); // cancelling only brings it back
            test::whenModal(act);
            return;
        }
        pressKeyOnFocus(gui::key::F7);
        type("95");
        pressKeyOnFocus(gui::key::End);
    };
    test::ModalWatchdog watchdog(10);
    test::whenModal(act);
    runPaymentCorrection(nullptr, *pay);

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(titles, (std::vector<std::string>{"Korektura placanja", "Korektura placanja"}));
    EXPECT_EQ(amounts, (std::vector<std::string>{"95.00", "95.00"}));
    EXPECT_TRUE(boxes.empty());
    // The accepted split is read from the record that was passed in: the correction writes into
    // pay itself. The amount due stays 95.00, and 95 by card leaves no change.
    EXPECT_EQ(pay->get("Izn").toNumber(), d("95.00"));
    EXPECT_EQ(pay->get("Kre").toNumber(), 95);
    EXPECT_EQ(pay->get("Upl").toNumber(), 95);
    EXPECT_EQ(pay->get("Pov").toNumber(), 0);
}

// An amount due above the fields' picture (999,999.99) is shown whole, and can be
// split into cheque and card as typed.
TEST_F(GuiNaplata, AnAmountAboveThePictureSplitsIntoChequeAndCard)
{
    struct Case
    {
        const char *cheque;
        const char *card;
    };
    // Both splits add up to the amount due: 1000000 + 500000.50, and 0 + 1500000.50. In the second
    // the cheque is typed as zero, so the card pays alone.
    for (const Case &c : {Case{"1000000", "500000.50"}, Case{"0", "1500000.50"}}) {
        SCOPED_TRACE(std::string(c.cheque) + " / " + c.card);
        boxes.clear();
        TNaplata dlg;
        openForWaiter(dlg, d("1500000.50"));
        EXPECT_EQ(shown(dlg.InfIzn), "1,500,000.50");
        const int result = run(dlg, [&](TNaplata &n) {
            // Cash must go to zero, because cheque and card together already reach the amount and
            // a split with cash beside them would be refused.
            type("0");
            pressKeyOnFocus(gui::key::F6);
            EXPECT_EQ(QApplication::focusWidget(), n.EdtCek);
            type(c.cheque);
            pressKeyOnFocus(gui::key::F7);
            type(c.card);
            // Leaving the card field runs the live check, without which InfUpl would not yet show
            // the new sum.
            pressKeyOnFocus(gui::key::Tab);
            EXPECT_EQ(shown(n.InfUpl), "1,500,000.50");
            pressKeyOnFocus(gui::key::End);
        });
        EXPECT_EQ(result, 1) << (boxes.empty() ? "" : boxes.last().text);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(dlg.OutParam->get("Got").toNumber(), 0);
        EXPECT_EQ(dlg.OutParam->get("Cek").toNumber(), d(c.cheque));
        EXPECT_EQ(dlg.OutParam->get("Kre").toNumber(), d(c.card));
        dlg.Destroy();
    }
}

// A payment is never negative: the minus sign typed into an amount field is refused
// with a word, over the whole amount as after a click into its middle, and the field
// keeps its amount.
TEST_F(GuiNaplata, TheMinusSignIsRefusedWithAMessage)
{
    TNaplata dlg;
    openForWaiter(dlg, d("250.00"));
    std::vector<std::string> seen;
    std::vector<std::string> kept;
    const int result = run(dlg, [&](TNaplata &n) {
        type("-");
        kept.push_back(gui::qStringToCp852(n.EdtGot->text()));
        // Moving the cursor drops the selection made on entry, so the next minus sign is tried
        // between the digits and not over the whole amount.
        n.EdtGot->setCursorPosition(2);
        type("-");
        kept.push_back(gui::qStringToCp852(n.EdtGot->text()));
        pressKeyOnFocus(gui::key::F6);
        // Only the sign is refused; the 5 that follows is accepted, which leaves "5" in the field.
        type("-5");
        kept.push_back(gui::qStringToCp852(n.EdtCek->text()));
        for (const auto &call : boxes.calls())
            seen.push_back(call.title + ": " + call.text);
        EXPECT_EQ(n.ModalResult(), 0);
        pressKeyOnFocus(gui::key::F5);
        // The cash is lowered to match the cheque: 245 + 5 = 250, so End accepts the split with no
        // change.
        type("245");
        pressKeyOnFocus(gui::key::End);
    });
    EXPECT_EQ(result, 1);
    const std::string refusal = "Upozorenje: " + cp852("Plaćanje ne može biti negativan iznos !");
    EXPECT_EQ(seen, (std::vector<std::string>{refusal, refusal, refusal}));
    EXPECT_EQ(kept, (std::vector<std::string>{"250.00", "250.00", "5"}));
    EXPECT_EQ(dlg.OutParam->get("Got").toNumber(), d("245.00"));
    EXPECT_EQ(dlg.OutParam->get("Cek").toNumber(), d("5.00"));
    dlg.Destroy();
}
