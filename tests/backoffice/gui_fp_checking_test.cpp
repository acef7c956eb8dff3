// The administrator's list of receipts left for checking: what it shows and how
// a settlement leaves the list with who and when.

#include "backoffice/fp_checking.h"
#include "backoffice_session.h"
#include "gui/form_controls.h"
#include "support/x_display.h"

#include <QGuiApplication>
#include <QProcess>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>


using namespace kelvora;
using kelvora::test::BackOfficeSession;

using GuiFpChecking = BackOfficeSession;

// Checks the list of receipts whose fiscal printing is in doubt, first through the data and then
// through the pixels. The first test fills kasa_dok, opens the screen and settles a receipt, then
// reads back what the settlement wrote. The other two work as a pair: one starts this same program
// as a child process on a virtual X server, and the child runs the disabled test, which inspects
// the real drawing and mouse clicks. An environment variable tells the two processes apart, and
// the child's exit code and output carry its result back.
TEST_F(GuiFpChecking, AReceiptLeftForCheckingIsShownAndSettledOnce)
{
    // The first receipt is in state 'N' and belongs in the list; the second is in state 'S' and
    // must stay out of it. The 1800 is split into 800 in cash and 1000 by card, and the cheque
    // amount is not given, so the details show 0.00 for it.
    ASSERT_TRUE(exec("insert into kasa_dok (kid, objekat, vd, broj, iznos, pl_got, pl_kre, stt_fp, fp_stanje,"
                     " fp_uredjaj, fp_poruka) values"
                     " ('001', '002', '255', '000007', 1800, 800, 1000, true, 'N', 'zatvoren sa iznosom 300.00',"
                     " 'Fiskalni racun za racun 002255000007 (1800.00) je zatvoren sa iznosom 300.00, nepotpun.'),"
                     " ('001', '001', '255', '000008', 500, 500, 0, true, 'S', null, null);"));
    TFpProvera screen;
    screen.Create();
    ASSERT_EQ(screen.LstRacuni->count(), 1);
    // A row starts with the receipt's key: 002, 255 and 000007 joined.
    EXPECT_EQ(screen.LstRacuni->item(0)->text().toStdString().substr(0, 12), "002255000007");
    const std::string details = screen.TxtDetalji->toPlainText().toStdString();
    EXPECT_NE(details.find(cp852ToUtf8(cp852("gotovina 800.00, ček 0.00, kartica 1000.00"))), std::string::npos) << details;
    EXPECT_NE(details.find(cp852ToUtf8(cp852("Fiskalni uređaj: zatvoren sa iznosom 300.00"))), std::string::npos) << details;
    // The longer message in fp_poruka is shown as well as the short one in fp_uredjaj.
    EXPECT_NE(details.find("je zatvoren sa iznosom 300.00, nepotpun."), std::string::npos) << details;

    // A refused question must leave the receipt in the list.
    prompts->answer(cp852("Ne"));
    screen.Settle(fiscal::FpSettlement::WrittenOff);
    EXPECT_EQ(screen.LstRacuni->count(), 1);

    prompts->answer(cp852("Da"));
    screen.Settle(fiscal::FpSettlement::IssuedAgain);
    EXPECT_EQ(screen.LstRacuni->count(), 0) << shownPrompts();
    EXPECT_FALSE(screen.BtnOtpis->isEnabled());
    // The state remains 'N' after the settlement. What takes the receipt off the list is therefore
    // the recorded solution, here the letter P for IssuedAgain, with the user and the time beside
    // it. A boolean joined to text reads "true", not "t".
    EXPECT_EQ(query("select fp_stanje||'|'||fp_resenje||'|'||fp_resio||'|'||(fp_reseno is not null)"
                    " from kasa_dok where broj='000007';"),
              "N|P|administrator|true");
    screen.Destroy();
}

namespace {
// Set by the parent for its child. The parent's test skips when it finds it, and the drawing test
// skips when it does not.
constexpr const char *kOnXVariable = "KELVORA_FP_CHECKING_ON_X";
}

// A day's worth of receipts on the till's 800 x 600 screen: each row stands whole in
// the list, clear of the buttons, shows its text and is chosen by a click. The test
// program runs itself again on an X server of that size; the picture is left beside it.
TEST(GuiFpCheckingOnX, TwelveReceiptsAreReadableAndChosenOnTheTillsScreen)
{
    if (qEnvironmentVariableIsSet(kOnXVariable))
        GTEST_SKIP() << "this is the child";
    KELVORA_REQUIRE_DB();
    kelvora::test::XDisplay display(QSize(800, 600));
    ASSERT_TRUE(display.ready()) << "Xvfb did not start";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.name()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kOnXVariable), QStringLiteral("1"));
    // With the shard settings inherited, the child could count its single test as another shard's
    // work and run nothing.
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    QProcess child;
    child.setProcessEnvironment(env);
    // Joins both output channels, so that a failure message below shows everything the child
    // wrote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names the full DISABLED_ test, which still needs the flag that allows disabled
    // tests to run.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=GuiFpChecking.DISABLED_TwelveReceiptsOnTheScreen")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(120000);
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    // The assertion below leaves the test at once, so a child past its two minutes is stopped
    // first.
    if (!finished)
        child.kill();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // An exit code of 0 is not enough: a skipped test or a filter that matches nothing gives it
    // too. This line demands that one test really passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_FALSE(QImage(QCoreApplication::applicationDirPath() + QStringLiteral("/fp_checking.png")).isNull());
}

// Run by the test above, on the X server (disabled in a plain run, which would only skip it).
TEST_F(GuiFpChecking, DISABLED_TwelveReceiptsOnTheScreen)
{
    if (!qEnvironmentVariableIsSet(kOnXVariable))
        GTEST_SKIP() << "run on X by GuiFpCheckingOnX";
    // The positions checked below have a meaning only on a screen of this size.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600));
    // Twelve receipts in state 'N' with distinct numbers and amounts: n = 7 gives '000007' and
    // 107.
    ASSERT_TRUE(exec("insert into kasa_dok (kid, objekat, vd, broj, iznos, pl_got, stt_fp, fp_stanje)"
                     " select '001', '001', '255', lpad(n::text, 6, '0'), 100 + n, 100 + n, true, 'N'"
                     " from generate_series(1, 12) n;"));
    TFpProvera screen;
    screen.Create();
    screen.centerOver();
    screen.show();
    // Layout and painting are settled only once the window is exposed; the picture and the clicks
    // depend on both.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    ASSERT_EQ(screen.LstRacuni->count(), 12);
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(screen.frameGeometry())) << "the dialog leaves the screen";

    const QImage shot = screen.grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/fp_checking.png"));
    // The picture has the dialog's coordinates while the rows have the viewport's, so the
    // viewport's corner is kept as the offset between them.
    const QRect viewport(screen.LstRacuni->viewport()->mapTo(&screen, QPoint(0, 0)),
                         screen.LstRacuni->viewport()->size());
    // geometry() is relative to the parent, so these comparisons need the buttons, the list and
    // the details to lie directly on the dialog.
    for (gui::PushButton *button : {screen.BtnRucno, screen.BtnPonovo, screen.BtnOtpis, screen.BtnIzlaz}) {
        EXPECT_TRUE(screen.rect().contains(button->geometry())) << button->text().toStdString();
        EXPECT_FALSE(button->geometry().intersects(screen.LstRacuni->geometry())) << button->text().toStdString();
        EXPECT_FALSE(button->geometry().intersects(screen.TxtDetalji->geometry())) << button->text().toStdString();
    }
    // Taken two pixels inside the bottom right corner, where the list has to be blank for the
    // colour to serve as background.
    const QColor background = shot.pixelColor(viewport.right() - 2, viewport.bottom() - 2);
    // Going upwards, each click after the first has to move the choice from the row below, so row
    // 0 cannot pass merely by being where the list opened.
    for (int row = 11; row >= 0; --row) {
        QListWidgetItem *item = screen.LstRacuni->item(row);
        const QRect box = screen.LstRacuni->visualItemRect(item);
        ASSERT_TRUE(screen.LstRacuni->viewport()->rect().contains(box)) << "row " << row << " is cut off";
        // The row's text is drawn: its box holds pixels of another colour than the list's.
        const QRect onScreen = box.translated(viewport.topLeft());
        // Counts pixels in the first 200 columns of the row. The picture dates from before the
        // clicks, so a changing selection does not alter the count.
        int ink = 0;
        for (int y = onScreen.top(); y <= onScreen.bottom(); ++y)
            for (int x = onScreen.left(); x < onScreen.left() + 200; ++x)
                ink += shot.pixelColor(x, y) != background ? 1 : 0;
        EXPECT_GT(ink, 30) << "row " << row << " shows no text";
        // An item view receives its mouse events on the viewport, and the row's box is already in
        // those coordinates.
        QTest::mouseClick(screen.LstRacuni->viewport(), Qt::LeftButton, {}, box.center());
        EXPECT_EQ(screen.LstRacuni->currentRow(), row);
        // The click must also bring up the details of that same receipt, found by its 12-character
        // key.
        EXPECT_NE(screen.TxtDetalji->toPlainText().toStdString().find(item->text().left(12).toStdString()),
                  std::string::npos);
    }
    screen.Destroy();
}
