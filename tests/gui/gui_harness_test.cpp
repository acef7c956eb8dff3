/*
 * Runs a real modal dialog under the watchdog twice: once with nobody to answer it, so the
 * watchdog has to reject it, and once ended by a key well within the limit.
 */
#include "gui_harness.h"

#include <QDialog>

#include <gtest/gtest.h>

using kelvora::test::ModalWatchdog;

TEST(GuiHarness, TheWatchdogEndsAModalLoopNobodyEnds)
{
    QString expired;
    ModalWatchdog watchdog(0.3, [&expired](const QString &what) { expired = what; });

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Zaglavljen"));
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(watchdog.fired());
    EXPECT_TRUE(expired.contains(QStringLiteral("Zaglavljen"))) << expired.toStdString();
}

TEST(GuiHarness, TheWatchdogStaysQuietWhenTheLoopEndsInTime)
{
    bool expired = false;
    ModalWatchdog watchdog(2, [&expired](const QString &) { expired = true; });
    QDialog dialog;
    // Set up before exec(), which blocks: the polling timer runs inside the dialog's own event
    // loop. Code 27 is Esc.
    kelvora::test::whenModal([](QWidget *box) { kelvora::test::pressKey(box, 27); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_FALSE(expired);
}
