#pragma once

// The program's own pictures, drawn in code for this program: the system
// icons of the message boxes, the tool icons by number, the grid's bitmaps
// and the PNG pictures by identifier.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace kelvora::gui {

namespace sysicon {
inline constexpr int Warning = 11;
inline constexpr int Question = 12;
inline constexpr int Information = 13;
inline constexpr int Error = 14;
} // namespace sysicon

namespace icon {
inline constexpr int Add = 151;
inline constexpr int Change = 152;
inline constexpr int Delete = 153;
inline constexpr int Search = 156;
inline constexpr int Pay = 160;
inline constexpr int CancelLine = 161;  // the order screen: cancel the current line
inline constexpr int CancelOrder = 162; // the order screen: cancel the whole order
inline constexpr int Barcodes = 163;
inline constexpr int Photo = 164;
inline constexpr int Print = 166;
} // namespace icon

namespace bitmap {
inline constexpr int CheckOff = 20;  // an empty check box: false
inline constexpr int CheckOn = 21;   // a ticked check box: true
inline constexpr int CheckNone = 22; // a check box filled grey: no value
} // namespace bitmap

namespace png {
inline constexpr int SortAscending = 55;  // 12 x 12, red triangle up in the upper half
inline constexpr int SortDescending = 56; // 12 x 12, red triangle down in the lower half
inline constexpr int SortBlank = 57;      // 12 x 12, transparent
inline constexpr int BusyFirst = 120;     // 120 to 129: 70 x 70 frames of a turning ball
inline constexpr int BusyLast = 129;
} // namespace png

// A system icon, size x size pixels; a null pixmap for an unknown number.
QPixmap systemIcon(int number, int size = 32);

// A tool icon by its resource number; a null pixmap for an unknown number.
QPixmap resourceIcon(int number, int size = 32);

// A tool icon as a window's icon: the same QIcon for a number all the run long. The
// window system's icon is drawn under a key that names the QIcon, so a new QIcon for
// each window of a sale would leave a key behind with every sale.
QIcon resourceWindowIcon(int number);

// A bitmap by its resource number, size x size; null for an unknown number.
QPixmap resourceBitmap(int number, int size = 16);

// A PNG picture by identifier at its own size; a null image for an unknown one.
// The busy frames are opaque (black corners); the sort markers have alpha.
QImage pngResource(int id);

// The images behind the pixmaps above, usable without a GUI application.
QImage systemIconImage(int number, int size);
QImage resourceIconImage(int number, int size);
QImage resourceBitmapImage(int number, int size);

} // namespace kelvora::gui
