/*
 * Checks how decimal numbers are shown, typed and validated under a picture such as "999,999.99".
 * The first tests call the formatting, reading and key filter functions directly; the later ones
 * drive real fields with key presses and focus changes. In a field, a key first passes the filter,
 * and the text is parsed, rounded and given to Valid when the focus leaves. Focus changes may
 * arrive late, so the tests wait for them before they check a result.
 */
#include "gui_harness.h"

#include "gui/colors.h"
#include "gui/edit_number.h"
#include "gui/keys.h"
#include "gui/modal_form.h"
#include "gui/number_picture.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;
using dravlink::Decimal;
using kelvora::test::pressKey;

namespace {

// Parsed from text and not from a double, so that 2.675 is exactly that and rounds up to 2.68.
Decimal num(const char *text)
{
    return Decimal::parse(text);
}

void typeText(QWidget *w, const std::string &text)
{
    // The cast keeps a byte above 127 from turning into a negative key code.
    for (const char c : text)
        pressKey(w, static_cast<unsigned char>(c));
}

// A shown, active form with two number fields (the payment dialog's picture).
struct TwoNumbers
{
    ModalForm form;
    TEditNumber *cash;
    TEditNumber *card;
    std::vector<std::string> log;

    TwoNumbers()
    {
        form.resize(300, 120);
        // The form owns both fields. Qt's default tab order follows creation, so Tab in cash leads
        // to card.
        cash = new TEditNumber(&form, QPoint(10, 80), QSize(120, 22));
        card = new TEditNumber(&form, QPoint(10, 40), QSize(120, 22));
        cash->Picture = "999,999.99";
        card->Picture = "999,999.99";
    }

    // Create comes before the window is shown, so callbacks that a test wants taken over must be
    // set before this call. The wait is needed because a widget gets the keyboard focus only in an
    // active window.
    void show()
    {
        form.Create();
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 15000));
    }

    // The result of the wait is dropped on purpose: a test that depends on the focus fails at its
    // own check.
    void focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        (void)QTest::qWaitFor([w] { return w->hasFocus(); }, 15000);
    }
};

} // namespace

TEST(GuiEditNumber, PicturesFormatAndReadBack)
{
    struct Case
    {
        const char *value;
        const char *picture;
        const char *shown;
    };
    // Texts are right-aligned to the picture's length. "-0.004" rounds to zero and loses its sign.
    // A value too long for the picture drops its commas and may grow wider: "-999,999.99" would
    // take 11 places of 10, so it is shown as "-999999.99".
    const Case cases[] = {
        {"0", "999,999,999.99", "          0.00"},
        {"1234.5", "999,999,999.99", "      1,234.50"},
        {"12.347", "999,999.99", "     12.35"},
        {"-1234.5", "999,999.99", " -1,234.50"},
        {"-0.004", "999.99", "  0.00"},
        {"0.5", "999.99", "  0.50"},
        {"5", "999999999", "        5"},
        {"123456789", "999999999", "123456789"},
        {"2.675", "99.99", " 2.68"},
        // What the picture cannot hold still reads back as itself.
        {"1234567.891", "999,999.99", "1234567.89"},
        {"-999999.99", "999,999.99", "-999999.99"},
        {"12345678.9", "999,999.99", "12345678.90"},
    };
    for (const Case &c : cases) {
        const std::string shown = formatNumber(num(c.value), c.picture);
        EXPECT_EQ(shown, c.shown) << c.value << " " << c.picture;
        // The way back gives the value rounded to the picture's decimals, so 1234567.891 returns
        // as 1234567.89 although it has seven digits before the point.
        EXPECT_EQ(readNumber(shown), num(c.value).round(numberPicture(c.picture).decimals)) << c.value;
    }
    EXPECT_EQ(readNumber("   1,234.50"), num("1234.5"));
    EXPECT_EQ(readNumber("5-"), num("5"));
    EXPECT_EQ(readNumber("abc"), num("0"));
    EXPECT_EQ(plainNumber(num("1234.5"), 2), "1234.50");
    // The second argument is a minimum: 1234.5 is filled to two decimals, while 12.347 keeps its
    // three.
    EXPECT_EQ(plainNumber(num("12.347"), 2), "12.347");
}

// An empty error text means accepted. Leading zeros do not count as places, so "000123456.99"
// passes with six digits, while "123,456,789" has nine once its commas are left out. An empty text
// is accepted too.
TEST(GuiEditNumber, TextsThatAreNoNumberOrTooBigAreRefused)
{
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
        {"", true},        {"  1,234.50", true}, {"-0", true},     {"5-", true},      {"000123456.99", true},
        {"NaN", false},    {"1e400", false},     {"-", false},     {".", false},      {"1.2.3", false},
        {"12 34", false},  {"--5", false},       {"+5", false},    {"1234567", false}, {"123,456,789", false},
        {"inf", false},    {"0x10", false},      {"5-5", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberEntryError(c.text, "999,999.99").empty(), c.accepted) << c.text;
    // The 6 in the message is the number of nines before the point in the picture.
    EXPECT_EQ(numberEntryError("123456789", "999,999.99"),
              "Broj 123456789 je prevelik za ovo polje !\r\nNajvise 6 cifara pre decimalne tacke.");
    EXPECT_EQ(numberEntryError("1e400", ""), "Neispravan broj: \"1e400\" !");
}

TEST(GuiEditNumber, ARefusedTextKeepsTheValueAndSaysWhy)
{
    ScriptedPrompt prompts;
    // Must end before prompts does, hence the order of the two declarations.
    ScopedPrompt use(prompts);
    TwoNumbers f;
    f.show();
    f.cash->SetData(num("250.00"));
    for (const char *bad : {"123456789", "NaN", "1e400"}) {
        f.focus(f.cash);
        // setText goes round the key filter, as it applies to key presses, so the bad text really
        // gets into the field. GetData then still gives the last good value, and leaving the field
        // puts its text back.
        f.cash->setText(QString::fromLatin1(bad));
        EXPECT_EQ(f.cash->GetData(), num("250.00")) << bad;
        f.focus(f.card);
        EXPECT_EQ(f.cash->text(), QStringLiteral("    250.00")) << bad;
    }
    // One prompt for each bad text, so reading the value and leaving the field do not both report
    // it.
    ASSERT_EQ(prompts.calls().size(), 3u);
    EXPECT_EQ(prompts.last().title, "Upozorenje");
}

// The filter returns the key to insert, another key in its place, or 0 to drop it. Start and end
// are the selection in the text; equal numbers are a bare caret. Selected digits are about to be
// replaced, so a full "123456" still takes a 7 when it is selected whole.
TEST(GuiEditNumber, KeyRules)
{
    const char *amount = "999,999.99";
    struct Case
    {
        int key;
        const char *text;
        int start;
        int end;
        int expected;
    };
    // "12.34" takes a third decimal, which is rounded away later. "123456.12" takes none, as its
    // six places before the point are full.
    const Case cases[] = {
        // "-"
        {'-', "12", 0, 2, '-'},   // the whole text selected
        {'-', "", 0, 0, '-'},     // empty field
        {'-', "12", 0, 0, '-'},   // before the first character
        {'-', "12", 2, 2, 0},     // after it
        {'-', "5", 1, 1, '-'},    // after one character: reads as 5
        {'-', "-5", 0, 0, 0},     // a second one
        {'-', "123", 1, 2, 0},    // part of the text selected
        // "." and ","
        {',', "12", 2, 2, '.'},
        {'.', "12", 2, 2, '.'},
        {'.', "12.", 3, 3, 0},
        {',', "12.", 3, 3, 0},
        // others
        {'a', "12", 2, 2, 0},
        {' ', "12", 2, 2, 0},
        {key::Delete, "12", 0, 0, key::Delete},
        {key::Backspace, "12", 2, 2, key::Backspace},
        {key::Left, "12", 2, 2, key::Left},
        {key::End, "12", 0, 0, key::End},
        {key::Enter, "12", 2, 2, key::Enter},
        // digits, up to the places of the picture
        {'7', "123456", 6, 6, 0},
        {'7', "12345", 5, 5, '7'},
        {'7', "123456", 0, 6, '7'},
        {'3', "123456.12", 9, 9, 0},
        {'7', "12.34", 5, 5, '7'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterNumberKey(c.key, c.text, c.start, c.end, amount), c.expected)
            << c.key << " in \"" << c.text << "\" at " << c.start << "-" << c.end;
    // The same limit with a picture that has no decimals: nine digits are full, eight leave one
    // place.
    EXPECT_EQ(filterNumberKey('1', "123456789", 9, 9, "999999999"), 0);
    EXPECT_EQ(filterNumberKey('1', "12345678", 8, 8, "999999999"), '1');
}

TEST(GuiEditNumber, NewFieldAndSetData)
{
    TEditNumber field;
    field.Create();
    EXPECT_EQ(field.text(), QStringLiteral("          0.00"));
    EXPECT_TRUE(field.alignment() & Qt::AlignRight);
    // The length of the picture that a new field has, the same 14 characters as the text above.
    EXPECT_EQ(field.maxLength(), 14);
    EXPECT_EQ(field.GetData(), num("0"));

    field.SetData("12.5");
    EXPECT_EQ(field.GetData(), num("12.5"));
    field.SetData(num("1234.5"));
    EXPECT_EQ(field.text(), QStringLiteral("      1,234.50"));
    EXPECT_EQ(field.GetData(), num("1234.5"));
    // A nil value, such as a database null, empties the field to zero.
    field.SetData(dravlink::Value());
    EXPECT_EQ(field.GetData(), num("0"));

    // Never turned into another number by its display.
    field.SetData(num("12345678.9"), "999,999.99");
    // The second argument replaced the picture. The eight digits before the point do not fit its
    // six places, yet the value stays whole.
    EXPECT_EQ(field.Picture, "999,999.99");
    EXPECT_EQ(field.GetData(), num("12345678.9"));
}

TEST(GuiEditNumber, TypingAndLeaving)
{
    TwoNumbers f;
    std::vector<Decimal> validated;
    f.cash->Valid = [&validated](const Decimal &value, TEditNumber &) {
        validated.push_back(value);
        return true;
    };
    f.show();
    f.focus(f.cash);
    EXPECT_EQ(f.cash->palette().color(QPalette::Base), toQColor(color::Focused));
    // Entering trims the padding and selects the text, so that the first key replaces the old
    // amount.
    EXPECT_EQ(f.cash->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.cash->selectedText(), QStringLiteral("0.00"));

    // The whole text selected: "-" replaces it.
    typeText(f.cash, "-");
    EXPECT_EQ(f.cash->text(), QStringLiteral("-"));
    f.cash->selectAll();
    // The comma turns into a point and the "a" is dropped. While the field is being edited the
    // third decimal is still part of the value.
    typeText(f.cash, "12,3a47");
    EXPECT_EQ(f.cash->text(), QStringLiteral("12.347"));
    EXPECT_EQ(f.cash->GetData(), num("12.347"));

    pressKey(f.cash, key::Tab);
    (void)QTest::qWaitFor([&f] { return f.card->hasFocus(); }, 15000);
    EXPECT_EQ(f.cash->text(), QStringLiteral("     12.35"));
    // Valid gets the number already rounded to the picture, 12.35 and not the typed 12.347, and is
    // called once.
    EXPECT_EQ(validated, std::vector<Decimal>{num("12.35")});
    EXPECT_EQ(f.cash->GetData(), num("12.35"));
    EXPECT_EQ(f.cash->palette().color(QPalette::Base), toQColor(color::Unfocused));

    // 5 and then "-" into an empty field reads as 5.
    f.card->selectAll();
    typeText(f.card, "5-");
    EXPECT_EQ(f.card->text(), QStringLiteral("5-"));
    EXPECT_EQ(f.card->GetData(), num("5"));

    // No more digits than the picture has places for.
    f.card->selectAll();
    typeText(f.card, "12345678");
    EXPECT_EQ(f.card->text(), QStringLiteral("123456"));
}

// The key callback sees Tab for Enter, and the focus moves on; End reaches it.
TEST(GuiEditNumber, EnterBecomesTabAndTheKeyCallbackIsTakenAtCreate)
{
    TwoNumbers f;
    std::vector<int> keys;
    f.cash->KeyBoard = [&keys](int key, TEditNumber &) { keys.push_back(key); };
    f.show();
    // Set after Create, so it must have no effect. The minus sign would tell its calls from those
    // of the cash field.
    f.card->KeyBoard = [&keys](int key, TEditNumber &) { keys.push_back(-key); };
    f.focus(f.cash);
    pressKey(f.cash, key::End);
    pressKey(f.cash, 'x');
    pressKey(f.cash, key::Enter);
    (void)QTest::qWaitFor([&f] { return f.card->hasFocus(); }, 15000);
    EXPECT_TRUE(f.card->hasFocus());
    // The "x" is missing because the filter dropped it before the callback.
    EXPECT_EQ(keys, (std::vector<int>{key::End, key::Tab}));

    keys.clear();
    pressKey(f.card, '7');
    EXPECT_TRUE(keys.empty());
}

TEST(GuiEditNumber, ARefusedValueKeepsTheFocus)
{
    TwoNumbers f;
    int checked = 0;
    f.cash->Valid = [&checked](const Decimal &value, TEditNumber &) {
        // The field has the focus before Tab as well, so the wait below also needs this count to
        // know that the check has run.
        ++checked;
        return value >= Decimal(0);
    };
    f.show();
    f.focus(f.cash);
    typeText(f.cash, "-5");
    pressKey(f.cash, key::Tab);
    // Refused, and the focus back in the field.
    (void)QTest::qWaitFor([&] { return checked > 0 && f.cash->hasFocus(); }, 15000);
    EXPECT_TRUE(f.cash->hasFocus());
    // Entered again after the refusal, so the value is formatted but trimmed.
    EXPECT_EQ(f.cash->text(), QStringLiteral("-5.00"));
    EXPECT_EQ(f.cash->palette().color(QPalette::Base), toQColor(color::Focused));
}
