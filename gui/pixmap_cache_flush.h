#pragma once

#include <QObject>

namespace kelvora::gui {

// Empties Qt's pixmap cache whenever a window of the program has closed (every sale
// closes its order screen and its payment box). The style caches its drawings under
// text keys that name the widget's palette, and every new screen has a palette of its
// own: without this the cache fills with pictures no screen shows again, and the keys
// of the pictures it drops stay behind until it is emptied, so that the program grows
// with every sale. For the life of the object.
class PixmapCacheFlush : public QObject
{
public:
    PixmapCacheFlush();
    ~PixmapCacheFlush() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_pending = false;
};

} // namespace kelvora::gui
