/*
 * Watches the events of the whole application and, when a top-level widget is hidden, clears the
 * pixmap cache once control is back in the event loop.
 */
#include "gui/pixmap_cache_flush.h"

#include <QApplication>
#include <QEvent>
#include <QPixmapCache>
#include <QTimer>
#include <QWidget>

namespace kelvora::gui {

PixmapCacheFlush::PixmapCacheFlush()
{
    // The QApplication must already exist here.
    qApp->installEventFilter(this);
}

PixmapCacheFlush::~PixmapCacheFlush()
{
    qApp->removeEventFilter(this);
}

bool PixmapCacheFlush::eventFilter(QObject *watched, QEvent *event)
{
    // Windows hidden before the timer fires share one clearing.
    if (event->type() == QEvent::Hide && !m_pending) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow()) {
            // Once the window has gone; the windows still shown draw theirs again.
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                QPixmapCache::clear();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvora::gui
