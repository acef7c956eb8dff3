/*
 * Opens the program's alert box for real and checks its answers, layout and text conversion. A
 * modal call does not return until the box is answered, so each test first hands whenModal a
 * callback that inspects the box and then presses a key, clicks a button or closes it; the return
 * value is checked afterwards. Layout tests skip the modal run: they fill a TAlert, call Create()
 * and measure the result. Where a ScriptedPrompt is in scope, the answer comes from the script and
 * the recorded request is checked instead of a window.
 */
#include "gui_harness.h"

#include "core/codepage.h"
#include "dravlink/value.h"
#include "gui/alert_box.h"
#include "gui/fonts.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kelvora;
using namespace kelvora::gui;
using kelvora::test::ModalWatchdog;
using kelvora::test::pressKey;
using kelvora::test::whenModal;

namespace {

// The order matters: an answer is the button's position counted from 1, so here "Ne" gives 1 and
// "Da" gives 2, while 0 stands for a box left without a button.
const std::vector<std::string> kNeDa = {"Ne", "Da"};

TAlert *alertOf(QWidget *modal)
{
    auto *box = qobject_cast<TAlert *>(modal);
    // EXPECT records the failure but does not stop, so a wrong window still comes back as nullptr
    // and the caller has to deal with it.
    EXPECT_NE(box, nullptr) << "the modal window is no TAlert";
    return box;
}

// Presses a key on the button that has the focus once the box has given it.
void pressOnFocusedButton(QWidget *modal, int key)
{
    TAlert *box = alertOf(modal);
    if (!box)
        return;
    (void)QTest::qWaitFor([box] { return box->aPushBtn().front()->hasFocus(); }, 15000);
    // Focus can still be missing when the wait runs out; the key then goes to the box itself, so
    // pressKey never gets a null widget.
    pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : box, key);
}

} // namespace

TEST(GuiAlertBox, Answers)
{
    ModalWatchdog watchdog(10);
    QWidget owner;

    // Enter answers with the first button, which has the focus.
    whenModal([](QWidget *box) { pressOnFocusedButton(box, key::Enter); });
    EXPECT_EQ(showAlertBox(&owner, "Paznja", "Obrisati artikal ?", kNeDa, sysicon::Question), 1);

    whenModal([](QWidget *box) { kelvora::test::clickButton(box, QStringLiteral("Da")); });
    EXPECT_EQ(showAlertBox(&owner, "Paznja", "Obrisati artikal ?", kNeDa, sysicon::Question), 2);

    whenModal([](QWidget *box) { pressOnFocusedButton(box, key::Esc); });
    EXPECT_EQ(showAlertBox(&owner, "Paznja", "Obrisati artikal ?", kNeDa, sysicon::Question), 0);

    whenModal([](QWidget *box) { box->close(); });
    EXPECT_EQ(showAlertBox(&owner, "Paznja", "Obrisati artikal ?", kNeDa, sysicon::Question), 0);

    // Enter on the button that has the focus, wherever Tab took it.
    whenModal([](QWidget *modal) {
        TAlert *box = alertOf(modal);
        (void)QTest::qWaitFor([box] { return box->aPushBtn().front()->hasFocus(); }, 15000);
        // Two Tabs from the first of three buttons lead to the third, hence the expected answer 3.
        // The focus widget is read afresh for each key because the Tab before it has moved the
        // focus.
        pressKey(box->aPushBtn().front(), key::Tab);
        pressKey(QApplication::focusWidget(), key::Tab);
        pressKey(QApplication::focusWidget(), key::Enter);
    });
    EXPECT_EQ(showAlertBox(&owner, "Dnevni izvestaj", "Stampati ?", {"Ne", "Nefiskalni", "Fiskalni"},
                           sysicon::Question),
              3);
    EXPECT_FALSE(watchdog.fired());
}

TEST(GuiAlertBox, DefaultsAndCaptionsThatCannotBeLaidOut)
{
    ModalWatchdog watchdog(10);
    // No arguments: a box titled " ", no text, one "Ok".
    whenModal([](QWidget *modal) {
        TAlert *box = alertOf(modal);
        EXPECT_EQ(box->windowTitle(), QStringLiteral(" "));
        EXPECT_TRUE(box->lines().empty());
        ASSERT_EQ(box->aPushBtn().size(), 1u);
        EXPECT_EQ(box->aPushBtn().front()->text(), QStringLiteral("&Ok"));
        pressOnFocusedButton(box, key::Enter);
    });
    EXPECT_EQ(ALERTBOX(), 1);
    whenModal([](QWidget *box) { pressOnFocusedButton(box, key::Esc); });
    EXPECT_EQ(ALERTBOX(), 0);

    // An empty list and a list whose one caption is empty must both end up with the single "&Ok"
    // button, which answers 1.
    for (const std::vector<std::string> &captions : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
        whenModal([](QWidget *modal) {
            TAlert *box = alertOf(modal);
            ASSERT_EQ(box->aPushBtn().size(), 1u);
            EXPECT_EQ(box->aPushBtn().front()->text(), QStringLiteral("&Ok"));
            pressOnFocusedButton(box, key::Enter);
        });
        EXPECT_EQ(ALERTBOX(nullptr, "Paznja", "Nema odgovora", captions), 1);
    }
    EXPECT_FALSE(watchdog.fired());
}

TEST(GuiAlertBox, ButtonsAreEquallyWideFromTheLongestCaption)
{
    TAlert box;
    box.cText = "Dnevni izvestaj ?";
    box.aCaption = {"Ne", "Nefiskalni", "Fiskalni"};
    box.Create();

    const QFontMetricsF metrics(fontFromName("8.MS Sans Serif Bold"));
    // The longest caption sets the width of all the buttons. If "Nefiskalni" measured 60 pixels,
    // each button would be 90 wide with a gap of 9, so the left edges would lie 99 apart.
    const double bw = 1.5 * metrics.horizontalAdvance(QStringLiteral("Nefiskalni"));
    const double bh = 2.0 * metrics.height();
    EXPECT_DOUBLE_EQ(box.buttonSize().width(), bw);
    EXPECT_DOUBLE_EQ(box.buttonGap(), bw / 10);
    ASSERT_EQ(box.aPushBtn().size(), 3u);
    for (QPushButton *button : box.aPushBtn()) {
        // Widget geometry is in whole pixels while the computed sizes are fractional, hence the
        // tolerance of one pixel.
        EXPECT_NEAR(button->width(), bw, 1.0);
        EXPECT_NEAR(button->height(), bh, 1.0);
        EXPECT_FALSE(button->autoDefault());
    }
    const auto &b = box.aPushBtn();
    EXPECT_NEAR(b[1]->x() - b[0]->x(), bw + bw / 10, 1.0);
    EXPECT_NEAR(b[2]->x() - b[1]->x(), bw + bw / 10, 1.0);
    // The row stands half a button height above the bottom.
    EXPECT_NEAR(box.height() - b[0]->geometry().bottom() - 1, bh / 2, 1.0);
}

TEST(GuiAlertBox, TextLinesAndBoxSize)
{
    TAlert box;
    // The empty piece between the two semicolons is kept as a line holding one space, while the
    // closing semicolon adds no line: three lines in all.
    box.cText = cp852("Prva linija;;Treća, najduža linija teksta;");
    box.aCaption = kNeDa;
    box.Create();
    // Create() uses up cText, so afterwards the text can only be read from lines().
    EXPECT_TRUE(box.cText.empty());

    const auto &lines = box.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Prva linija");
    EXPECT_EQ(lines[1].text, " ");
    EXPECT_EQ(lines[2].text, cp852("Treća, najduža linija teksta"));
    const QFontMetricsF metrics(fontFromName("10.MS Sans Serif Bold"));
    // The line holds code page bytes, but its width must be that of the Unicode text that is
    // drawn, so the expected value is measured on the QString.
    EXPECT_DOUBLE_EQ(lines[2].width, metrics.horizontalAdvance(QStringLiteral("Treća, najduža linija teksta")));
    // Left-aligned, the first at the top, 2 pixels apart.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].pos.x(), lines[0].pos.x());
        EXPECT_DOUBLE_EQ(lines[i - 1].pos.y() - lines[i].pos.y(), lines[i].height + 2);
    }
    // As wide as the longest line plus 65: the two buttons are narrower.
    EXPECT_EQ(box.width(), static_cast<int>(std::ceil(lines[2].width + 65)));

    // One long line makes a wide box; nothing wraps.
    TAlert wide;
    wide.cText = std::string(300, 'W');
    wide.Create();
    ASSERT_EQ(wide.lines().size(), 1u);
    EXPECT_GT(wide.width(), wide.lines()[0].width);

    std::string text = "a;b";
    // CutStr returns the piece before the separator and removes both from its argument. Without a
    // separator it returns the whole text and leaves the argument empty, which can end a splitting
    // loop.
    EXPECT_EQ(TAlert::CutStr(";", text), "a");
    EXPECT_EQ(text, "b");
    EXPECT_EQ(TAlert::CutStr(";", text), "b");
    EXPECT_EQ(text, "");
}

// Every question of the program is the program's own box, and the focus
// comes back afterwards.
TEST(GuiAlertBox, QuestionsGoThroughThePromptService)
{
    ModalWatchdog watchdog(10);
    QWidget owner;
    auto *field = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    // A widget can only hold the keyboard focus in an active window, so this must come before
    // setFocus() for the later check to mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, 15000));
    field->setFocus();
    (void)QTest::qWaitFor([field] { return field->hasFocus(); }, 15000);

    whenModal([field](QWidget *modal) {
        TAlert *box = alertOf(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Pažnja"));
        EXPECT_EQ(box->owner(), field->window());
        kelvora::test::clickButton(box, QStringLiteral("Da"));
    });
    EXPECT_EQ(ALERTBOX(&owner, cp852("Pažnja"), "Obrisati stavku ?", kNeDa), 2);
    (void)QTest::qWaitFor([field] { return field->hasFocus(); }, 15000);
    EXPECT_TRUE(field->hasFocus());

    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    answers.answer(std::string("Da"));
    EXPECT_EQ(ALERTBOX(&owner, "Paznja", "Obrisati stavku ?", kNeDa), 2);
    EXPECT_EQ(answers.last().title, "Paznja");
    // The call names no icon, so this also pins the question icon as the default.
    EXPECT_EQ(answers.last().sysIcon, sysicon::Question);
    EXPECT_FALSE(watchdog.fired());
}

// Lines and captions of the Windows code page: two lines under each other,
// the caller's captions converted, the answer by button or 0 when closed.
TEST(GuiAlertBox, MojAlerShowsWindowsTextAsLines)
{
    ModalWatchdog watchdog(10);
    // A \x escape takes in every hex digit that follows, so the letter after each one must not be
    // 0-9 or a-f; otherwise the literal has to be split.
    const std::vector<std::string> lines = {"Brisanje ra\xE8una", "Pa\x9Enja: nema povratka"};
    const dravlink::Value unused;
    struct Case
    {
        std::function<void(QWidget *)> answer;
        int expected;
    };
    const std::vector<Case> cases = {
        {[](QWidget *box) { kelvora::test::clickButton(box, QStringLiteral("Da")); }, 1},
        {[](QWidget *box) { kelvora::test::clickButton(box, QStringLiteral("Ne")); }, 2},
        {[](QWidget *box) { box->close(); }, 0},
    };
    for (const Case &c : cases) {
        // Built anew for each case because MOJ_ALER converts the caller's captions in place.
        std::vector<std::string> captions = {"Da", "Ne"};
        whenModal([&c](QWidget *modal) {
            TAlert *box = alertOf(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Račun"));
            ASSERT_EQ(box->lines().size(), 2u);
            EXPECT_EQ(box->lines()[0].text, cp852("Brisanje računa"));
            EXPECT_EQ(box->lines()[1].text, cp852("Pažnja: nema povratka"));
            EXPECT_GT(box->lines()[0].pos.y(), box->lines()[1].pos.y());
            c.answer(modal);
        });
        EXPECT_EQ(MOJ_ALER("Ra\xE8un", unused, lines, captions), c.expected);
    }

    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    // The script names the button by its caption, and its third place in the list gives the 3
    // expected below.
    answers.answer(std::string("Odustani"));
    std::vector<std::string> captions = {"U\xE8itaj", "Poni\x9Atiti", "Odustani"};
    QWidget owner;
    EXPECT_EQ(MOJ_ALER("Logo", unused, {"Slika"}, captions, &owner), 3);
    // After the call the caller's own vector holds the converted captions, the same ones the
    // prompt was given.
    EXPECT_EQ(captions, (std::vector<std::string>{cp852("Učitaj"), cp852("Poništiti"), "Odustani"}));
    EXPECT_EQ(answers.last().owner, &owner);
    EXPECT_EQ(answers.last().text, "Slika");
    EXPECT_EQ(answers.last().buttons, captions);
    EXPECT_EQ(answers.last().sysIcon, sysicon::Question);
    EXPECT_FALSE(watchdog.fired());
}
