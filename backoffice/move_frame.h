#pragma once

// TTracker: the move-and-resize frame around one control. A recessed rectangle
// 8 pixels larger than the control on every side, with eight square handles in
// that border (corners and edge middles). Dragging a handle moves its corner or
// edge in steps of 8 pixels; the control inside always fills the frame less the
// border. No handle drag makes the frame narrower or lower than 32 pixels.
//
// The handles are siblings of the frame in its parent, lying over its border.
// The frame has no drag of its own: its user moves it by setting its position,
// and the handles follow. The user puts the control in (SetParent, {8, 8}) and
// takes it out again before Destroy; a control still inside goes with the frame.
//
// Positions are bottom-left, y growing upwards (gui/geometry.h).

#include <QFrame>
#include <QPointer>
#include <QPoint>
#include <QSize>

#include <array>
#include <optional>
#include <string_view>

namespace kelvora {

// A frame's place and size in its parent.
struct FrameBox
{
    QPoint pos;
    QSize size;
    friend bool operator==(const FrameBox &, const FrameBox &) = default;
};

// The handle codes in the order the handles are made: row (T, M, B) and column
// (L, M, R).
inline constexpr std::array<std::string_view, 8> TrackerHandleCodes{"TL", "TM", "TR", "ML", "MR", "BL", "BM", "BR"};

inline constexpr int TrackerBorder = 8;
inline constexpr int TrackerHandleSize = 8;
inline constexpr int TrackerMinimum = 32;

// A pointer offset in whole steps of 8 pixels, truncated toward zero: -7..7
// give 0, 8..15 give 8, -8..-15 give -8.
int trackerStep(int offset);

// The lower-left corner of handle `code` on a frame. Edge handles are centred
// by a plain integer division of (w - 8) or (h - 8) by 2.
QPoint trackerHandlePos(std::string_view code, const FrameBox &frame);

// The frame after one drag step of handle `code`, the pointer being `offset`
// away from the grab point (in the handle's own coordinates). An axis whose new
// extent would fall under 32 keeps its old position and extent.
FrameBox trackerDrag(std::string_view code, const FrameBox &frame, QPoint offset);

// The control's place inside a frame of that size.
FrameBox trackerInner(QSize frameSize);

class TTracker : public QFrame
{
public:
    // New: a frame in parent at pos with size; the handles are made in the same
    // parent, not yet shown.
    TTracker(QWidget *parent, QPoint pos, QSize size);
    ~TTracker() override;

    // Places the frame, shows it and its handles.
    void Create();
    // Destroys the handles and the frame, with a control still inside.
    void Destroy();

    // The grab point while a handle is dragged.
    std::optional<QPoint> RefPos;

    // Puts the handles on the border of a frame of that size at the current
    // position, and brings the frame and then the handles to the front.
    void OnResize(QSize size);
    void OnLbDown(QWidget *handle, QPoint pos);
    void OnLbUp(QWidget *handle, QPoint pos);
    // One drag step of the handle with that code; pos is in its own coordinates.
    void OnMotion(QWidget *handle, QPoint pos, std::string_view code);

    // The frame's place in its parent, bottom-left.
    FrameBox box() const;
    // The wrapped control: the frame's first child widget, or none.
    QWidget *control() const;
    QWidget *handle(std::string_view code) const;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<QPointer<QWidget>, 8> m_handles{};
};

} // namespace kelvora
