/*
 * Fits plain Qt controls to the program's conventions: Control takes the position and size,
 * captions are converted between CP852 and Qt's strings, and values go in as dravlink::Value. Qt's
 * toggled and clicked signals are forwarded to Changed and Activate, which are looked up when the
 * signal arrives, so they may be set after construction or left empty.
 */
#include "gui/form_controls.h"

#include "gui/text.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelvora::gui {

Label::Label(QWidget *parent, QPoint pos, QSize size, const std::string &caption)
    : QLabel(parent), Control(this, pos, size)
{
    SetCaption(caption);
}

void Label::SetCaption(const std::string &caption)
{
    setText(gui::cp852ToQString(caption));
}

std::string Label::caption() const
{
    return gui::qStringToCp852(text());
}

Separator::Separator(QWidget *parent, QPoint pos, QSize size) : QFrame(parent), Control(this, pos, size)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

PictureStatic::PictureStatic(QWidget *parent, QPoint pos, QSize size, const QPixmap &picture)
    : QLabel(parent), Control(this, pos, size)
{
    setAlignment(Qt::AlignCenter);
    setPixmap(picture);
}

CheckBox::CheckBox(QWidget *parent, QPoint pos, QSize size, const std::string &caption)
    : QCheckBox(parent), Control(this, pos, size)
{
    SetCaption(caption);
    QObject::connect(this, &QCheckBox::toggled, this, [this](bool) {
        if (Changed)
            Changed(*this);
    });
}

void CheckBox::SetData(const dravlink::Value &value)
{
    // Changed runs once also when the state stays, so that a caption that follows the
    // state is right after every SetData.
    const QSignalBlocker quiet(this);
    // The blocker keeps toggled from running Changed a second time; other listeners of that signal
    // do not hear of this change either.
    setChecked(value.isLogical() && value.toBool());
    if (Changed)
        Changed(*this);
}

void CheckBox::SetCaption(const std::string &caption)
{
    setText(gui::cp852ToQString(caption));
}

std::string CheckBox::caption() const
{
    return gui::qStringToCp852(text());
}

PushButton::PushButton(QWidget *parent, QPoint pos, QSize size, const std::string &caption)
    : QPushButton(gui::cp852ToQString(caption), parent), Control(this, pos, size)
{
    // Enter moves on like Tab; it never presses a button of its own accord.
    setAutoDefault(false);
    setDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        if (Activate)
            Activate(*this);
    });
}

SpinButton::SpinButton(QWidget *parent, QPoint pos, QSize size) : QSpinBox(parent), Control(this, pos, size)
{
    // With the full int range QSpinBox does not cut a value to the port range: 70000 stays 70000
    // and InRange returns false.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void SpinButton::SetData(const dravlink::Value &value)
{
    // Clamped before the cast, because 4294967297 would otherwise wrap to 1 and pass as a valid
    // number; it becomes 2147483647, which InRange rejects.
    setValue(static_cast<int>(std::clamp<int64_t>(value.toInt(), std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max())));
}

QAbstractSpinBox::StepEnabled SpinButton::stepEnabled() const
{
    // The spin box's own range is far wider, so the limits for the arrows are applied here: at
    // 65535 or 70000 only down is enabled, at 0 or -5 only up.
    StepEnabled steps = StepNone;
    if (value() < Maximum)
        steps |= StepUpEnabled;
    if (value() > Minimum)
        steps |= StepDownEnabled;
    return steps;
}

dravlink::Value SpinButton::GetData() const
{
    return dravlink::Value(value());
}

} // namespace kelvora::gui
