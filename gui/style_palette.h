#pragma once

class QWidget;

namespace kelvora::gui {

// Gives the widget the palette it has now as one shared with every widget given the
// same colours before. The style keeps its drawings of a widget (a table's headings)
// under keys that name the palette, and a palette made for each new screen gives new
// keys every time: the program would keep more of them with every sale. The widget no
// longer follows later palette changes of its parent.
void shareStylePalette(QWidget *widget);

} // namespace kelvora::gui
