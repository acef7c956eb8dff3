#pragma once

// The page of one area with its floor plan and table buttons, as the waiter's panel shows it
// and the back office's floor-plan editor edits it.

#include "dravlink/value.h"
#include "gui/tab_page.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <vector>

namespace kelvora::gui {
class TImage;
class TImgButton;
} // namespace kelvora::gui

namespace kelvora {

// One area of the restaurant: a page with a tab of its own, minimised at
// first. The maximised page shows its floor plan with the table buttons and,
// while it has the focus, a focus rectangle in its tab.
class TAreaPage : public gui::TTabPage
{
public:
    TAreaPage(QWidget *parent, QPoint pos, QSize size);

    // The area code (reoni.sifra).
    dravlink::Value Cargo;
    std::function<void(TAreaPage &)> TabActivate;

    // The floor plan, the page's first child; the table buttons are its children.
    gui::TImage *Picture = nullptr;
    std::vector<gui::TImgButton *> Tables;

    // Places the page; it stays hidden until shown.
    void Create() override;
    void Minimize() override;
    void Maximize() override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace kelvora
