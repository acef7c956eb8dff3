/*
 * Converts between images and headerless BMP data by leaving the pixel work to Qt: one way puts a
 * 14-byte file header in front before decoding, the other has Qt write a whole file and cuts that
 * header off.
 */
#include "gui/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <cstdint>

namespace kelvora::gui {

namespace {

constexpr std::size_t kFileHeader = 14;

std::uint32_t readLe(std::string_view data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    // Goes from the highest byte down: the bytes 36 04 give 0x0436, or 1078. The unsigned cast
    // keeps bytes above 0x7F from being sign-extended.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

void appendLe(QByteArray &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

QImage imageFromBmpData(std::string_view data)
{
    if (data.size() < 12)
        return QImage();
    const std::uint32_t headerSize = readLe(data, 0, 4);
    // This also bounds the reads below: they end at byte 11, or at byte 35 for headers of 40 bytes
    // and more.
    if (headerSize < 12 || headerSize > data.size())
        return QImage();

    // Where the pixels start: after the header, the colour masks of a
    // 40-byte header with bit fields, and the colour table.
    std::size_t offset = headerSize;
    if (headerSize == 12) {
        // Colour table entries take 3 bytes after this short header, 4 after the longer ones.
        const std::uint32_t bits = readLe(data, 10, 2);
        if (bits <= 8)
            offset += 3u * (1u << bits);
    } else if (headerSize >= 40) {
        const std::uint32_t bits = readLe(data, 14, 2);
        const std::uint32_t compression = readLe(data, 16, 4);
        std::uint32_t colours = readLe(data, 32, 4);
        if (headerSize == 40 && (compression == 3 || compression == 6))
            offset += compression == 6 ? 16 : 12;
        // A count of 0 stands for the full table: 8 bits after a 40-byte header give 256 colours,
        // so the pixels start at 40 + 1024 = 1064, or 1078 in the file.
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        offset += 4u * colours;
    }

    QByteArray file;
    file.reserve(static_cast<qsizetype>(kFileHeader + data.size()));
    file.append("BM", 2);
    appendLe(file, static_cast<std::uint32_t>(kFileHeader + data.size()), 4);
    appendLe(file, 0, 4);
    appendLe(file, static_cast<std::uint32_t>(kFileHeader + offset), 4);
    file.append(data.data(), static_cast<qsizetype>(data.size()));
    return QImage::fromData(file, "BMP");
}

std::string bmpDataFromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)) || file.size() <= static_cast<qsizetype>(kFileHeader))
        return {};
    return std::string(file.constData() + kFileHeader, static_cast<std::size_t>(file.size()) - kFileHeader);
}

} // namespace kelvora::gui
