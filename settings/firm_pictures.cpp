/*
 * Checks picture files and keeps their bytes in the database. readPictureFile limits the size
 * before loading and leaves the content to checkPicture; storePicture, storedPicture and
 * removePicture then work on one column of the table. storePicture does not check the bytes, and
 * an update on an empty table changes nothing, so the picture check and ensurePictureRow belong
 * before it.
 */
#include "settings/firm_pictures.h"

#include "core/file_utils.h"
#include "dravlink/bound_statement.h"
#include "dravlink/statements.h"

#include <QByteArray>
#include <QImage>

#include <filesystem>

namespace kelvora {

using dravlink::Value;

namespace {

bool startsWith(const std::string &bytes, std::string_view signature)
{
    return bytes.compare(0, signature.size(), signature) == 0;
}

const char *formatOf(const std::string &bytes)
{
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv))
        return "PNG";
    if (startsWith(bytes, "\xff\xd8\xff"sv))
        return "JPEG";
    if (startsWith(bytes, "BM"sv))
        return "BMP";
    return nullptr;
}

// Column names are joined into the statement text, so the functions that take one let only these
// two through.
bool knownColumn(const std::string &column)
{
    return column == "logo" || column == "pecat";
}

} // namespace

PictureCheck checkPicture(const std::string &bytes)
{
    if (bytes.empty())
        return PictureCheck::Unreadable;
    if (bytes.size() > MaxPictureBytes)
        return PictureCheck::TooLarge;
    const char *format = formatOf(bytes);
    if (!format)
        return PictureCheck::NotPicture;
    QImage image;
    // The size fits an int, since at most 1048576 bytes get this far.
    if (!image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()), format))
        return PictureCheck::NotPicture;
    return PictureCheck::Ok;
}

PictureCheck readPictureFile(const std::string &path, std::string &bytes)
{
    // Cleared first, so that a refused file does not leave the caller with an earlier picture.
    bytes.clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return PictureCheck::Unreadable;
    // A large file is refused before it is read.
    const auto size = std::filesystem::file_size(path, error);
    // The file may have vanished since the test above; the error_code form reports that without
    // throwing.
    if (error)
        return PictureCheck::Unreadable;
    if (size > MaxPictureBytes)
        return PictureCheck::TooLarge;
    std::string content = FILELOAD(path);
    // The size is tested again on the loaded content, as the file may have grown in the meantime.
    const PictureCheck check = checkPicture(content);
    if (check == PictureCheck::Ok)
        bytes = std::move(content);
    return check;
}

bool ensurePictureRow()
{
    const dravlink::TResultPtr row = dravlink::PGUSE(Value("select true from postavka_img;"));
    if (!row || row->resultStatus() != 2) { // PGRES_TUPLES_OK
        dravlink::PGCLOSE(row);
        return false;
    }
    if (!row->exist())
        dravlink::PGEXEC(Value("insert into postavka_img (logo,pecat) values (null,null);"));
    dravlink::PGCLOSE(row);
    return true;
}

std::string storedPicture(const std::string &column)
{
    if (!knownColumn(column))
        return "";
    // Base64 carries the binary column as plain text. A NULL column encodes to NULL, which is not
    // text and gives "".
    const Value text = dravlink::PGGET(Value("select encode(" + column + ",'base64') from postavka_img;"));
    if (!text.isText())
        return "";
    // The server breaks base64 into lines; fromBase64 skips the line breaks by default.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(text.toText()));
    return bytes.toStdString();
}

bool storePicture(const std::string &column, const std::string &bytes)
{
    if (!knownColumn(column))
        return false;
    // SQL takes no parameter for a column name, so only the bytes are bound, as $1.
    const dravlink::TResultPtr stored = dravlink::execBound("update postavka_img set " + column + "=$1;", {{bytes, true}});
    const bool ok = stored != nullptr;
    dravlink::PGCLOSE(stored);
    return ok;
}

bool removePicture(const std::string &column)
{
    if (!knownColumn(column))
        return false;
    // There is no where clause: the statement relies on the table holding a single row.
    return dravlink::PGEXEC(Value("update postavka_img set " + column + "=null;"));
}

} // namespace kelvora
