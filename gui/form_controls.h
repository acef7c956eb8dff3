#pragma once

// The platform's plain controls as the program's windows use them: static texts, pictures
// and separators, check boxes, push buttons and spin buttons. Each is made with its parent,
// bottom-left position and size, and shown by Create (gui/control.h). Texts are program
// text (CP852).

#include "dravlink/value.h"
#include "gui/control.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <string>

namespace kelvora::gui {

// A static text: the label of the control to its right.
class Label : public QLabel, public gui::Control
{
public:
    Label(QWidget *parent, QPoint pos, QSize size, const std::string &caption = {});
    void SetCaption(const std::string &caption);
    std::string caption() const;
};

// A static of the recessed-box style with an empty caption.
class Separator : public QFrame, public gui::Control
{
public:
    Separator(QWidget *parent, QPoint pos, QSize size);
};

// A static that shows a picture, centred in its box.
class PictureStatic : public QLabel, public gui::Control
{
public:
    PictureStatic(QWidget *parent, QPoint pos, QSize size, const QPixmap &picture);
};

class CheckBox : public QCheckBox, public gui::Control
{
public:
    CheckBox(QWidget *parent, QPoint pos, QSize size, const std::string &caption = {});

    // Run after every change of state by the user or the program, and after every SetData.
    std::function<void(CheckBox &)> Changed;

    // No value or any value but a logical true leaves the box unticked.
    void SetData(const dravlink::Value &value);
    bool GetData() const { return isChecked(); }
    void SetCaption(const std::string &caption);
    std::string caption() const;
};

class PushButton : public QPushButton, public gui::Control
{
public:
    PushButton(QWidget *parent, QPoint pos, QSize size, const std::string &caption = {});

    // Run when the button is pressed.
    std::function<void(PushButton &)> Activate;
};

// A spin button for a whole number from 0 to 65535: serial port numbers and TCP ports
// (0 is none). A whole number typed or given outside that range stays as it is, never
// cut to fit: InRange tells the form, which refuses it by the field's name. The arrows
// stay inside.
class SpinButton : public QSpinBox, public gui::Control
{
public:
    static constexpr int Minimum = 0;
    static constexpr int Maximum = 65535;

    SpinButton(QWidget *parent, QPoint pos, QSize size);

    // No value shows 0.
    void SetData(const dravlink::Value &value);
    dravlink::Value GetData() const;
    bool InRange() const { return value() >= Minimum && value() <= Maximum; }

protected:
    StepEnabled stepEnabled() const override;
};

} // namespace kelvora::gui
