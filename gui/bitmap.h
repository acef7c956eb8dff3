#pragma once

// Pictures as the program keeps them: the bytes of a BMP file, or BMP data
// without the file's 14-byte header (what a bitmap takes and gives).

#include <QImage>

#include <string>
#include <string_view>

namespace kelvora::gui {

// The image of BMP data without its file header; a null image for data
// that is no bitmap.
QImage imageFromBmpData(std::string_view data);

// An image as BMP data without the file header, 24 bits per pixel.
std::string bmpDataFromImage(const QImage &image);

} // namespace kelvora::gui
