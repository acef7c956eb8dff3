/*
 * Gives each kind of frame its panel style, where it has one, and leaves placement to Control,
 * which gets a position and size only from the longer constructors.
 */
#include "gui/frames.h"

#include "gui/colors.h"

namespace kelvora::gui {

TBoxGroup::TBoxGroup(QWidget *parent) : QGroupBox(parent), Control(this) {}

TBoxGroup::TBoxGroup(QWidget *parent, QPoint pos, QSize size) : QGroupBox(parent), Control(this, pos, size) {}

TBoxRaised::TBoxRaised(QWidget *parent) : QFrame(parent), Control(this)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

TBoxRaised::TBoxRaised(QWidget *parent, QPoint pos, QSize size) : QFrame(parent), Control(this, pos, size)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

TBoxRecessed::TBoxRecessed(QWidget *parent) : QFrame(parent), Control(this)
{
    init();
}

TBoxRecessed::TBoxRecessed(QWidget *parent, QPoint pos, QSize size) : QFrame(parent), Control(this, pos, size)
{
    init();
}

// Called by both constructors so that the sunken style and white background are the same however
// the panel is made.
void TBoxRecessed::init()
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setBackgroundColor(this, color::White);
}

} // namespace kelvora::gui
