#pragma once

// TFpProdaja: the small window "Prodaja" that a fiscal driver's receipt shows
// while it programs new articles into the device, brings changed prices in step
// and sends the sale lines, one labelled progress bar per step. It is not
// modal: the driver shows it, moves the bars from its own loops and destroys it
// once the sale lines have been sent.

#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

class QLabel;

namespace kelvora::gui {
class TProgBar;
}

namespace kelvora::fiscal {

class TFpProdaja : public gui::ModalForm
{
public:
    static constexpr QPoint DefaultPos{284, 415};
    static constexpr QSize DefaultSize{222, 194};

    // New: a window on the desktop kept above owner, at the bottom-left screen
    // position pos, with its six children; not visible.
    explicit TFpProdaja(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    // Shows the window without a modal run.
    void Show();

    // The bars, each left at the control's own range until a step sets it.
    QLabel *LblArt = nullptr;
    gui::TProgBar *PBarArt = nullptr;   // articles programmed into the device
    QLabel *LblCene = nullptr;
    gui::TProgBar *PBarCene = nullptr;  // prices brought in step
    QLabel *LblProd = nullptr;
    gui::TProgBar *PBarProd = nullptr;  // sale lines sent

    // Moves a bar and paints it at once: the driver's loop keeps the event
    // loop waiting while the window is shown.
    static void step(gui::TProgBar *bar, int position);
};

} // namespace kelvora::fiscal
