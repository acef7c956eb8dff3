#pragma once

// The main window's pictures, drawn for this program: the 400 x 383 picture beside the
// buttons and the window's icon.

#include <QIcon>
#include <QImage>

namespace kelvora {

inline constexpr int MainPictureWidth = 400;
inline constexpr int MainPictureHeight = 383;

QImage mainWindowPicture();
QIcon mainWindowIcon();

} // namespace kelvora
