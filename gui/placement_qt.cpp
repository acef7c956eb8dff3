/*
 * Presents Qt widgets as a tree of PlacedWindow objects whose positions count from the lower-left
 * corner. The tree runs from the desktop to the top-level windows, from each window to its drawing
 * area, and from there to the controls; the upward and downward walks mirror each other. Adapters
 * are made on first request and kept in a registry by widget and kind, so the same request gives
 * the same pointer until the widget is destroyed. Such a pointer must not be used after that,
 * because the registry deletes the adapter with the widget.
 */
#include "gui/placement_qt.h"

#include "gui/geometry.h"
#include "gui/modal_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <map>
#include <memory>
#include <utility>

namespace kelvora::gui {

namespace {

// Qt classes by the names of the platform's classes; the nearest listed base
// class gives the name.
constexpr std::pair<const char *, const char *> kPlatformNames[] = {
    {"QDialog", "XbpDialog"},       {"QMainWindow", "XbpDialog"},
    {"QLabel", "XbpStatic"},        {"QGroupBox", "XbpStatic"},
    {"QFrame", "XbpStatic"},        {"QPushButton", "XbpPushButton"},
    {"QCheckBox", "XbpCheckbox"},   {"QRadioButton", "XbpRadioButton"},
    {"QLineEdit", "XbpSLE"},        {"QPlainTextEdit", "XbpMLE"},
    {"QTextEdit", "XbpMLE"},        {"QComboBox", "XbpCombobox"},
    {"QListWidget", "XbpListBox"},  {"QListView", "XbpListBox"},
    {"QTreeView", "XbpTreeView"},   {"QTabWidget", "XbpTabPage"},
    {"QProgressBar", "XbpProgressBar"}, {"QSpinBox", "XbpSpinButton"},
};

// The program's own classes give their bare name, so kelvora::gui::TDialog becomes "TDialog". For
// others the walk starts at the widget's own class and the first listed one wins: a QTableView is
// not listed, but reaches QFrame and gives "XbpStatic". With no match the Qt name stays.
std::string className(const QWidget *widget)
{
    const QMetaObject *meta = widget->metaObject();
    const std::string own = meta->className();
    if (own.rfind("kelvora::", 0) == 0)
        return own.substr(own.rfind("::") + 2);
    for (; meta; meta = meta->superClass()) {
        for (const auto &[qtName, platformName] : kPlatformNames) {
            if (std::string_view(meta->className()) == qtName)
                return platformName;
        }
    }
    return own;
}

QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen this is QSize's default, -1 by -1, not 0 by 0.
    return screen ? screen->geometry().size() : QSize();
}

// One view of a widget. A top-level widget has two, which share the QWidget: Window measures the
// frame, DrawingArea the client area inside it. Control stands for a child widget, and Desktop has
// no widget at all.
class QtPlacedWindow : public PlacedWindow
{
public:
    enum class Kind { Window, DrawingArea, Control, Desktop };

    QtPlacedWindow(QWidget *widget, Kind kind) : m_widget(widget), m_kind(kind) {}

    QWidget *widget() const { return m_widget; }

    std::vector<PlacedWindow *> ChildList() const override
    {
        std::vector<PlacedWindow *> children;
        if (m_kind == Kind::Desktop) {
            for (QWidget *w : QApplication::topLevelWidgets())
                children.push_back(placedWindow(w));
            return children;
        }
        if (!m_widget)
            return children;
        if (m_kind == Kind::Window) {
            children.push_back(placedDrawingArea(m_widget));
            return children;
        }
        for (QObject *object : m_widget->children()) {
            auto *w = qobject_cast<QWidget *>(object);
            // A dialog with a Qt parent is among its children too, but it belongs under the
            // desktop and is left out here.
            if (w && !w->isWindow())
                children.push_back(placedWindow(w));
        }
        return children;
    }

    std::string ClassName() const override
    {
        if (m_kind == Kind::DrawingArea || m_kind == Kind::Desktop)
            return std::string(DrawingAreaClass);
        return m_widget ? className(m_widget) : std::string();
    }

    PlacedWindow *Parent() const override
    {
        switch (m_kind) {
        case Kind::Desktop:
            return nullptr;
        case Kind::Window:
            return placedDesktop();
        case Kind::DrawingArea:
            return m_widget ? placedWindow(m_widget) : nullptr;
        case Kind::Control:
            break;
        }
        if (!m_widget || !m_widget->parentWidget())
            return nullptr;
        QWidget *parent = m_widget->parentWidget();
        // A control placed directly in a window has the drawing area as its parent, not the
        // window, to agree with ChildList.
        return parent->isWindow() ? placedDrawingArea(parent) : placedWindow(parent);
    }

    PlacedWindow *Owner() const override
    {
        if (m_kind != Kind::Window)
            return Parent();
        if (!m_widget)
            return nullptr;
        // A ModalForm has no Qt parent, so parentWidget() would find no owner; the form keeps it
        // itself.
        if (auto *form = qobject_cast<ModalForm *>(m_widget.data()))
            return form->owner() ? placedWindow(form->owner()->window()) : nullptr;
        return m_widget->parentWidget() ? placedWindow(m_widget->parentWidget()->window()) : nullptr;
    }

    PixelPoint CurrentPos() const override
    {
        if (!m_widget || m_kind == Kind::Desktop)
            return {};
        if (m_kind == Kind::DrawingArea) {
            // The client area inside the frame, from the frame's lower-left corner.
            const QRect frame = m_widget->frameGeometry();
            const QRect client = m_widget->geometry();
            // Both bottoms are inclusive, so the difference is exact. A frame at (100, 100) of 216
            // x 239 ends at 338, a client at (108, 131) of 200 x 200 at 330: the result is (8, 8).
            return {client.x() - frame.x(), frame.bottom() - client.bottom()};
        }
        const QPoint pos = bottomLeftPos(m_widget);
        return {pos.x(), pos.y()};
    }

    PixelSize CurrentSize() const override
    {
        if (m_kind == Kind::Desktop) {
            const QSize size = screenSize();
            return {size.width(), size.height()};
        }
        if (!m_widget)
            return {};
        const QSize size = m_kind == Kind::Window ? m_widget->frameGeometry().size() : m_widget->size();
        return {size.width(), size.height()};
    }

    void SetPos(PixelPoint pos) override
    {
        // A drawing area moves only with its window, so a position set on it is ignored.
        if (m_widget && (m_kind == Kind::Window || m_kind == Kind::Control))
            moveBottomLeft(m_widget, QPoint(pos.x, pos.y));
    }

    void SetSize(PixelSize size) override
    {
        if (!m_widget || m_kind == Kind::Desktop)
            return;
        // The lower-left corner stays where it is.
        const QPoint pos = bottomLeftPos(m_widget);
        const QSize wanted(size.width, size.height);
        if (m_kind == Kind::Window) {
            setBottomLeftGeometry(m_widget, pos, wanted);
            return;
        }
        // Qt keeps the upper-left corner on a resize, hence the position read beforehand and the
        // move afterwards. A control with its top at 150 that grows from 20 to 40 high must end
        // with its top at 130.
        m_widget->resize(wanted);
        moveBottomLeft(m_widget, pos);
    }

    void InvalidateRect(PixelRect rect) override
    {
        if (!m_widget || m_kind == Kind::Desktop)
            return;
        // update() only queues the repaint; it happens when the event loop runs again.
        m_widget->update(cornersRect(QPoint(rect.x1, rect.y1), QPoint(rect.x2, rect.y2), m_widget->height()));
    }

    void CenterInParent() override
    {
        if (!m_widget || m_kind == Kind::Desktop)
            return;
        if (m_kind == Kind::Control) {
            const PixelPoint pos = CENTERPOS(CurrentSize(), Parent() ? Parent()->CurrentSize() : PixelSize{});
            SetPos(pos);
            return;
        }
        // For a drawing area too, it is the whole window that is centred, by its frame size and on
        // the primary screen rather than over its owner.
        QWidget *window = m_widget->window();
        const QSize frame = window->frameGeometry().size();
        const PixelPoint pos = CENTERPOS({frame.width(), frame.height()}, placedDesktop()->CurrentSize());
        moveBottomLeft(window, QPoint(pos.x, pos.y));
    }

private:
    // Becomes null when the widget is destroyed, which is why the methods test it.
    QPointer<QWidget> m_widget;
    Kind m_kind;
};

using Key = std::pair<const QWidget *, QtPlacedWindow::Kind>;

std::map<Key, std::unique_ptr<QtPlacedWindow>> &registry()
{
    static std::map<Key, std::unique_ptr<QtPlacedWindow>> windows;
    return windows;
}

PlacedWindow *adapter(QWidget *widget, QtPlacedWindow::Kind kind)
{
    auto &windows = registry();
    const Key key(widget, kind);
    auto found = windows.find(key);
    if (found != windows.end())
        return found->second.get();
    // The cleanup is connected once per widget, with its first adapter, and removes all three
    // kinds. Without it, a new widget allocated at the same address would be given the old one's
    // adapter. The lambda uses the pointer only as a key, since the widget is already being
    // destroyed by then.
    const bool known = windows.count(Key(widget, QtPlacedWindow::Kind::Window))
                       || windows.count(Key(widget, QtPlacedWindow::Kind::DrawingArea))
                       || windows.count(Key(widget, QtPlacedWindow::Kind::Control));
    if (!known) {
        QObject::connect(widget, &QObject::destroyed, [widget] {
            auto &all = registry();
            for (auto kind : {QtPlacedWindow::Kind::Window, QtPlacedWindow::Kind::DrawingArea,
                              QtPlacedWindow::Kind::Control})
                all.erase(Key(widget, kind));
        });
    }
    auto made = std::make_unique<QtPlacedWindow>(widget, kind);
    PlacedWindow *result = made.get();
    windows.emplace(key, std::move(made));
    return result;
}

} // namespace

PlacedWindow *placedWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    // The kind is judged at each call, so a widget that turns from child into window gets a second
    // adapter.
    return adapter(widget, widget->isWindow() ? QtPlacedWindow::Kind::Window : QtPlacedWindow::Kind::Control);
}

PlacedWindow *placedDrawingArea(QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Any widget inside a window leads to that window's one drawing area.
    return adapter(widget->window(), QtPlacedWindow::Kind::DrawingArea);
}

PlacedWindow *placedDesktop()
{
    // Kept outside the registry, as it has no widget whose end could remove it.
    static QtPlacedWindow desktop(nullptr, QtPlacedWindow::Kind::Desktop);
    return &desktop;
}

QWidget *placedWidget(const PlacedWindow *window)
{
    // Null, the desktop and other implementations of PlacedWindow give nullptr; a drawing area
    // gives its window's widget.
    const auto *placed = dynamic_cast<const QtPlacedWindow *>(window);
    return placed ? placed->widget() : nullptr;
}

} // namespace kelvora::gui
