/*
 * Checks a number field from its key filter up to its behaviour in a dialog. The first tests call
 * the plain functions, which need no window: numSelectKey decides on one key from the text and
 * selection, and the picture functions read decimals and whole digits from a format text. The
 * fixture then puts the field beside a plain line edit and moves the focus between them. That
 * matters because the field shows a bare number while focused and a padded, grouped one otherwise.
 * Keys go through the filter, whereas setText goes round it.
 */
#include "grid/numselect.h"

#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/gui_harness.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kelvora::grid;
using dravlink::Decimal;
using dravlink::Value;
using kelvora::test::pressKey;
namespace key = kelvora::gui::key;

// The result is the key to carry out, which may differ from the one pressed, or 0 to swallow it.
// The order of the rules counts: a minus after "1" passes, but after "-" it doesn't, though both
// texts have one character, because a minus already in the text is looked at first. For "  12" the
// selection from 2 to 4 covers two characters, as many as the trimmed text has, so it counts as
// the whole.
TEST(NumSelectKeys, RulesByCharacterAndSelection)
{
    struct Case
    {
        // Either a character code or one of the key constants, whose values may lie above 255.
        int key;
        const char *text;
        int start, end; // selection from 0; equal when nothing is selected
        int expected;
        const char *why;
    };
    const Case cases[] = {
        {key::Backspace, "12", 2, 2, key::Backspace, "control keys pass"},
        {key::Enter, "12", 2, 2, key::Enter, ""},
        {key::Delete, "12", 0, 0, key::Delete, "Delete passes"},
        {key::Left, "12", 1, 1, key::Left, "keys above 255 pass"},
        {key::Home, "12", 1, 1, key::Home, ""},
        {'7', "12", 2, 2, '7', "digits pass"},
        {'-', "12", 0, 2, '-', "4a: the whole text selected"},
        {'-', "", 0, 0, '-', "4a: an empty field"},
        {'-', "  12", 2, 4, '-', "4a: counted on the trimmed text"},
        {'-', "123", 0, 2, 0, "4b: part of the text selected"},
        {'-', "12", 0, 0, '-', "4c: caret at the start, no minus yet"},
        {'-', "-12", 0, 0, 0, "4d: a second minus"},
        {'-', "12", 2, 2, 0, "4d: after a text of two characters"},
        {'-', "1", 1, 1, '-', "4e: after one character"},
        {'-', "-", 1, 1, 0, "4d: the text holds a minus"},
        {'.', "12", 2, 2, '.', "5: a point"},
        {',', "12", 2, 2, '.', "5: a comma becomes a point"},
        {'.', "1.2", 3, 3, 0, "5: a second point"},
        {',', "1.2", 3, 3, 0, ""},
        {'a', "12", 2, 2, 0, "6: letters"},
        {' ', "12", 2, 2, 0, "6: blanks"},
        {'+', "12", 2, 2, 0, "6: other signs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numSelectKey(c.key, c.text, c.start, c.end), c.expected) << c.why << " [" << c.text << "]";
}

// The count is of the places after the point; the commas don't matter, and a picture without a
// point gives 0.
TEST(NumSelectKeys, PictureDecimals)
{
    EXPECT_EQ(pictureDecimals("999,999,999.99"), 2);
    EXPECT_EQ(pictureDecimals("999,999.999"), 3);
    EXPECT_EQ(pictureDecimals("999,999"), 0);
}

// "999,999.99" has room for six whole digits, so 999999 fits and 1000000, with seven, doesn't. A
// minus takes no place. ".99" has room for none, which 0 passes and 1 fails. An empty picture and
// "@N" set no limit here.
TEST(NumSelectKeys, ANumberFitsAPictureByItsWholeDigits)
{
    const struct
    {
        const char *number;
        const char *picture;
        bool fits;
    } cases[] = {
        {"999999.99", "999,999.99", true},     {"999999.999", "999,999.99", true}, // decimals round
        {"1000000", "999,999.99", false},      {"-999999", "999,999.99", true},
        {"-1000000", "999,999.99", false},     {"0.5", "999,999.99", true},
        {"0", ".99", true},                    {"1", ".99", false},
        {"999999999.99", "999,999,999.99", true}, {"99999999999999", "999,999,999.99", false},
        {"12345", "@N", true},                 {"12345", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.picture);
        EXPECT_EQ(fitsPicture(dravlink::Decimal::parse(c.number), c.picture), c.fits);
    }
}

namespace {

class NumSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<QDialog>();
        dialog->resize(300, 100);
        field = new TNumSelect(dialog.get(), {4, 60}, {120, 20});
        field->Create();
        next = new QLineEdit(dialog.get());
        next->setGeometry(150, 10, 80, 20);
        next->setFocus(); // not the field: the tests enter it themselves
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    // Sends the characters one by one as key presses, so each passes the key filter. The cast
    // keeps a character above 127 from becoming a negative key where char is signed.
    void type(const std::string &text)
    {
        for (const char c : text)
            pressKey(field, static_cast<unsigned char>(c));
    }

    // Gives the field the focus as the Tab key would. When it has the focus already, nothing
    // changes and the text isn't selected anew.
    void enter()
    {
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // Moves the focus on, which makes the field read its text and show it through the picture
    // again.
    void leave()
    {
        next->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    std::unique_ptr<QDialog> dialog;
    TNumSelect *field = nullptr;
    QLineEdit *next = nullptr;
};

} // namespace

// The text is padded on the left to the full 14 characters: ten blanks and the four of "0.00".
TEST_F(NumSelect, NewFieldShowsZeroThroughThePicture)
{
    EXPECT_EQ(field->Dec, 2);
    EXPECT_EQ(field->maxLength(), 14);
    EXPECT_EQ(field->text(), "          0.00");
    EXPECT_EQ(field->GetData(), Value(0));
    EXPECT_EQ(field->Parent, dialog.get());
}

TEST_F(NumSelect, FocusSelectsAllSoATypedMinusOrDigitReplacesIt)
{
    field->SetData(Value(Decimal::parse("12.5")));
    enter();
    EXPECT_EQ(field->text(), "12.50");
    EXPECT_EQ(field->selectedText(), "12.50");
    // Read while the field still has the focus, so GetData works from the typed text and doesn't
    // wait for the field to be left.
    type("-3");
    EXPECT_EQ(field->GetData(), Value(-3));

    leave();
    field->SetData(12);
    enter();
    // With "12.00" wholly selected, the digit replaces it; with a bare caret it would have been
    // added to the old text.
    type("7");
    EXPECT_EQ(field->text(), "7");
}

TEST_F(NumSelect, MinusRulesWhileTyping)
{
    field->SetData(12);
    enter();
    // Home drops the selection made on entry and puts the caret at 0, so the minus is inserted
    // before the number instead of replacing it.
    pressKey(field, key::Home);
    type("-");
    EXPECT_EQ(field->text(), "-12.00");
    pressKey(field, key::Home);
    type("-");
    EXPECT_EQ(field->text(), "-12.00") << "a second minus is swallowed";

    field->SetData(123);
    enter();
    // Two of the six characters of "123.00" are selected. The swallowed key leaves them in place
    // too.
    field->setSelection(0, 2);
    type("-");
    EXPECT_EQ(field->text(), "123.00") << "a minus over part of the text is swallowed";
}

TEST_F(NumSelect, CommaIsAPointAndOtherCharactersAreSwallowed)
{
    enter();
    // The letters, the blank and the second comma drop out, and the first comma becomes the point:
    // 1, 2, point, 5, 7. Backspace then leaves "12.5", Left puts the caret before the 5 and Delete
    // removes it.
    type("1a 2,5,7x");
    EXPECT_EQ(field->text(), "12.57");
    pressKey(field, key::Backspace);
    pressKey(field, key::Left);
    pressKey(field, key::Delete);
    EXPECT_EQ(field->text(), "12.");
}

TEST_F(NumSelect, ReadingIgnoresGroupSeparatorsAndRoundsToThePicture)
{
    enter();
    // Set directly, the comma is a group separator and is dropped on reading; typed, it would have
    // become a point.
    field->setText("1,234.5");
    leave();
    EXPECT_EQ(field->buffer(), Decimal::parse("1234.50"));
    EXPECT_EQ(field->text(), "      1,234.50");

    field->setText("");
    EXPECT_EQ(field->GetData(), Value(0)) << "an empty field reads 0";

    field->SetData("12.346");
    EXPECT_EQ(field->GetData(), Value(Decimal::parse("12.35")));
    EXPECT_EQ(field->GetData().toNumber().scale(), 2);

    // A picture given with the value replaces the field's own and stays for later values. It has
    // no decimals, so 2.5 is rounded to 3, and the text is now padded to the 7 characters of
    // "999,999".
    field->SetData(Value(Decimal::parse("2.5")), "999,999");
    EXPECT_EQ(field->Dec, 0);
    EXPECT_EQ(field->GetData(), Value(3));
    EXPECT_EQ(field->text(), "      3");
    field->SetData(Value(Decimal::parse("7.4")));
    EXPECT_EQ(field->GetData(), Value(7)) << "later values are whole numbers too";
}

TEST_F(NumSelect, SetDataOnAFocusedFieldShowsThePlainNumber)
{
    enter();
    // While the field has the focus, the number comes without blanks and without the comma, ready
    // for editing.
    field->SetData(Value(Decimal::parse("1500")));
    EXPECT_EQ(field->text(), "1500.00");
    EXPECT_EQ(field->GetData(), Value(1500));
}

TEST_F(NumSelect, EnterMovesOnAndLeavingColoursByValidity)
{
    // The rule sees the number just typed: 5 passes and 0 fails. Its result ends up in Valid and
    // decides which colours the field takes on.
    field->DoValid = [](FieldEditor &e, QWidget *) { return e.GetData().toNumber() > Decimal(0); };
    enter();
    type("5");
    pressKey(field, key::Enter);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(field->Valid);
    EXPECT_EQ(field->palette().color(QPalette::Text), kelvora::gui::toQColor(9));

    enter();
    type("0");
    pressKey(field, key::Enter);
    EXPECT_FALSE(field->Valid);
    EXPECT_EQ(field->palette().color(QPalette::Base), kelvora::gui::toQColor(3));
}
