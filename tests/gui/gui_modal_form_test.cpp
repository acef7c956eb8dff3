#include "gui_harness.h"

#include "gui/edit_string.h"
#include "gui/modal_form.h"
#include "gui/quit_request.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;
using kelvora::test::ModalWatchdog;
using kelvora::test::whenModal;

namespace {

// A screen with an Ok button that accepts and a Cancel button that cancels.
class SampleForm : public ModalForm
{
public:
    explicit SampleForm(QWidget *owner = nullptr) : ModalForm(owner)
    {
        resize(300, 200);
        field = new TEditString(this, QPoint(10, 150), QSize(120, 22));
        ok = new QPushButton(QStringLiteral("Ok"), this);
        ok->setAutoDefault(false);
        ok->setGeometry(10, 150, 80, 30);
        connect(ok, &QPushButton::clicked, this, [this] { setModalResult(1); });
    }

    void OnFormLoad() override
    {
        fieldCreatedBeforeLoad = field->IsCreated();
        ++loads;
    }

    TEditString *field;
    QPushButton *ok;
    bool fieldCreatedBeforeLoad = false;
    int loads = 0;
};

void waitForFocus(QWidget *widget)
{
    (void)QTest::qWaitFor([widget] { return widget->hasFocus(); }, 15000);
}

} // namespace

TEST(GuiModalForm, CreateMakesTheControlsThenLoads)
{
    SampleForm form;
    EXPECT_FALSE(form.field->IsCreated());
    form.Create();
    EXPECT_TRUE(form.fieldCreatedBeforeLoad);
    EXPECT_EQ(form.loads, 1);
    // Placed by its lower-left corner: 150 up from the bottom of a 200 high area.
    EXPECT_EQ(form.field->geometry(), QRect(10, 28, 120, 22));
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_FALSE(form.IsModal());
    ASSERT_TRUE(form.InpParam && form.OutParam);
}

// How a run ends, and what ShowModal returns.
TEST(GuiModalForm, ResultTable)
{
    ModalWatchdog watchdog(10);
    struct Case
    {
        const char *what;
        std::function<void(SampleForm &)> action;
        int expected;
    };
    const std::vector<Case> cases = {
        {"Ok button", [](SampleForm &f) { kelvora::test::clickButton(&f, QStringLiteral("Ok")); }, 1},
        {"Esc", [](SampleForm &f) { kelvora::test::pressKey(&f, 27); }, 2},
        {"close button", [](SampleForm &f) { f.close(); }, 2},
        {"hidden", [](SampleForm &f) { f.hide(); }, 2},
        {"reject()", [](SampleForm &f) { f.reject(); }, 2},
        {"accept()", [](SampleForm &f) { f.accept(); }, 1},
        {"other value", [](SampleForm &f) { f.setModalResult(7); }, 7},
    };
    for (const Case &c : cases) {
        SampleForm form;
        form.Create();
        whenModal([&form, &c](QWidget *) {
            EXPECT_TRUE(form.IsModal()) << c.what;
            EXPECT_EQ(form.ModalResult(), 0) << c.what;
            c.action(form);
        });
        EXPECT_EQ(form.ShowModal(), c.expected) << c.what;
        EXPECT_EQ(form.ModalResult(), c.expected) << c.what;
        EXPECT_FALSE(form.IsModal()) << c.what;
        EXPECT_FALSE(form.isVisible()) << c.what;
        form.Destroy();
    }
    EXPECT_FALSE(watchdog.fired());
}

// A result set by a handler of the close event wins over the 2 of the close.
TEST(GuiModalForm, ACloseHandlerResultWins)
{
    class SavingForm : public SampleForm
    {
    protected:
        void closeEvent(QCloseEvent *event) override
        {
            setModalResult(1);
            event->accept();
        }
    };
    ModalWatchdog watchdog(15);
    SavingForm form;
    form.Create();
    whenModal([&form](QWidget *) { form.close(); });
    EXPECT_EQ(form.ShowModal(), 1);
    EXPECT_FALSE(watchdog.fired());
}

// Set back to 0 within the same event, the screen keeps running.
TEST(GuiModalForm, AResultTakenBackKeepsTheScreenRunning)
{
    ModalWatchdog watchdog(15);
    SampleForm form;
    form.Create();
    bool stillRunning = false;
    whenModal([&form, &stillRunning](QWidget *) {
        form.setModalResult(1);
        form.setModalResult(0);
        QTimer::singleShot(50, &form, [&form, &stillRunning] {
            stillRunning = form.IsModal() && form.isVisible();
            form.setModalResult(2);
        });
    });
    EXPECT_EQ(form.ShowModal(), 2);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(watchdog.fired());
}

// A close that the screen's handler refuses leaves it running, with the focus where
// the handler put it; a screen without an action of its own for Esc still ends by its
// close box.
TEST(GuiModalForm, ARefusedCloseKeepsTheScreenRunning)
{
    class RefusingForm : public SampleForm
    {
    public:
        bool refuse = true;
        int closes = 0;

    protected:
        void closeEvent(QCloseEvent *event) override
        {
            ++closes;
            if (refuse) {
                field->setFocus(Qt::OtherFocusReason);
                event->ignore();
                return;
            }
            ModalForm::closeEvent(event);
        }
        void reject() override {}
    };
    ModalWatchdog watchdog(15);
    RefusingForm form;
    form.Create();
    bool runningAfterRefusal = false;
    bool checked = false;
    whenModal([&](QWidget *) {
        form.ok->setFocus();
        form.close();
        // Checked once the close has been handled to the end: a run that ended
        // would have hidden the window and returned from ShowModal by then.
        QTimer::singleShot(0, &form, [&] {
            waitForFocus(form.field);
            runningAfterRefusal = form.IsModal() && form.isVisible() && form.field->hasFocus();
            checked = true;
            kelvora::test::pressKey(&form, 27); // Esc does nothing here
            form.refuse = false;
            form.close();
        });
    });
    EXPECT_EQ(form.ShowModal(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&checked] { return checked; }, 15000));
    EXPECT_TRUE(runningAfterRefusal);
    EXPECT_EQ(form.closes, 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(watchdog.fired());
}

TEST(GuiModalForm, ASecondRunStartsAtZero)
{
    ModalWatchdog watchdog(15);
    SampleForm form;
    form.Create();
    whenModal([](QWidget *box) { kelvora::test::pressKey(box, 27); });
    EXPECT_EQ(form.ShowModal(), 2);

    int seen = -1;
    whenModal([&form, &seen](QWidget *) {
        seen = form.ModalResult();
        kelvora::test::clickButton(&form, QStringLiteral("Ok"));
    });
    EXPECT_EQ(form.ShowModal(), 1);
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(watchdog.fired());
}

TEST(GuiModalForm, TheFocusControlGetsTheFocusAndTheOldFocusComesBack)
{
    ModalWatchdog watchdog(15);
    QWidget owner;
    auto *ownerField = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, 15000));
    ownerField->setFocus();
    waitForFocus(ownerField);
    ASSERT_TRUE(ownerField->hasFocus());

    SampleForm form(&owner);
    form.Create();
    bool fieldHadFocus = false;
    whenModal([&form, &fieldHadFocus](QWidget *) {
        waitForFocus(form.field);
        fieldHadFocus = form.field->hasFocus();
        form.setModalResult(1);
    });
    EXPECT_EQ(form.ShowModal(form.field), 1);
    EXPECT_TRUE(fieldHadFocus);
    waitForFocus(ownerField);
    EXPECT_TRUE(ownerField->hasFocus());
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
    EXPECT_FALSE(watchdog.fired());
}

// Enter on a control that does not use it never presses a button, even one
// the screen forgot to take out of Qt's default-button handling; Enter on a
// focused button presses that button.
TEST(GuiModalForm, EnterPressesOnlyTheFocusedButton)
{
    ModalWatchdog watchdog(15);
    ModalForm form;
    form.resize(200, 100);
    auto *check = new QCheckBox(QStringLiteral("Fiskalni"), &form);
    auto *ok = new QPushButton(QStringLiteral("Ok"), &form);
    ok->move(0, 50);
    QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.setModalResult(1); });
    form.Create();
    int afterEnter = -1;
    whenModal([&](QWidget *) {
        (void)QTest::qWaitFor([check] { return check->hasFocus(); }, 15000);
        kelvora::test::pressKey(check, 13);
        QTest::qWait(30);
        afterEnter = form.ModalResult();
        ok->setFocus();
        (void)QTest::qWaitFor([ok] { return ok->hasFocus(); }, 15000);
        kelvora::test::pressKey(ok, 13);
    });
    EXPECT_EQ(form.ShowModal(check), 1);
    EXPECT_EQ(afterEnter, 0);
    EXPECT_FALSE(ok->autoDefault());
    EXPECT_FALSE(watchdog.fired());
}

namespace {

class RecordingDialog : public TDialog
{
public:
    std::vector<int> alphas;

protected:
    void setFadeAlpha(int alpha) override
    {
        alphas.push_back(alpha);
        TDialog::setFadeAlpha(alpha);
    }
};

} // namespace

TEST(GuiModalForm, TDialogFadesInStepByStep)
{
    EXPECT_EQ(TDialog::fadeAlphas(5), (std::vector<int>{51, 102, 153, 204, 255, 255}));
    EXPECT_EQ(TDialog::fadeAlphas(4), (std::vector<int>{64, 128, 191, 255, 255}));
    EXPECT_TRUE(TDialog::fadeAlphas(0).empty());
    EXPECT_TRUE(TDialog::fadeAlphas(-3).empty());

    ModalWatchdog watchdog(15);
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    RecordingDialog dialog;
    dialog.resize(200, 100);
    dialog.Create();
    whenModal([&dialog](QWidget *) { dialog.setModalResult(1); });
    EXPECT_EQ(dialog.ShowModal(nullptr, 5), 1);
    EXPECT_EQ(dialog.alphas, (std::vector<int>{0, 51, 102, 153, 204, 255, 255}));
    EXPECT_EQ(clock.advancedMs(), 250);
    EXPECT_DOUBLE_EQ(dialog.windowOpacity(), 1.0);

    // No fade without steps, nor for a window already shown.
    dialog.alphas.clear();
    whenModal([&dialog](QWidget *) { dialog.setModalResult(2); });
    EXPECT_EQ(dialog.ShowModal(), 2);
    dialog.show();
    whenModal([&dialog](QWidget *) { dialog.setModalResult(1); });
    EXPECT_EQ(dialog.ShowModal(nullptr, 5), 1);
    EXPECT_TRUE(dialog.alphas.empty());
    EXPECT_EQ(clock.advancedMs(), 250);
    EXPECT_FALSE(watchdog.fired());
}

// A quit request (SIGTERM from a kiosk going down, or the quit event) ends the screen
// that runs, as cancelled, and every screen opened after it at once, so the program's
// chain of screens unwinds to its end.
TEST(GuiModalForm, QuitRequestEndsTheRunningScreenAndEveryLaterOne)
{
    QuitWatch watch;
    ModalWatchdog watchdog(20);
    const std::function<void()> requests[] = {
        [] { ::raise(SIGTERM); },
        [] { QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit)); },
    };
    for (const auto &request : requests) {
        SampleForm form;
        form.Create();
        whenModal([&request](QWidget *) { request(); });
        EXPECT_EQ(form.ShowModal(), 2);
        EXPECT_TRUE(quitRequested());

        SampleForm later;
        later.Create();
        EXPECT_EQ(later.ShowModal(), 2);
        EXPECT_FALSE(later.isVisible());

        clearQuitRequest();
        EXPECT_FALSE(quitRequested());
        // Screens run again once the request is forgotten.
        whenModal([](QWidget *modal) { static_cast<SampleForm *>(modal)->setModalResult(1); });
        EXPECT_EQ(later.ShowModal(), 1);
    }
}
