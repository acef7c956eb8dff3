// Screenshots under a real X server: the message box and an image button
// with Serbian letters, grabbed from the screen and compared with the same
// text drawn by QPainter.
//
// The test program runs on the offscreen platform like every GUI test, so
// the test starts itself again as a child process on the xcb platform: on
// the display in DISPLAY, or on an Xvfb of its own when there is none. The
// child writes the screenshots to e2e-screenshots/ next to the test program.

#include "gui_harness.h"
#include "support/x_display.h"

#include "core/codepage.h"
#include "gui/alert_box.h"
#include "gui/busybox.h"
#include "gui/device_wait_box.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/img_button.h"
#include "gui/prompt.h"
#include "gui/text.h"
#include "gui/widget_language.h"
#include "platform/clock.h"
#include "platform/device_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

using namespace kelvora;
using namespace kelvora::gui;
using kelvora::test::ModalWatchdog;
using kelvora::test::whenModal;

namespace {

constexpr const char *kChildVariable = "KELVORA_E2E_CHILD";
constexpr const char *kOutVariable = "KELVORA_E2E_OUT";

// The letters that must come out right.
const char *const kLetters = "Čćđšž ČĆĐŠŽ";
// The same without their marks: what a lost conversion would show.
const char *const kBareLetters = "Ccdsz CCDSZ";

// Pixels of the box that differ clearly between two images.
int differingPixels(const QImage &a, const QImage &b, const QRect &box)
{
    int n = 0;
    const QRect inside = box.intersected(a.rect()).intersected(b.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 96)
                ++n;
        }
    }
    return n;
}

// The grab with one text drawn over a clean box, as the control draws it.
QImage reference(const QImage &grab, const QRect &box, const QColor &background,
                 const std::function<void(QPainter &)> &draw)
{
    QImage image = grab.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(box, background);
    painter.setClipRect(box);
    draw(painter);
    return image;
}

// Checks that the letters in the box are those of kLetters: the grab
// matches the text drawn right, and clearly not the text without marks.
void expectLetters(const QImage &grab, const QRect &box, const QColor &background,
                   const std::function<void(QPainter &, const QString &)> &draw)
{
    const QImage right = reference(grab, box, background,
                                   [&](QPainter &p) { draw(p, QString::fromUtf8(kLetters)); });
    const QImage bare = reference(grab, box, background,
                                  [&](QPainter &p) { draw(p, QString::fromUtf8(kBareLetters)); });
    const QImage empty = reference(grab, box, background, [](QPainter &) {});
    const int ink = differingPixels(right, empty, box);
    const int offRight = differingPixels(grab, right, box);
    const int offBare = differingPixels(grab, bare, box);
    EXPECT_GT(ink, 40) << "no letters drawn in the box";
    EXPECT_LE(offRight, ink / 10) << "the letters on the screen differ from the text drawn right";
    EXPECT_GT(offBare, offRight + 15) << "the marks of the letters are missing";
}

bool near(const QColor &pixel, const QColor &wanted, int tolerance)
{
    return std::abs(pixel.red() - wanted.red()) <= tolerance && std::abs(pixel.green() - wanted.green()) <= tolerance
           && std::abs(pixel.blue() - wanted.blue()) <= tolerance;
}

QString outputPath(const QString &name)
{
    QDir dir(qEnvironmentVariable(kOutVariable));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// The window as the screen shows it once it is painted and settled: two grabs in a
// row alike (the last grab after the time limit).
QImage settledGrab(QWidget *window, int timeoutMs = 15000)
{
    QImage last;
    QImage shot;
    (void)QTest::qWaitFor(
        [&] {
            last = std::exchange(shot, window->screen()->grabWindow(window->winId()).toImage());
            return !shot.isNull() && shot == last;
        },
        timeoutMs);
    return shot;
}

// Why a test that runs a child cannot run here, or nullptr.
const char *parentSkipReason()
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return "this is the child";
    if (qEnvironmentVariable("DISPLAY").isEmpty() && QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return "Xvfb is not installed";
    return nullptr;
}

// Runs the child tests of the filter as a child process on the xcb platform: on the
// display in DISPLAY, or on an Xvfb of its own (with Openbox on it, as a till has,
// when asked and installed). Gives the folder of the child's screenshots.
QString runChild(const char *filter, bool windowManager)
{
    std::unique_ptr<kelvora::test::XDisplay> xvfb;
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        xvfb = std::make_unique<kelvora::test::XDisplay>(QSize(1280, 1024));
        if (!xvfb->ready()) {
            ADD_FAILURE() << "no X display: Xvfb did not start";
            return {};
        }
        display = QString::fromStdString(xvfb->name());
    }
    QProcess openbox;
    QTemporaryDir startedFolder;
    if (windowManager && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
        && qEnvironmentVariable("DISPLAY").isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        openbox.setProcessEnvironment(env);
        // Openbox runs the startup command once it manages the screen.
        const QString ready = startedFolder.filePath(QStringLiteral("openbox-ready"));
        openbox.start(QStringLiteral("openbox"), {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        EXPECT_TRUE(openbox.waitForStarted(15000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready); }, 15000)) << "Openbox did not start";
    }

    const QString out = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("e2e-screenshots"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.insert(QString::fromLatin1(kOutVariable), out);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child tests are disabled in a plain run, which would only skip them.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
    EXPECT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        child.kill();
    EXPECT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    if (openbox.state() != QProcess::NotRunning) {
        openbox.terminate();
        if (!openbox.waitForFinished(5000))
            openbox.kill();
    }
    return out;
}

} // namespace

TEST(E2eScreenshot, SerbianLettersUnderX)
{
    if (const char *why = parentSkipReason())
        GTEST_SKIP() << why;
    const QString out = runChild("E2eScreenshotChild.DISABLED_AlertBoxAndImageButton", false);
    for (const char *name : {"alertbox.png", "imgbutton.png"}) {
        const QString path = QDir(out).filePath(QString::fromLatin1(name));
        EXPECT_FALSE(QImage(path).isNull()) << "no screenshot " << path.toStdString();
    }
    std::printf("screenshots in %s\n", qPrintable(out));
}

// The please-wait box of a device wait is drawn on the screen, its text included,
// while the GUI thread waits (under a window manager, as on a till).
TEST(E2eScreenshot, TheBusyBoxIsDrawnDuringADeviceWait)
{
    if (const char *why = parentSkipReason())
        GTEST_SKIP() << why;
    const QString out = runChild("E2eScreenshotChild.DISABLED_BusyBoxAt1500Ms", true);
    EXPECT_FALSE(QImage(QDir(out).filePath(QStringLiteral("device_wait.png"))).isNull());
}

// Qt's own dialogs speak Serbian on a till (the program brings the translation), and
// a message box stands over the window it belongs to under a window manager that
// places windows itself. Screenshots of the file and the print dialogs are kept.
TEST(E2eScreenshot, QtDialogsSpeakSerbianAndBoxesStandOverTheirWindow)
{
    if (const char *why = parentSkipReason())
        GTEST_SKIP() << why;
    const QString out = runChild("E2eScreenshotChild.DISABLED_QtDialogsAndABoxOverItsOwner", true);
    for (const char *name : {"file_dialog.png", "print_dialog.png"}) {
        const QString path = QDir(out).filePath(QString::fromLatin1(name));
        EXPECT_FALSE(QImage(path).isNull()) << "no screenshot " << path.toStdString();
    }
}

// Run by the test above, on the xcb platform.
TEST(E2eScreenshotChild, DISABLED_AlertBoxAndImageButton)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by E2eScreenshot.SerbianLettersUnderX on an X display";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ModalWatchdog watchdog(30);

    // The message box, grabbed from the screen while it runs.
    QImage alertShot;
    QRect lineBox;
    QPointF baseline;
    QColor alertBackground;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<TAlert *>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 15000));
        alertShot = settledGrab(box);
        const TAlert::Line &first = box->lines().front();
        const QFontMetricsF metrics(fontFromName("10.MS Sans Serif Bold"));
        baseline = QPointF(first.pos.x(), box->height() - first.pos.y());
        lineBox = QRectF(baseline.x() - 2, baseline.y() - metrics.ascent() - 2, first.width + 4,
                         metrics.height() + 4)
                      .toAlignedRect();
        alertBackground = box->palette().color(QPalette::Window);
        kelvora::test::clickButton(box, QStringLiteral("Ne"));
    });
    EXPECT_EQ(showAlertBox(nullptr, cp852("Pažnja"), cp852(std::string(kLetters) + ";Obrisati artikal ?"),
                           {"Ne", "Da"}, sysicon::Question),
              1);
    ASSERT_FALSE(alertShot.isNull());
    EXPECT_TRUE(alertShot.save(outputPath(QStringLiteral("alertbox.png"))));
    expectLetters(alertShot, lineBox, alertBackground, [&](QPainter &p, const QString &text) {
        p.setFont(fontFromName("10.MS Sans Serif Bold"));
        p.setPen(toQColor(color::Red));
        p.drawText(baseline, text);
    });

    // An image button of the order screen, with its caption wrapped.
    QWidget window;
    window.resize(220, 100);
    window.setPalette(QPalette(Qt::lightGray));
    auto *button = new TImgButton(&window, QPoint(20, 20), QSize(180, 60));
    button->setFont(fontFromName("10.Times New Roman Bold CE"));
    button->Caption = cp852(std::string(kLetters) + ";Ćevapčići");
    button->CaptionHAlign = 17;
    button->CaptionColor = color::Blue;
    button->Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 15000));
    const QImage buttonShot = settledGrab(&window).copy(button->geometry());
    EXPECT_TRUE(buttonShot.save(outputPath(QStringLiteral("imgbutton.png"))));
    ASSERT_EQ(button->caption().lines.size(), 2u);
    EXPECT_EQ(button->caption().lines[0], cp852(kLetters));

    const CaptionLayout &caption = button->caption();
    const QRectF firstLine(4, caption.vertOffset, button->width() - 8, caption.lineHeight);
    expectLetters(buttonShot, firstLine.toAlignedRect(), toQColor(button->BorderFillColor),
                  [&](QPainter &p, const QString &text) {
                      p.setFont(button->font());
                      p.setPen(toQColor(color::Blue));
                      p.drawText(firstLine, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine,
                                 text);
                  });
    EXPECT_FALSE(watchdog.fired());
}

namespace {

// The busy box's grey and the light letters of its text, counted within the text's place.
struct BoxPixels
{
    int background = 0;
    int letters = 0;
};

BoxPixels boxPixels(const QImage &shot, const QRect &info)
{
    BoxPixels counted;
    for (int y = info.top(); y <= info.bottom(); ++y) {
        for (int x = info.left(); x <= info.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (near(pixel, toQColor(color::DarkGray), 8))
                ++counted.background;
            else if (near(pixel, toQColor(color::Neutral), 40))
                ++counted.letters;
        }
    }
    return counted;
}

// Whether the shot shows the box and its text, as the test below judges it.
bool drawn(const QImage &shot, const QRect &info)
{
    const BoxPixels pixels = boxPixels(shot, info);
    return pixels.background > info.width() * info.height() / 2 && pixels.letters > 100;
}

} // namespace

// Run by E2eScreenshot.TheBusyBoxIsDrawnDuringADeviceWait, on the xcb platform: a
// device wait of two seconds on the injectable clock; at 1.5 s the screen shows the
// box with its text.
TEST(E2eScreenshotChild, DISABLED_BusyBoxAt1500Ms)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by E2eScreenshot.TheBusyBoxIsDrawnDuringADeviceWait on an X display";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    // Tells the program's box of the wait; at 1.5 s looks at the screen until it shows
    // the box drawn. The window manager and the X server take their time to put a new
    // window up, so the wait holds there meanwhile, the box going on as in any wait.
    class LookAt1500 : public platform::DeviceWaitHook
    {
    public:
        void waiting(const std::string &what, long long elapsedMs) override
        {
            box.waiting(what, elapsedMs);
            if (elapsedMs < 1500 || !shot.isNull())
                return;
            const QDeadlineTimer deadline(15000);
            while (TBusyBox *shown = box.box()) {
                info = QRect(shown->Info->mapToGlobal(QPoint(0, 0)), shown->Info->size());
                shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                if (drawn(shot, info) || deadline.hasExpired())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                box.waiting(what, elapsedMs);
            }
        }
        void waitEnded() override { box.waitEnded(); }

        DeviceWaitBox box;
        QImage shot;
        QRect info;
    };

    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    LookAt1500 look;
    platform::DeviceWaitHook *previous = platform::deviceWaitHook();
    platform::setDeviceWaitHook(&look);
    {
        platform::DeviceWait wait(platform::FiscalReplyWaitText);
        platform::pauseForDevice(2000);
    }
    platform::setDeviceWaitHook(previous);

    ASSERT_FALSE(look.shot.isNull()) << "no box at 1.5 s";
    EXPECT_TRUE(look.shot.save(outputPath(QStringLiteral("device_wait.png"))));
    const BoxPixels pixels = boxPixels(look.shot, look.info);
    EXPECT_GT(pixels.background, look.info.width() * look.info.height() / 2)
        << "the box is not drawn at " << look.info.x() << "," << look.info.y() << " (device_wait.png)";
    EXPECT_GT(pixels.letters, 100) << "the text is not drawn";
}

namespace {

// Every caption a dialog shows: buttons and labels, without their accelerator marks.
QStringList captions(const QWidget *dialog)
{
    QStringList all;
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        all << button->text().remove(QLatin1Char('&'));
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        all << label->text().remove(QLatin1Char('&'));
    for (const QGroupBox *group : dialog->findChildren<QGroupBox *>())
        all << group->title().remove(QLatin1Char('&'));
    for (const QTabWidget *tabs : dialog->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            all << tabs->tabText(i).remove(QLatin1Char('&'));
    all << dialog->windowTitle();
    return all;
}

void expectCaptions(const QWidget *dialog, const QStringList &serbian, const QStringList &english)
{
    const QStringList all = captions(dialog);
    const std::string shown = all.join(QLatin1Char('|')).toStdString();
    for (const QString &caption : serbian)
        EXPECT_TRUE(all.contains(caption)) << caption.toStdString() << " missing in " << shown;
    for (const QString &caption : english)
        EXPECT_FALSE(all.contains(caption)) << caption.toStdString() << " in " << shown;
}

} // namespace

// Run by E2eScreenshot.QtDialogsSpeakSerbianAndBoxesStandOverTheirWindow, on the xcb
// platform under Openbox.
TEST(E2eScreenshotChild, DISABLED_QtDialogsAndABoxOverItsOwner)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by E2eScreenshot.QtDialogsSpeakSerbianAndBoxesStandOverTheirWindow on an X display";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(installWidgetTranslations());
    ModalWatchdog watchdog(60);
    QtPrompt boxes;

    // The file chooser of the settings editor's logo.
    whenModal([](QWidget *modal) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(modal, 15000));
        expectCaptions(modal, {QStringLiteral("Traži u:"), QStringLiteral("Ime fajla:"), QStringLiteral("Vrsta fajlova:"),
                               QStringLiteral("Otvori"), QStringLiteral("Odustani")},
                       {QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Open"),
                        QStringLiteral("Cancel")});
        EXPECT_TRUE(settledGrab(modal).save(outputPath(QStringLiteral("file_dialog.png"))));
        static_cast<QDialog *>(modal)->reject();
    });
    EXPECT_EQ(boxes.openFileName(nullptr, cp852("Logo firme (130 X 35 mm 200 dpi)"), {{"*.png", "*.png"}}), std::nullopt);

    // The print dialog of the report viewer, its options shown.
    QPrinter printer;
    QPrintDialog print(&printer);
    whenModal([](QWidget *modal) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(modal, 15000));
        if (QAbstractButton *options = kelvora::test::findButton(modal, QStringLiteral("Opcije >>")))
            options->click();
        expectCaptions(modal, {QStringLiteral("Štampanje"), QStringLiteral("Štampač"), QStringLiteral("Svojstva"),
                               QStringLiteral("Opcije <<"), QStringLiteral("Štampaj"), QStringLiteral("Odustani"),
                               QStringLiteral("Kopije"), QStringLiteral("Opseg štampe")},
                       {QStringLiteral("Printer"), QStringLiteral("Properties"), QStringLiteral("Options >>"),
                        QStringLiteral("Options <<"), QStringLiteral("Print"), QStringLiteral("Cancel"),
                        QStringLiteral("Copies"), QStringLiteral("Print range")});
        EXPECT_TRUE(settledGrab(modal).save(outputPath(QStringLiteral("print_dialog.png"))));
        static_cast<QDialog *>(modal)->reject();
    });
    EXPECT_EQ(print.exec(), QDialog::Rejected);

    // A message box over a window away from the screen's corner, as the log-in's
    // "Nevalidna prijava." over the log-in, once the window manager has placed it.
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Prijava Administratora"));
    owner.resize(300, 200);
    owner.move(700, 500);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, 15000));
    QPoint boxCentre;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 15000));
        expectCaptions(box, {QStringLiteral("U redu")}, {QStringLiteral("OK")});
        // Where the window manager put it, as the X server tells once it settles.
        (void)QTest::qWaitFor([&] { return (owner.frameGeometry().center() - box->frameGeometry().center()).manhattanLength() < 40; }, 5000);
        boxCentre = box->frameGeometry().center();
        kelvora::test::pressKey(box->focusWidget() ? box->focusWidget() : box, 13);
    });
    boxes.message(&owner, "Paznja", "Nevalidna prijava.");
    EXPECT_LT((owner.frameGeometry().center() - boxCentre).manhattanLength(), 40)
        << "the box at " << boxCentre.x() << "," << boxCentre.y() << ", its window's middle at "
        << owner.frameGeometry().center().x() << "," << owner.frameGeometry().center().y();
    EXPECT_FALSE(watchdog.fired());
}
