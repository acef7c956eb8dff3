// The waiter's log-in over the demo database: which codes are accepted, what
// the dialog hands out, the refusal line, the entry's filter and Esc.

#include "waiter/konobar_login.h"

#include "core/codepage.h"
#include "gui/edit_string.h"
#include "gui/gui_harness.h"
#include "gui/image.h"
#include "gui/keys.h"
#include "gui/text.h"
#include "gui/form_controls.h"
#include "waiter/settle_test_session.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kelvora;
using kelvora::test::pressKeyOnFocus;

namespace {

// Bytes as hexadecimal digits, two per byte, as decode(..., 'hex') reads them.
std::string hexText(const std::string &bytes)
{
    // The high four bits give the first digit and the low four the second, so byte 0x4d becomes
    // "4d". Reading through `unsigned char` matters: a signed byte above 127 would be negative and
    // index before the table.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The keys go to whichever control has the focus, not to a named one, so a dialog must already be
// up with its entry focused. The cast keeps codes above 127 from turning negative.
void type(const std::string &text)
{
    for (char c : text)
        pressKeyOnFocus(static_cast<unsigned char>(c));
}

// The tests either ask `waiterByCode` directly or drive a whole dialog through `run`. After `run`
// the dialog still exists, so its labels and `OutParam` are read first and `Destroy` comes last.
class GuiLogIn : public test::SettleSession
{
protected:
    // Runs a new log-in dialog while `act` works on it; its result.
    int run(TKonobarLogIn &login, std::function<void(TKonobarLogIn &)> act)
    {
        login.Create();
        login.centerOver();
        test::ModalWatchdog watchdog(10);
        // Registered before `ShowModal`, because that call comes back only once the dialog has
        // ended; nothing placed after it could type into the dialog. `act` is copied into the
        // callback, while `login` is held by reference and must outlive the run.
        test::whenModal([&login, act](QWidget *) { act(login); });
        return login.ShowModal(login.EdtLogIn);
    }

    // Converted to code page 852 so that the entry compares byte for byte with plain strings.
    std::string entryText(const TKonobarLogIn &login) const { return gui::qStringToCp852(login.EdtLogIn->text()); }
};

} // namespace

// Checks the lookup alone, with no dialog. Each case names the code typed and the row it must
// find, or none.
TEST_F(GuiLogIn, WhichCodesLogIn)
{
    // The administrator's row, even when active, is not a waiter.
    ASSERT_TRUE(exec("update korisnik set status=false where sifra='03';"
                     "update korisnik set status=true where sifra='000000';"));
    struct Case
    {
        const char *typed;
        const char *sifra; // nullptr: refused
    };
    const Case cases[] = {
        {"1111", "01"},     {"0002222", "02"}, // leading zeros are the same code
        {"3333", nullptr},  // not active
        {"9999", nullptr},  // the administrator
        {"1234", nullptr},  {"", nullptr},      // no digits read as 0
        {"9999999999", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<TTypePtr> waiter = waiterByCode(c.typed);
        if (!c.sifra) {
            EXPECT_FALSE(waiter.has_value()) << c.typed;
            continue;
        }
        // Stops the test here rather than only noting the failure, since the next line
        // dereferences the result.
        ASSERT_TRUE(waiter.has_value()) << c.typed;
        // The key comes back padded to six characters, so "01" is followed by four spaces.
        EXPECT_EQ((*waiter)->get("Sifra").toText(), std::string(c.sifra) + "    ") << c.typed;
    }
    // A refused code is an ordinary answer: neither the empty one nor 9999999999, too large for a
    // signed 32-bit integer, may raise a message box.
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
}

TEST_F(GuiLogIn, AcceptedCodeHandsOutTheUserAndHisPhoto)
{
    // Six pixels of three bytes make 18 bytes a row, which a BMP file pads to 20, so the picture
    // also covers row padding.
    QImage photo(6, 4, QImage::Format_RGB888);
    photo.fill(QColor(200, 30, 30));
    const std::string bmp = gui::encodeBmp24(photo);
    // The picture holds arbitrary bytes, zeros among them, so it travels as hexadecimal text
    // inside the statement.
    ASSERT_TRUE(exec("update korisnik set foto=decode('" + hexText(bmp) + "','hex'), jmbg='0101990710011',"
                     " lkbr='123456' where sifra='01';"));

    TKonobarLogIn login;
    const int result = run(login, [](TKonobarLogIn &) {
        type("1111");
        pressKeyOnFocus(gui::key::Enter);
    });

    ASSERT_EQ(result, 1);
    const dravlink::NamedValues out = login.OutParam->GetData();
    // Must hold before the loop, which uses the same index for the six entries of `names`.
    ASSERT_EQ(out.size(), 6u);
    const char *names[] = {"SIFRA", "IME", "PREZIME", "JMBG", "LKBR", "FOTO"};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].first, names[i]);
    // Texts as the database gives them, padded to their columns.
    EXPECT_EQ(out[0].second.toText(), "01    ");
    EXPECT_EQ(out[1].second.toText(), "Marko          ");
    EXPECT_EQ(out[2].second.toText(), cp852("Petrović       "));
    EXPECT_EQ(out[3].second.toText(), "0101990710011  ");
    EXPECT_EQ(out[4].second.toText(), "123456    ");
    EXPECT_EQ(out[5].second.toText(), bmp);
    login.Destroy();

    // Without a photo Foto is empty.
    const std::optional<TTypePtr> jelena = waiterByCode("2222");
    ASSERT_TRUE(jelena.has_value());
    EXPECT_EQ((*jelena)->get("Foto"), dravlink::Value(""));
}

TEST_F(GuiLogIn, RefusedCodeKeepsTheDialogOpenUntilARightOne)
{
    TKonobarLogIn login;
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Prijava Korisnika"));
    std::string shownAfterRefusal;
    // Starts as something the entry cannot hold, so the empty string expected later proves that
    // the callback really read it.
    std::string entryAfterRefusal = "?";
    bool entryFocused = false;
    const int result = run(login, [&](TKonobarLogIn &dlg) {
        type("4444");
        pressKeyOnFocus(gui::key::Enter);
        QCoreApplication::processEvents();
        shownAfterRefusal = dlg.InfLogIn->caption();
        entryAfterRefusal = entryText(dlg);
        entryFocused = QApplication::focusWidget() == dlg.EdtLogIn;
        // The second wrong code is confirmed with the button instead of Enter, so both ways of
        // confirming are seen to refuse.
        type("4321");
        test::clickButton(&dlg, QStringLiteral(">>"));
        QCoreApplication::processEvents();
        // Had a wrong code closed the dialog, the remaining keys would have no entry to go to.
        if (dlg.ModalResult() != 0)
            return;
        // The click may have left the focus on the button, and `type` follows the focus.
        dlg.EdtLogIn->setFocus();
        type("2222");
        pressKeyOnFocus(gui::key::Enter);
    });

    EXPECT_EQ(shownAfterRefusal, "Nevalidna prijava !");
    EXPECT_EQ(entryAfterRefusal, "");
    EXPECT_TRUE(entryFocused);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(login.OutParam->get("Sifra").toText(), "02    ");
    EXPECT_EQ(boxes->count(), 0u) << shownBoxes();
    login.Destroy();
}

TEST_F(GuiLogIn, EntryTakesTenDigitsMaskedAndEscCancels)
{
    TKonobarLogIn login;
    std::string typed;
    bool masked = false;
    const int result = run(login, [&](TKonobarLogIn &dlg) {
        // Only 1, 2, 3, 4 and 5 pass the filter. The next call adds 6, 7, 8, 9 and 0, which fills
        // the ten places, and its last four digits are dropped.
        type("12ab 3.4-5");
        type("678901234");
        typed = entryText(dlg);
        masked = dlg.EdtLogIn->echoMode() == QLineEdit::Password;
        pressKeyOnFocus(gui::key::Esc);
    });

    EXPECT_EQ(typed, "1234567890");
    EXPECT_TRUE(masked);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(login.OutParam->GetData().empty());
    login.Destroy();
}

TEST_F(GuiLogIn, AFailedStatementNeverShowsTheTypedCode)
{
    // With the column renamed, a statement that names `uid` fails in the database, so a correct
    // code can be typed and still not log in.
    ASSERT_TRUE(db->exec("alter table korisnik rename column uid to uid_stari;"));

    TKonobarLogIn login;
    const int result = run(login, [](TKonobarLogIn &dlg) {
        type("1111");
        pressKeyOnFocus(gui::key::Enter);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.ModalResult(), 0);
        pressKeyOnFocus(gui::key::Esc);
    });

    EXPECT_EQ(result, 2);
    ASSERT_EQ(boxes->count(), 1u);
    // The box may report the database's error, which the next check wants to mention `uid`, but
    // the code typed must not be part of it.
    EXPECT_EQ(boxes->messages()[0].text.find("1111"), std::string::npos) << shownBoxes();
    EXPECT_NE(boxes->messages()[0].text.find("uid"), std::string::npos) << shownBoxes();
    EXPECT_EQ(login.InfLogIn->caption(), "Nevalidna prijava !");
    login.Destroy();
}
