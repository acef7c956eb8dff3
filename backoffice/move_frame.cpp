/*
 * Puts a frame with handles round a control and resizes both as a handle is dragged. The handles
 * pass their mouse events to TTracker: OnLbDown keeps the grip point in RefPos, OnMotion turns the
 * offset from it into a new box through trackerDrag, and OnLbUp ends the drag. A changed frame
 * gets moveEvent or resizeEvent, and their OnResize puts the handles back on its edges. Positions
 * are measured from the lower-left corner with y upward. The frame and its handles stay hidden
 * until Create.
 */
#include "backoffice/move_frame.h"

#include "gui/colors.h"
#include "gui/geometry.h"

#include <QMouseEvent>

namespace kelvora {

namespace {

// Which of x, y, w, h a handle's step changes, and with which sign.
struct HandleRule
{
    std::string_view code;
    int x, y, w, h;
};

// A left or bottom handle has to move the origin while it changes the size, so that the opposite
// edge stays still. For TL, a step of 8 to the right makes x 8 more and w 8 less, and the right
// edge does not move. Rules are found by code, so their order is free.
constexpr HandleRule Rules[] = {
    {"TL", 1, 0, -1, 1}, {"TM", 0, 0, 0, 1},  {"TR", 0, 0, 1, 1},  {"ML", 1, 0, -1, 0},
    {"MR", 0, 0, 1, 0},  {"BL", 1, 1, -1, -1}, {"BM", 0, 1, 0, -1}, {"BR", 0, 1, 1, -1},
};

const HandleRule *ruleOf(std::string_view code)
{
    for (const HandleRule &r : Rules)
        if (r.code == code)
            return &r;
    return nullptr;
}

int indexOf(std::string_view code)
{
    for (std::size_t i = 0; i < TrackerHandleCodes.size(); ++i)
        if (TrackerHandleCodes[i] == code)
            return static_cast<int>(i);
    return -1;
}

// The first letter is the row (T, M, B) and the second the column (L, M, R); an M in either place
// means the middle of an edge.
bool isCorner(std::string_view code)
{
    return code[0] != 'M' && code[1] != 'M';
}

Qt::CursorShape handleCursor(std::string_view code)
{
    if (code == "TL" || code == "BR")
        return Qt::SizeFDiagCursor;
    if (code == "TR" || code == "BL")
        return Qt::SizeBDiagCursor;
    if (code == "ML" || code == "MR")
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

// One handle: a small filled square that hands its mouse events to the frame,
// with positions from its own lower-left corner.
class TrackerHandle : public QWidget
{
public:
    TrackerHandle(QWidget *parent, TTracker *tracker, std::string_view code)
        : QWidget(parent), m_tracker(tracker), m_code(code)
    {
        setAttribute(Qt::WA_NoMousePropagation);
        setAutoFillBackground(true);
        gui::setBackgroundColor(this, isCorner(code) ? gui::color::Pink : gui::color::Red);
        resize(TrackerHandleSize, TrackerHandleSize);
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_tracker)
            m_tracker->OnLbDown(this, localPos(event));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_tracker)
            m_tracker->OnLbUp(this, localPos(event));
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_tracker)
            m_tracker->OnMotion(this, localPos(event), m_code);
        event->accept();
    }

private:
    QPoint localPos(const QMouseEvent *event) const
    {
        return gui::bottomLeftPixel(event->position().toPoint(), height());
    }

    TTracker *m_tracker;
    std::string_view m_code;
};

} // namespace

// Cuts toward zero to whole multiples of the border. With a border of 8, 13 gives 8, -13 gives -8,
// and offsets from -7 to 7 give 0.
int trackerStep(int offset)
{
    return offset / TrackerBorder * TrackerBorder;
}

// The handles lie just inside the frame's edges. With a handle size of 8 and a frame at (100, 50)
// of 64 x 48, TR goes to (156, 90) and TM to (128, 90).
QPoint trackerHandlePos(std::string_view code, const FrameBox &frame)
{
    const int x = frame.pos.x();
    const int y = frame.pos.y();
    const int w = frame.size.width();
    const int h = frame.size.height();
    const int s = TrackerHandleSize;
    int hx = x;
    if (code[1] == 'M')
        hx = x + (w - s) / 2;
    else if (code[1] == 'R')
        hx = x + w - s;
    int hy = y;
    if (code[0] == 'M')
        hy = y + (h - s) / 2;
    else if (code[0] == 'T')
        hy = y + h - s;
    return QPoint(hx, hy);
}

FrameBox trackerDrag(std::string_view code, const FrameBox &frame, QPoint offset)
{
    const HandleRule *rule = ruleOf(code);
    if (!rule)
        return frame;
    const int dx = trackerStep(offset.x());
    const int dy = trackerStep(offset.y());
    FrameBox next{QPoint(frame.pos.x() + rule->x * dx, frame.pos.y() + rule->y * dy),
                  QSize(frame.size.width() + rule->w * dx, frame.size.height() + rule->h * dy)};
    // Position and size go back together: restoring the size alone would let a left handle push
    // the whole frame along. The other axis keeps its step.
    if (next.size.width() < TrackerMinimum) {
        next.pos.setX(frame.pos.x());
        next.size.setWidth(frame.size.width());
    }
    if (next.size.height() < TrackerMinimum) {
        next.pos.setY(frame.pos.y());
        next.size.setHeight(frame.size.height());
    }
    return next;
}

FrameBox trackerInner(QSize frameSize)
{
    return {QPoint(TrackerBorder, TrackerBorder),
            QSize(frameSize.width() - 2 * TrackerBorder, frameSize.height() - 2 * TrackerBorder)};
}

TTracker::TTracker(QWidget *parent, QPoint pos, QSize size) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    hide();
    gui::setBottomLeftGeometry(this, pos, size);
    // The handles are children of the frame's parent, so they share its coordinates and control()
    // cannot mistake one for the wrapped widget. m_handles follows the order of
    // TrackerHandleCodes, on which handle() and OnResize depend.
    for (std::size_t i = 0; i < m_handles.size(); ++i)
        m_handles[i] = new TrackerHandle(parent, this, TrackerHandleCodes[i]);
}

// A QPointer becomes null when its widget is deleted elsewhere, so no handle is deleted twice.
TTracker::~TTracker()
{
    // The handles belong to the parent; they go with the frame.
    for (QPointer<QWidget> &h : m_handles)
        delete h.data();
}

void TTracker::Create()
{
    for (std::size_t i = 0; i < m_handles.size(); ++i)
        m_handles[i]->setCursor(handleCursor(TrackerHandleCodes[i]));
    show();
    OnResize(size());
    for (QWidget *h : m_handles)
        if (h)
            h->show();
}

// The frame must have been made with new and must not be touched after this call. Qt deletes
// children with their parent, so a control that is to survive needs another parent first.
void TTracker::Destroy()
{
    delete this;
}

FrameBox TTracker::box() const
{
    return {gui::bottomLeftPos(this), size()};
}

QWidget *TTracker::control() const
{
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

QWidget *TTracker::handle(std::string_view code) const
{
    const int i = indexOf(code);
    return i < 0 ? nullptr : m_handles[static_cast<std::size_t>(i)];
}

void TTracker::OnResize(QSize size)
{
    const FrameBox frame{gui::bottomLeftPos(this), size};
    for (std::size_t i = 0; i < m_handles.size(); ++i)
        if (m_handles[i])
            gui::moveBottomLeft(m_handles[i], trackerHandlePos(TrackerHandleCodes[i], frame));
    // The frame is raised first and the handles after it; the other way round the frame would
    // cover them.
    raise();
    for (QWidget *h : m_handles)
        if (h)
            h->raise();
}

void TTracker::OnLbDown(QWidget *handle, QPoint pos)
{
    RefPos = pos;
    // The grab keeps motion coming to the handle when the pointer leaves its small square, until
    // OnLbUp releases it.
    if (handle)
        handle->grabMouse();
}

void TTracker::OnLbUp(QWidget *handle, QPoint)
{
    RefPos.reset();
    if (handle)
        handle->releaseMouse();
}

void TTracker::OnMotion(QWidget *, QPoint pos, std::string_view code)
{
    if (!RefPos || pos == *RefPos)
        return;
    const FrameBox now = box();
    // pos is relative to the handle, which follows the frame, so RefPos stays unchanged during the
    // drag. With a border of 8, pulling MR 13 to the right widens the frame by 8; the handle moves
    // 8 too, and the 5 left over count toward the next step.
    const FrameBox next = trackerDrag(code, now, pos - *RefPos);
    gui::setBottomLeftGeometry(this, next.pos, next.size);
    if (QWidget *inner = control()) {
        const FrameBox place = trackerInner(next.size);
        gui::setBottomLeftGeometry(inner, place.pos, place.size);
    }
}

// As siblings of the frame the handles are not carried along by Qt, so each move has to place them
// again.
void TTracker::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    OnResize(size());
}

void TTracker::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    OnResize(size());
}

} // namespace kelvora
