#pragma once

#include <QObject>

class QWidget;

namespace kelvora::gui {

// Gives the widget the palette it has now as one shared with every widget given the
// same colours before. The style keeps its drawings of a widget (a table's headings)
// under keys that name the palette, and a palette made for each new screen gives new
// keys every time: the program would keep more of them with every sale. The widget no
// longer follows later palette changes of its parent.
void shareStylePalette(QWidget *widget);

// For the life of the object, every push button the program shows takes its palette
// through shareStylePalette: the style draws a button under a key that names its
// palette, and every new screen resolves a palette of its own for its buttons, so that
// each sale's order screen and payment box would leave keys of their own behind.
class SharedButtonPalettes : public QObject
{
public:
    SharedButtonPalettes();
    ~SharedButtonPalettes() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kelvora::gui
