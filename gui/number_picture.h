#pragma once

// The key filter of number fields; the pictures themselves are core's.

#include "core/number_picture.h"

#include <string_view>

namespace kelvora::gui {

// The key a number field takes for a typed key, or 0 when refused. text is
// the field's text, [selectionStart, selectionEnd) the selection (both the
// cursor position when nothing is selected), counted from 0. Control
// characters, Delete and named keys pass; digits pass unless the field
// would then hold more digits than the picture has places for (more than
// its integer places before the point); "," enters "."; a second "." and
// letters, blanks and other characters are refused; "-" passes when it
// replaces the whole text, or stands before a text without one, or after a
// text of at most one character without one.
int filterNumberKey(int key, std::string_view text, int selectionStart, int selectionEnd,
                    std::string_view picture);

} // namespace kelvora::gui
