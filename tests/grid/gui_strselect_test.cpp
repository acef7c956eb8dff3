/*
 * Tests the text field TStrSelect, first its key filter strSelectKey as a plain table, then the
 * widget in a dialog. Typed keys pass through the function letters of Picture, while a value given
 * to SetData is kept raw and goes through the picture when the field is left. GetData trims, then
 * pads or cuts to Length. The tests move the focus with enter and leave, because validity, colours
 * and callbacks change at those moments.
 */
#include "grid/strselect.h"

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
using kelvora::gui::toQColor;
using kelvora::test::pressKey;
namespace key = kelvora::gui::key;

TEST(StrSelectKeys, PictureFunctionsFilterKeys)
{
    struct Case
    {
        const char *picture;
        int key;
        int expected;
    };
    // An expected 0 means the key is dropped. Editing keys such as Backspace and Left come through
    // the digit filter unchanged, and Delete comes through the letter filter.
    const Case cases[] = {
        {"", 'a', 'a'},
        {"N", 'a', 'a'},          // letters without "@" are no functions
        {"@N", '5', '5'},
        {"@N", 'a', 0},
        {"@N", ' ', 0},
        {"@N", key::Backspace, key::Backspace},
        {"@N", key::Enter, key::Enter},
        {"@N", key::Left, key::Left},
        {"@A", '5', 0},
        {"@A", 'a', 'a'},
        {"@A", key::Delete, key::Delete},
        {"@!", 'a', 'A'},
        {"@!", 0xA7, 0xA6},       // z caron to Z caron, code page 852
        {"@!", '5', '5'},
        {"@NA", 'a', 0},          // N found first: digits only
        {"@NA", '5', '5'},
        {"@A!", 'a', 'a'},        // A found first: no capitals
        {"@N!", '7', '7'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(strSelectKey(c.picture, c.key), c.expected) << c.picture << " key " << c.key;
}

namespace {

class StrSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<QDialog>();
        dialog->resize(300, 100);
        field = new TStrSelect(dialog.get(), {4, 60}, {100, 20});
        // Length is set before Create, and five is the width the padded values in the tests are
        // built on.
        field->Length = 5;
        field->Create();
        next = new QLineEdit(dialog.get());
        next->setGeometry(150, 10, 80, 20);
        next->setFocus(); // not the field: the tests enter it themselves
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 15000));
    }

    void type(const std::string &text)
    {
        // char may be signed, so without the cast a code page byte such as 0xA7 would arrive as a
        // negative key.
        for (const char c : text)
            pressKey(field, static_cast<unsigned char>(c));
    }

    void enter()
    {
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    void leave()
    {
        next->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    std::unique_ptr<QDialog> dialog;
    TStrSelect *field = nullptr;
    QLineEdit *next = nullptr;
};

} // namespace

TEST_F(StrSelect, TypedTextIsTrimmedAndPaddedToLength)
{
    EXPECT_EQ(field->Parent, dialog.get());
    EXPECT_EQ(field->GetData(), dravlink::Value("     ")) << "a new field is empty";
    enter();
    type("  ab");
    EXPECT_EQ(field->GetData(), dravlink::Value("ab   "));
    // The edit already holds four characters, "  ab", so c fits and d, e and f are refused. The
    // leading blanks count towards the limit, though GetData trims them.
    type("cdef");
    EXPECT_EQ(field->text(), "  abc") << "no more than Length characters are typed";
}

TEST_F(StrSelect, SetDataKeepsTheValueWholeUntilGetDataCutsIt)
{
    field->SetData("abcdefgh");
    EXPECT_EQ(field->buffer(), "abcdefgh");
    EXPECT_EQ(field->GetData(), dravlink::Value("abcde"));

    // The second argument changes Length for good: SetData without arguments clears the text and
    // leaves 8 in place.
    field->SetData("xy", 8);
    EXPECT_EQ(field->Length, 8);
    EXPECT_EQ(field->maxLength(), 8);
    EXPECT_EQ(field->GetData(), dravlink::Value("xy      "));

    field->SetData();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->Length, 8);
}

TEST_F(StrSelect, PicturesFilterTypedKeysAndFormatTheUnfocusedText)
{
    field->Picture = "@N";
    enter();
    type("1a2-");
    // Only 1 and 2 got through, so removing one character leaves "1".
    pressKey(field, key::Backspace);
    EXPECT_EQ(field->text(), "1");

    field->Picture = "@!";
    field->SetData("");
    enter();
    type("kafa");
    EXPECT_EQ(field->text(), "KAFA");

    // SetData bypasses the key filter, so the small letters stay until the focus leaves; then @!
    // makes capitals and the text is padded to five.
    field->SetData("caj");
    enter();
    EXPECT_EQ(field->text(), "caj") << "focused: the raw value";
    leave();
    EXPECT_EQ(field->text(), "CAJ  ") << "left: through the picture";
}

TEST_F(StrSelect, EnterMovesOnLikeTab)
{
    for (const char *picture : {"", "@N", "@!"}) {
        field->Picture = picture;
        // The previous pass left the focus on next, so each pass has to enter again.
        enter();
        pressKey(field, key::Enter);
        EXPECT_TRUE(next->hasFocus()) << picture;
    }
}

TEST_F(StrSelect, FocusColoursValidityAndCallbacks)
{
    std::vector<std::string> calls;
    field->OnFocusIn = [&](FieldEditor &e, QWidget *p) {
        calls.push_back(&e == field && p == dialog.get() ? "in" : "in?");
    };
    field->OnFocusOut = [&](FieldEditor &e, QWidget *p) {
        calls.push_back(&e == field && p == dialog.get() ? "out" : "out?");
    };
    // Five blanks are what GetData returns for an empty field at Length 5, so this refuses an
    // empty value.
    field->DoValid = [](FieldEditor &e, QWidget *) { return e.GetData().toText() != "     "; };
    EXPECT_FALSE(field->Valid) << "not valid before it was first left";

    field->SetData("ab  ");
    enter();
    EXPECT_EQ(field->palette().color(QPalette::Base), toQColor(7));
    EXPECT_EQ(field->palette().color(QPalette::Text), toQColor(1));
    EXPECT_EQ(field->selectedText(), "ab") << "shown without trailing blanks, selected";
    leave();
    EXPECT_TRUE(field->Valid);
    EXPECT_EQ(field->palette().color(QPalette::Base), toQColor(-47));
    EXPECT_EQ(field->palette().color(QPalette::Text), toQColor(12));

    enter();
    // Entering selected the whole text, so a single Delete empties it.
    pressKey(field, key::Delete);
    pressKey(field, key::Tab);
    EXPECT_TRUE(next->hasFocus()) << "an invalid value does not keep the focus";
    EXPECT_FALSE(field->Valid);
    EXPECT_EQ(field->palette().color(QPalette::Base), toQColor(3));
    EXPECT_EQ(field->palette().color(QPalette::Text), toQColor(0));
    EXPECT_EQ(calls, (std::vector<std::string>{"in", "out", "in", "out"}));
}
