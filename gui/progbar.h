#pragma once

// The program's progress bar, with the range, position and look of the
// common-controls bar that the screens were laid out for.

#include "gui/control.h"

#include <QWidget>

namespace kelvora::gui {

// A bar that fills from Min to Max. Screens make it, set Min and Max once the
// form exists, then move it with one SetData per step.
//
// Look: Appearance 1 is the three-dimensional (sunken) frame, 0 a flat one;
// Orientation 0 is horizontal, 1 vertical (filling upwards); Scrolling 0 fills
// in blocks, 1 smoothly. BarColor is the colour behind the fill, a colour
// number (gui/colors.h). The defaults are those of the common-controls bar:
// range 0 to 100, position 0, three-dimensional, horizontal, in blocks.
class TProgBar : public QWidget, public Control
{
public:
    // New: a child of parent at the bottom-left position pos, shown by Create.
    TProgBar(QWidget *parent, QPoint pos, QSize size);

    int GetMin() const { return m_min; }
    void SetMin(int min);
    int GetMax() const { return m_max; }
    void SetMax(int max);
    int GetAppearance() const { return m_appearance; }
    void SetAppearance(int appearance);
    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int orientation);
    int GetScrolling() const { return m_scrolling; }
    void SetScrolling(int scrolling);
    // The colour number of the background (an RGB colour once read back).
    int GetColor() const;
    void SetColor(int colour);

    // Moves the bar to `value` and returns it. Like the control, the bar
    // refuses a position outside Min .. Max and keeps the one it had.
    int SetData(int value);
    // The current position.
    int EditBuffer() const { return m_value; }

    // The filled share of the bar in pixels along its length, inside the frame.
    int filledLength() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect innerRect() const;

    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
    int m_appearance = 1;
    int m_orientation = 0;
    int m_scrolling = 0;
    int m_backColor; // automation colour 0x00BBGGRR, as the control keeps it
};

} // namespace kelvora::gui
