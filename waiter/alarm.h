#pragma once

// The invalid-article alarm of the order screen: a window "Nevalidan artikal"
// that blocks the order screen and, once a second, shows an icon and sounds a
// tone until the waiter presses Shift+F10. Nothing else ends it: it has no
// title bar, and Esc, Enter and closing requests are ignored.
//
//     PRODAJASTOP(orderScreen);   // returns after Shift+F10
//
// The tone goes through platform::currentTone() and the blink is timed on
// platform::currentClock(), so tests record the tones and move time on.

#include <QDialog>
#include <QPoint>
#include <QSize>

class QLabel;

namespace kelvora {

class TProdajaStop : public QDialog
{
public:
    static constexpr QPoint DefaultPos{280, 389};
    static constexpr QSize DefaultSize{417, 148};

    // New: a window on the desktop kept above owner, at the bottom-left screen
    // position pos, with its three controls; shown by Create when visible.
    explicit TProdajaStop(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize,
                          bool visible = false);

    // Places the controls and, when made visible, shows the window.
    void Create();
    void Destroy();

    QLabel *Static1 = nullptr; // the flashing icon
    QLabel *Static2 = nullptr; // "Nevalidan artikal"
    QLabel *Static3 = nullptr; // "Shift + F10 za nastavak"

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    QWidget *m_owner;
    bool m_visible;
};

// Runs the alarm over `blocked` (disabled meanwhile) until Shift+F10, then
// gives the focus back to the control that had it.
void PRODAJASTOP(QWidget *blocked);

// The blink: pitch and length of the tone, and the pause before each blink.
inline constexpr int AlarmToneHz = 1000;
inline constexpr int AlarmToneTicks = 3;
inline constexpr int AlarmBlinkPauseMs = 1000;

} // namespace kelvora
