/*
 * Opens NfTestWindow modally, first through NFPRINT with the NFTEST driver and then directly, and
 * checks its look, its text and its results. Both calls return only after the window has ended, so
 * what happens inside it is done by a callback queued with whenModal beforehand. The watchdog is
 * set up before the first modal call and is asked at the end whether it had to step in.
 */
#include "fiscal/nfprint.h"
#include "fiscal/screens/fiscal_screens.h"
#include "fiscal/screens/nf_test_window.h"

#include "core/codepage.h"
#include "gui/gui_harness.h"
#include "gui/text.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kelvora;
using kelvora::test::ModalWatchdog;
using kelvora::test::whenModal;

TEST(GuiNfTest, NfPrintShowsTheTextInTheNfDokumentWindowUntilOk)
{
    fiscal::ScopedFiscalScreens screens;
    QWidget owner;
    owner.show();
    const std::string ticket = cp852("Sto 2  Konobar: Žika\r\nĆevapi  1 x 650.00\r\n");
    ModalWatchdog watchdog(10);

    // The expectations in the callback prove nothing if it never runs, so this flag is checked
    // after the call.
    bool seen = false;
    whenModal([&](QWidget *modal) {
        auto *window = qobject_cast<NfTestWindow *>(modal);
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("NfDokument"));
        EXPECT_EQ(window->parentWidget(), &owner);
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->size(), QSize(284, 480));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window can be resized";
        EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(window->edit()->toPlainText(), QString::fromUtf8("Sto 2  Konobar: Žika\nĆevapi  1 x 650.00\n"));
        EXPECT_EQ(window->focusWidget(), window->okButton());
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
    });
    NFPRINT(&owner, ticket, " nftest ", "LPT", 1, 9600);

    EXPECT_TRUE(seen);
    EXPECT_FALSE(watchdog.fired());
    // The window was a child of owner, so one left alive would still be found here.
    EXPECT_TRUE(owner.findChildren<NfTestWindow *>().isEmpty()) << "the window was not destroyed";
}

// One window is shown three times. The close box gives 0 even though the run before it gave 2, so
// a result does not survive into the next showing.
TEST(GuiNfTest, OkGivesModalResultTwoAndTheCloseBoxZero)
{
    ModalWatchdog watchdog(10);
    NfTestWindow window;
    window.setText("Linija 1\r\nLinija 2");

    whenModal([](QWidget *modal) { static_cast<NfTestWindow *>(modal)->okButton()->click(); });
    EXPECT_EQ(window.showModal(), 2);

    whenModal([](QWidget *modal) { modal->close(); });
    EXPECT_EQ(window.showModal(), 0);
    EXPECT_EQ(window.modalResult(), 0);

    // Enter on the focused "Ok" is the same as a click.
    whenModal([](QWidget *modal) {
        auto *ok = static_cast<NfTestWindow *>(modal)->okButton();
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
    });
    EXPECT_EQ(window.showModal(), 2);

    // What is typed stays in the window; the text reads back with CR LF.
    EXPECT_EQ(window.text(), "Linija 1\r\nLinija 2");
    EXPECT_FALSE(watchdog.fired());
}
