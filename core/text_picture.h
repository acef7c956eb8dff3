#pragma once

// Picture functions of text fields. A picture that holds "@" is read as
// functions, wherever the letters stand in it and in upper case only:
// "N" takes digits only, "A" no digits, "!" turns letters into capitals.
// Keys are the program's key codes (CP852 characters 0-255, named keys above).

#include <string>
#include <string_view>

namespace kelvora {

// The key a field with this picture takes for a typed key: the key itself,
// its capital ("@!"), or 0 when the picture refuses it. Control characters
// and named keys always pass.
int filterPictureKey(std::string_view picture, int key);

// The text as a field with this picture shows it when not focused: in
// capitals for "@!", unchanged otherwise.
std::string formatTextPicture(std::string_view text, std::string_view picture);

// Capitals of CP852 text, the Central European letters included.
int cp852Upper(int code);
std::string cp852Upper(std::string_view text);

} // namespace kelvora
