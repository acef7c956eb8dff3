#pragma once

// Frames that group the controls of a screen: TBoxGroup, a group box with a
// caption (setTitle); TBoxRaised, a raised panel; TBoxRecessed, a recessed
// white panel. Controls made inside a frame are clipped to it.

#include "gui/control.h"

#include <QFrame>
#include <QGroupBox>

namespace kelvora::gui {

class TBoxGroup : public QGroupBox, public Control
{
    Q_OBJECT

public:
    explicit TBoxGroup(QWidget *parent = nullptr);
    TBoxGroup(QWidget *parent, QPoint pos, QSize size);
};

class TBoxRaised : public QFrame, public Control
{
    Q_OBJECT

public:
    explicit TBoxRaised(QWidget *parent = nullptr);
    TBoxRaised(QWidget *parent, QPoint pos, QSize size);
};

class TBoxRecessed : public QFrame, public Control
{
    Q_OBJECT

public:
    explicit TBoxRecessed(QWidget *parent = nullptr);
    TBoxRecessed(QWidget *parent, QPoint pos, QSize size);

private:
    void init();
};

} // namespace kelvora::gui
