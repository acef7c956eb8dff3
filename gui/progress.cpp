/*
 * Runs a small progress window from a caller's own loop on the GUI thread. PROGBARINIT builds the
 * window, sets its step count and title before Create passes them to the bar, then shows it;
 * PROGBARINCR forwards each step to SetData, which repaints at once; PROGBARCLOSE returns the
 * focus and destroys it. The unique_ptr holds the window, while the owner is only watched through
 * a QPointer and may go first.
 */
#include "gui/progress.h"

#include "dravlink/decimal.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/progbar.h"
#include "gui/text.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace kelvora::gui {

namespace {

// Bottom-left positions inside the window: the percentage lowest, the bar above it, the
// description on top.
constexpr QPoint kOpisPos{12, 64};
constexpr QSize kOpisSize{300, 20};
constexpr QPoint kBarPos{12, 36};
constexpr QSize kBarSize{300, 24};
constexpr QPoint kProcenatPos{12, 12};
constexpr QSize kProcenatSize{300, 20};

// Keeps a top-level window above its owner without making it a Qt child,
// which would disable or delete it together with the owner.
void keepAbove(QWidget *window, QWidget *owner)
{
    if (!owner)
        return;
    // Asking for the id creates the native window; before that windowHandle() is null and could
    // not be used below.
    window->winId();
    QWidget *ownerWindow = owner->window();
    if (ownerWindow->windowHandle())
        window->windowHandle()->setTransientParent(ownerWindow->windowHandle());
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->geometry().center());
        // Moves by the distance between the centred and the present frame, so the title bar counts
        // in the centring.
        window->move(window->pos() + frame.topLeft() - window->frameGeometry().topLeft());
    }
}

int atLeastOne(int max)
{
    return max < 1 ? 1 : max;
}

} // namespace

std::string progressPercentText(int step, int max)
{
    const dravlink::Decimal percent = dravlink::Decimal(step) * 100 / dravlink::Decimal(atLeastOne(max));
    std::string digits = percent.toString(2);
    // The picture holds up to 999.99. Step 10 of 1 gives "1000.00", seven characters, and becomes
    // asterisks; without this the unsigned subtraction below would wrap.
    if (digits.size() > 6)
        digits = "******";
    return std::string(6 - digits.size(), ' ') + digits + " %";
}

TProgress::TProgress(QWidget *owner, QPoint pos, QSize size)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner)
{
    // The unique_ptr deletes the window, so Qt must not do so on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(fontFromName("8.Arial"));
    setFixedSize(size);
    setBottomLeftGeometry(this, pos, size);

    Opis = new QLabel(this);
    Opis->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setBottomLeftGeometry(Opis, kOpisPos, kOpisSize);

    Bar = new TProgBar(this, kBarPos, kBarSize);

    Procenat = new QLabel(this);
    Procenat->setAlignment(Qt::AlignCenter);
    setBottomLeftGeometry(Procenat, kProcenatPos, kProcenatSize);
}

TProgress::~TProgress() = default;

void TProgress::Create()
{
    // Done before SetMax, so that the range 1 .. nMax is never reversed.
    nMax = atLeastOne(nMax);
    Bar->Create();
    Bar->SetMin(1);
    Bar->SetMax(nMax);
    Bar->SetAppearance(1);
    Bar->SetOrientation(0);
    Bar->SetScrolling(1);
    Opis->setText(cp852ToQString(cText));
    keepAbove(this, m_owner);
}

void TProgress::SetData(int step, const std::optional<std::string> &description)
{
    // An empty description that is given shows as empty; only a missing one falls back to cText.
    Opis->setText(cp852ToQString(description.value_or(cText)));
    Bar->SetData(step);
    Procenat->setText(cp852ToQString(progressPercentText(step, nMax)));
    // The caller's loop keeps the event loop waiting: paint now.
    if (isVisible())
        repaint();
}

std::string TProgress::Title() const
{
    return qStringToCp852(windowTitle());
}

void TProgress::SetTitle(const std::string &title)
{
    setWindowTitle(cp852ToQString(title));
}

std::unique_ptr<TProgress> PROGBARINIT(QWidget *owner, const std::string &title, int maximum)
{
    // Read before the new window is shown, which would itself become the active one. It may still
    // be null, and then keepAbove does nothing.
    if (!owner)
        owner = QApplication::activeWindow();
    auto window = std::make_unique<TProgress>(owner);
    window->nMax = atLeastOne(maximum);
    window->SetTitle(title);
    window->Create();

    centreOnScreen(window.get());
    window->show();
    // The frame is known once the window is shown.
    centreOnScreen(window.get());
    window->activateWindow();
    window->setFocus();
    // Let the window system show it before the caller's loop takes the thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window;
}

void PROGBARINCR(TProgress &window, int step, const std::optional<std::string> &description)
{
    window.SetData(step, description);
}

void PROGBARCLOSE(std::unique_ptr<TProgress> &window)
{
    if (!window)
        return;
    // The QPointer is null if the owner was destroyed meanwhile, and the focus is then left alone.
    // An already closed window makes the whole call do nothing.
    if (QWidget *owner = window->owner()) {
        owner->window()->activateWindow();
        owner->setFocus();
    }
    window.reset();
}

} // namespace kelvora::gui
