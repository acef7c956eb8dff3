#pragma once

// TTabPage: a page with a tab of its own. The pages of a set lie on top of
// each other and share one tab row; each page's tab takes the part of the row
// between its two offsets, in per cent of the page's width. A minimised page
// shows only its tab, a maximised one its tab and its body; either way the
// page takes no more than that, so that the other pages' tabs stay visible
// and clickable beside it. A left click on the tab, or Space or Enter while
// the page has the focus, activates the page; a subclass says what that does
// and how the page is painted.

#include "gui/control.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <string>

namespace kelvora::gui {

class TTabPage : public QWidget, public Control
{
public:
    static constexpr int TabHeight = 24;

    // The tab's caption (CP852).
    std::string Caption;
    double PreOffset = 0;
    double PostOffset = 0;

    void Create() override;
    virtual void Minimize();
    virtual void Maximize();
    bool IsMinimized() const { return m_minimized; }

    // The tab, in the page's Qt coordinates.
    QRect tabRect() const;

protected:
    TTabPage(QWidget *parent, QPoint pos, QSize size, bool minimized);

    // A click on the tab, Space or Enter.
    virtual void activate() = 0;
    // Limits the page to its tab, and to its body unless minimised.
    void applyShape();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_minimized;
};

} // namespace kelvora::gui
