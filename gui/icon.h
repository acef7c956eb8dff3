#pragma once

// TIcon: a tool icon of the program's resources (resources.h) that acts as
// a small button. A left click runs Activate; the background lights up
// (ColorSelect) while the mouse pointer is over it; it is a tab stop and
// shows a focus rectangle. Enter and Space do nothing.
//
//     auto *add = new TIcon(this, {10, 10}, {32, 32});
//     add->setIconNumber(icon::Add);
//     add->Activate = [this](QPoint, TIcon &) { addRow(); };
//     add->Create();

#include "gui/control.h"

#include <QWidget>

#include <functional>

namespace kelvora::gui {

class TIcon : public QWidget, public Control
{
    Q_OBJECT

public:
    explicit TIcon(QWidget *parent = nullptr);
    TIcon(QWidget *parent, QPoint pos, QSize size);

    // Run on a left click, with the click position (from the icon's
    // lower-left corner, y upwards) and the icon.
    std::function<void(QPoint pos, TIcon &)> Activate;
    // Background without and with the pointer over it; Create sets both:
    // the colour of the surroundings and 15.
    int ColorBg = 0;
    int ColorSelect = 0;

    // The number of the icon resource shown.
    void setIconNumber(int number);
    int iconNumber() const { return m_number; }

    void Create() override;
    void FocusIn();
    void FocusOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();

    int m_number = 0;
    bool m_pressed = false;
};

// The background colour a widget stands on: that of the nearest ancestor
// that paints its own background (the window's, at the top), as a colour number.
int surroundingColor(const QWidget *widget);

} // namespace kelvora::gui
