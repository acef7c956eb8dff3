#pragma once

// The firm's logo and stamp, kept as pictures in the one row of table postavka_img.

#include <string>

namespace kelvora {

// A picture is at most 1 MB.
inline constexpr size_t MaxPictureBytes = 1024 * 1024;

enum class PictureCheck {
    Ok,
    Unreadable, // no such file, or it cannot be read (or it is empty)
    TooLarge,   // above MaxPictureBytes
    NotPicture, // no whole PNG, JPEG or BMP picture
};

// Checks a file before it is stored; `bytes` gets its whole content when it is Ok.
PictureCheck readPictureFile(const std::string &path, std::string &bytes);
// Checks bytes: a PNG, JPEG or BMP signature and a picture that can be read.
PictureCheck checkPicture(const std::string &bytes);

// Makes sure the row exists (it is inserted, with no pictures, on an empty table).
// False when the table cannot be read (the library has shown why).
bool ensurePictureRow();
// The column ("logo" or "pecat") as the picture's bytes; "" when there is none.
std::string storedPicture(const std::string &column);
// Writes the bytes into the column, bound as a parameter; false when it failed (shown
// by the library without the bytes).
bool storePicture(const std::string &column, const std::string &bytes);
// Clears the column; false when it failed.
bool removePicture(const std::string &column);

} // namespace kelvora
