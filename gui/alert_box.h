#pragma once

// ALERTBOX: the program's own message and question box. A small modal
// window, always on top, with a system icon at the upper left, the text in
// lines (";" breaks them) and a row of equally wide buttons under it. The
// first button has the focus, so that Enter answers with it; Esc and the
// close button answer 0.
//
// ALERTBOX goes through the prompt service (prompt.h), so tests answer it;
// the program's prompt service shows a TAlert (showAlertBox).

#include "gui/modal_form.h"
#include "gui/resources.h"

#include <QPointF>
#include <QSizeF>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace dravlink {
class Value;
}

namespace kelvora::gui {

// The number (from 1) of the button pressed, 0 when the box was closed
// without one. "~" in a caption marks the accelerator letter. No owner
// means the active window.
int ALERTBOX(QWidget *owner = nullptr, const std::string &title = " ", const std::string &text = "",
             const std::vector<std::string> &buttons = {"~Ok"}, int sysIcon = sysicon::Question);

// ALERTBOX for text of the Windows code page (1250): the title, each line and
// each caption converted to program text, the captions in the caller's own
// list; the lines joined with ";". The second argument is not used. No owner
// means ALERTBOX's default owner.
int MOJ_ALER(const std::string &cTitle, const dravlink::Value &x2, const std::vector<std::string> &aLines,
             std::vector<std::string> &aButtons, QWidget *oOwner = nullptr);

// Makes, runs and destroys one TAlert; the focus goes back where it was.
int showAlertBox(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon);

class TAlert : public ModalForm
{
    Q_OBJECT

public:
    // One laid-out line of the text: where it is drawn (the start of its
    // base line, from the lower-left corner of the box's client area), its
    // text and the size of its text box.
    struct Line
    {
        QPointF pos;
        std::string text;
        double width = 0;
        double height = 0;
    };

    explicit TAlert(QWidget *owner = nullptr);

    // Set before Create.
    std::string cText;                         // ";" breaks lines; consumed by the layout
    std::vector<std::string> aCaption{"~Ok"};  // no caption, or only empty ones: one "~Ok"
    int nSysIcon = sysicon::Question;

    // The button pressed (from 1); 0 while none was.
    int nSelect = 0;

    // Lays the box out (Create -> OnFormLoad).
    void OnFormLoad() override;

    // Cuts cText into lines measured in the text font; returns the size of
    // the text block: the widest line, and the lines' heights plus 2 each.
    QSizeF PrepareText();
    // Places the lines left-aligned from the top of the block at pos.
    void AdjustPos(QPointF pos, QSizeF textSize);
    // What comes before the first delim, leaving in text what follows it;
    // the whole text when there is none, leaving "".
    static std::string CutStr(std::string_view delim, std::string &text);

    const std::vector<Line> &lines() const { return m_lines; }
    const std::vector<QPushButton *> &aPushBtn() const { return m_buttons; }
    QLabel *icon() const { return m_icon; }
    // Width and height of each button and the gap between them.
    QSizeF buttonSize() const { return m_buttonSize; }
    double buttonGap() const { return m_gap; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void KeyHandler(int key, QPushButton *button);

    QFont m_captionFont;
    QFont m_textFont;
    std::vector<Line> m_lines;
    std::vector<QPushButton *> m_buttons;
    QLabel *m_icon = nullptr;
    QSizeF m_buttonSize;
    double m_gap = 0;
};

} // namespace kelvora::gui
