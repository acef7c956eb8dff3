/*
 * Checks a text field whose contents are CP852 strings of a fixed length. Typed keys pass through
 * a picture, and GetData pads or cuts the text to Length. Entering runs When and then OnFocusIn;
 * leaving runs Valid and then OnFocusOut, and either When or Valid can say no and stop its pair.
 * The shared form logs these callbacks, so that the tests can compare their exact order across two
 * fields, and most wait for the focus to settle first.
 */
#include "gui_harness.h"

#include "core/codepage.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/keys.h"
#include "gui/modal_form.h"
#include "gui/text.h"
#include "core/text_picture.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;
using kelvora::test::ModalWatchdog;
using kelvora::test::pressKey;
using kelvora::test::whenModal;

namespace {

// Types program text, one key per character.
void typeText(QWidget *w, const std::string &cp852Text)
{
    // CP852 has one byte for a character, so a loop over bytes types whole letters. Without the
    // cast, č would become a negative key.
    for (const char c : cp852Text)
        pressKey(w, static_cast<unsigned char>(c));
}

QColor background(const QWidget *w)
{
    // The fields show their focus by changing this palette colour, so no pixels need to be read.
    return w->palette().color(QPalette::Base);
}

// A shown, active form with two text fields; every callback is logged.
struct TwoFields
{
    ModalForm form;
    TEditString *first;
    TEditString *second;
    std::vector<std::string> log;

    TwoFields()
    {
        form.resize(300, 120);
        first = new TEditString(&form, QPoint(10, 80), QSize(120, 22));
        second = new TEditString(&form, QPoint(10, 40), QSize(120, 22));
        watch(first, "first");
        watch(second, "second");
    }

    // The handlers keep a pointer to this form, so a TwoFields must stay where it was built. The
    // name is copied, because the parameter is gone when they run. A test may replace one of them
    // before show().
    void watch(TEditString *field, const std::string &name)
    {
        field->When = [this, name](const std::string &, TEditString &) {
            log.push_back(name + ".When");
            return true;
        };
        field->OnFocusIn = [this, name](TEditString &) { log.push_back(name + ".OnFocusIn"); };
        field->Valid = [this, name](const std::string &, TEditString &) {
            log.push_back(name + ".Valid");
            return true;
        };
        field->OnFocusOut = [this, name](TEditString &) { log.push_back(name + ".OnFocusOut"); };
    }

    void show()
    {
        form.Create();
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 15000));
    }

    void focus(QWidget *w)
    {
        // Setting the focus only asks for it; the handlers run when the event arrives.
        w->setFocus(Qt::OtherFocusReason);
        (void)QTest::qWaitFor([w] { return w->hasFocus(); }, 15000);
    }
};

} // namespace

TEST(GuiEditString, PictureFunctionsFilterKeys)
{
    // The expected value is the key to insert, or 0 for a dropped one. Editing and movement keys
    // pass even under "@N". Functions combine: "@N!" drops "a" before it could become "A".
    struct Case
    {
        const char *picture;
        int key;
        int expected;
    };
    // Taken from the code page and not from ASCII, so that raising to upper case is checked for
    // letters beyond "z" too.
    const unsigned char lowerC = static_cast<unsigned char>(cp852("č")[0]);
    const unsigned char upperC = static_cast<unsigned char>(cp852("Č")[0]);
    const Case cases[] = {
        {"@N", 'a', 0},           {"@N", ' ', 0},       {"@N", '-', 0},
        {"@N", '7', '7'},         {"@N", key::Backspace, key::Backspace},
        {"@N", key::Tab, key::Tab}, {"@N", key::Enter, key::Enter},
        {"@N", key::Left, key::Left}, {"@N", key::Delete, key::Delete},
        {"@A", '7', 0},           {"@A", 'a', 'a'},     {"@A", ' ', ' '},
        {"@!", 'a', 'A'},         {"@!", lowerC, upperC}, {"@!", '7', '7'},
        {"@N!", 'a', 0},          {"@N!", '7', '7'},
        {"@n", 'a', 'a'},         // lower case is no function
        {"N", 'a', 'a'},          // no "@": no functions
        {"", 'a', 'a'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterPictureKey(c.picture, c.key), c.expected) << c.picture << " " << c.key;

    EXPECT_EQ(formatTextPicture(cp852("šljiva"), "@!"), cp852("ŠLJIVA"));
    // "@N" acts on keys alone; a text that is already there keeps its letters.
    EXPECT_EQ(formatTextPicture("abc", "@N"), "abc");
}

TEST(GuiEditString, LengthAndPadding)
{
    TEditString field;
    field.Create();
    EXPECT_EQ(field.text(), QString());
    // A new field has Length 30, and an empty one gives 30 blanks and not an empty string.
    EXPECT_EQ(field.GetData(), std::string(30, ' '));
    EXPECT_EQ(field.maxLength(), 30);

    field.Length = 10;
    field.SetData("  ab");
    EXPECT_EQ(field.text(), QStringLiteral("  ab"));
    // Leading blanks are shown but not returned: "  ab" comes back as "ab" and eight blanks, 10 in
    // all.
    EXPECT_EQ(field.GetData(), "ab        ");

    TEditString other;
    other.Create();
    other.SetData("ab", 4);
    // The second argument of SetData sets Length, and with it the limit for typing.
    EXPECT_EQ(other.Length, 4);
    EXPECT_EQ(other.maxLength(), 4);
    EXPECT_EQ(other.GetData(), "ab  ");
    other.SetData(cp852("čćžšđ abc"), 4);
    // The cut counts CP852 bytes, so four accented letters remain and none is split.
    EXPECT_EQ(other.GetData(), cp852("čćžš"));
}

TEST(GuiEditString, TypedKeysFollowThePicture)
{
    TwoFields f;
    f.first->Picture = "@N";
    f.second->Picture = "@!";
    f.show();
    f.focus(f.first);
    typeText(f.first, "a1 b-2");
    EXPECT_EQ(f.first->text(), QStringLiteral("12"));

    f.focus(f.second);
    typeText(f.second, cp852("čaj"));
    EXPECT_EQ(f.second->text(), QStringLiteral("ČAJ"));

    // Filled in lower case, shown as it is until the field is first left.
    f.second->SetData("kafa");
    EXPECT_EQ(f.second->text(), QStringLiteral("kafa"));
    // Leaving applies "@!" to the text that SetData left in lower case. The checks below trim or
    // cut, as blanks may follow it.
    f.focus(f.first);
    EXPECT_EQ(f.second->text().trimmed(), QStringLiteral("KAFA"));
    EXPECT_EQ(f.second->GetData().substr(0, 4), "KAFA");
}

TEST(GuiEditString, FocusHandlersRunInOrderAndColourTheField)
{
    TwoFields f;
    // Created here so that SetData works on a finished field. show() calls Create again, and the
    // text must survive that.
    f.form.Create();
    f.first->SetData("  ab");
    f.show();
    f.focus(f.first);
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.When", "first.OnFocusIn"}));
    EXPECT_EQ(background(f.first), toQColor(color::Focused));
    // Entering strips the leading blanks and selects what is left.
    EXPECT_EQ(f.first->text(), QStringLiteral("ab"));
    EXPECT_EQ(f.first->selectedText(), QStringLiteral("ab"));

    f.log.clear();
    pressKey(f.first, key::Tab);
    (void)QTest::qWaitFor([&f] { return f.second->hasFocus(); }, 15000);
    // The field being left finishes both its handlers before the next one starts.
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.Valid", "first.OnFocusOut", "second.When",
                                               "second.OnFocusIn"}));
    EXPECT_EQ(background(f.first), toQColor(color::Unfocused));
    EXPECT_EQ(background(f.second), toQColor(color::Focused));
}

TEST(GuiEditString, ARefusedValueKeepsTheFocus)
{
    TwoFields f;
    // Refuses once: the first call finds 1 and says no, the second finds 0 and says yes.
    int refusals = 1;
    f.first->Valid = [&f, &refusals](const std::string &value, TEditString &) {
        f.log.push_back("first.Valid " + value.substr(0, 2));
        return refusals-- <= 0;
    };
    f.show();
    f.focus(f.first);
    typeText(f.first, "xy");
    // Clears the entries made on entering, so that the log starts at the Tab.
    f.log.clear();

    pressKey(f.first, key::Tab);
    (void)QTest::qWaitFor([&f] { return f.log.size() >= 3; }, 15000);
    EXPECT_TRUE(f.first->hasFocus());
    // Back in the field: entered again, coloured and selected; the field
    // the focus passed through ran nothing.
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.Valid xy", "first.When", "first.OnFocusIn"}));
    EXPECT_EQ(background(f.first), toQColor(color::Focused));
    EXPECT_EQ(f.first->selectedText(), QStringLiteral("xy"));
    EXPECT_EQ(background(f.second), toQColor(color::Unfocused));

    f.log.clear();
    pressKey(f.first, key::Tab);
    (void)QTest::qWaitFor([&f] { return f.second->hasFocus(); }, 15000);
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.Valid xy", "first.OnFocusOut", "second.When",
                                               "second.OnFocusIn"}));
}

TEST(GuiEditString, AWhenThatSaysNoLeavesTheFieldUnmarked)
{
    TwoFields f;
    f.second->When = [&f](const std::string &, TEditString &) {
        f.log.push_back("second.When");
        return false;
    };
    // Gives the field something to select, or the missing selection below would prove nothing.
    f.second->SetData("abc");
    f.show();
    f.focus(f.first);
    f.log.clear();
    pressKey(f.first, key::Tab);
    (void)QTest::qWaitFor([&f] { return f.second->hasFocus(); }, 15000);
    EXPECT_TRUE(f.second->hasFocus());
    // When said no, so OnFocusIn, the colour and the selection are left out, but the focus itself
    // stays.
    EXPECT_EQ(f.log, (std::vector<std::string>{"first.Valid", "first.OnFocusOut", "second.When"}));
    EXPECT_EQ(background(f.second), toQColor(color::Unfocused));
    EXPECT_FALSE(f.second->hasSelectedText());
}

// Enter runs the key callback, then moves on like Tab, and never reaches
// the dialog, even where a button would take it.
TEST(GuiEditString, EnterMovesOnAndNeverAcceptsTheDialog)
{
    // ShowModal does not return until the form closes, so this has to be running before it.
    ModalWatchdog watchdog(15);
    TwoFields f;
    auto *ok = new QPushButton(QStringLiteral("Ok"), &f.form);
    // Qt presses a default button on Enter, which would set the result to 1. The test has a point
    // only with such a button present.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &f.form, [&f] { f.form.setModalResult(1); });
    f.first->KeyBoard = [&f](int key, TEditString &) {
        f.log.push_back("first.KeyBoard " + std::to_string(key));
    };
    f.form.Create();

    // A start value that differs from 0, so that a callback that did not run cannot pass for an
    // open dialog.
    int resultAfterEnter = -1;
    bool movedOn = false;
    whenModal([&](QWidget *) {
        (void)QTest::qWaitFor([&f] { return f.first->hasFocus(); }, 15000);
        f.log.clear();
        pressKey(f.first, key::Enter);
        (void)QTest::qWaitFor([&f] { return f.second->hasFocus(); }, 15000);
        movedOn = f.second->hasFocus();
        // Read before Esc closes the form: 0 means that Enter has not ended it. Esc then gives the
        // 2 that ShowModal returns.
        resultAfterEnter = f.form.ModalResult();
        pressKey(QApplication::focusWidget(), key::Esc);
    });
    EXPECT_EQ(f.form.ShowModal(f.first), 2);
    EXPECT_TRUE(movedOn);
    EXPECT_EQ(resultAfterEnter, 0);
    ASSERT_FALSE(f.log.empty());
    // Here the callback sees Enter itself, code 13, whereas the number field passes it on as Tab.
    EXPECT_EQ(f.log.front(), "first.KeyBoard 13");
    EXPECT_FALSE(watchdog.fired());
}
