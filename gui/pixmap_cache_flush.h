#pragma once

#include <QObject>

namespace kelvora::gui {

// Empties Qt's pixmap cache whenever a window of the program has closed (every sale
// closes its order screen and its payment box), so that it holds no pictures of screens
// that are gone. Emptying it does not drop the text keys the pictures were stored under
// (Qt 6.4 forgets a key only when it is looked up again): the program stays flat only
// because its screens draw under keys that recur (SharedButtonPalettes,
// shareStylePalette, resourceWindowIcon). For the life of the object.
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
