/*
 * Builds and shows a small window with three labelled progress bars that a driver moves from its
 * own loop. The constructor lays out the children, Show brings the window up without a modal loop,
 * and step sets and paints one bar. Since the caller holds the thread, Show and step each bring
 * their result to the screen themselves instead of waiting for the event loop.
 */
#include "fiscal/screens/fpprodaja.h"

#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/progbar.h"
#include "gui/text.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWindow>

namespace kelvora::fiscal {

namespace {

constexpr QSize ChildSize{200, 20};

QLabel *makeLabel(QWidget *parent, QPoint pos, const char *text)
{
    auto *label = new QLabel(gui::cp852ToQString(text), parent);
    label->setFont(gui::fontFromName("8.Times New Roman Bold"));
    gui::setForegroundColor(label, gui::color::DarkRed);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gui::setBottomLeftGeometry(label, pos, ChildSize);
    return label;
}

gui::TProgBar *makeBar(QWidget *parent, QPoint pos)
{
    auto *bar = new gui::TProgBar(parent, pos, ChildSize);
    bar->setFocusPolicy(Qt::TabFocus);
    return bar;
}

} // namespace

TFpProdaja::TFpProdaja(QWidget *owner, QPoint pos, QSize size) : gui::ModalForm(owner)
{
    // CustomizeWindowHint drops the default title bar hints, so only the parts named here are
    // asked for: no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Prodaja"));
    setWindowIcon(QIcon());
    setFont(gui::fontFromName("8.Arial"));
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    // Positions count from the bottom edge, so the first step has the highest y; each bar sits 24
    // below its label.
    LblArt = makeLabel(this, QPoint(8, 136), "Otvaranje artikala u FP-u");
    PBarArt = makeBar(this, QPoint(8, 112));
    LblCene = makeLabel(this, QPoint(8, 84), "Sinhronizacija cena sa FP-om");
    PBarCene = makeBar(this, QPoint(8, 60));
    LblProd = makeLabel(this, QPoint(8, 32), "Prodaja");
    PBarProd = makeBar(this, QPoint(8, 8));
}

void TFpProdaja::Show()
{
    // Above the owner without being its Qt child, as every screen is.
    if (QWidget *ownerWindow = owner() ? owner()->window() : nullptr; ownerWindow && ownerWindow->windowHandle()) {
        // winId() makes Qt create the native window; before that windowHandle() could be null.
        winId();
        windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // Let the window system show it before the driver's loops take the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFpProdaja::step(gui::TProgBar *bar, int position)
{
    if (!bar)
        return;
    bar->SetData(position);
    if (bar->isVisible())
        bar->repaint();
}

} // namespace kelvora::fiscal
