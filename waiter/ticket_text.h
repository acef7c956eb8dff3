#pragma once

// The waiter's thirty-character tickets: lines of program text (CP852) ended
// by CR LF, printed on the ticket printer of the settings (SysPos:Nfp_*).

#include <cstddef>
#include <string>
#include <string_view>

class QWidget;

namespace kelvora::ticket {

inline constexpr size_t Width = 30;

// The text without the blanks at its end.
std::string rtrimmed(std::string_view text);

// Centred in the ticket's width; the odd blank goes to the right, a longer text is cut.
std::string centred(std::string_view text);
// The ticket's width of c.
std::string rule(char c);
// Cut or padded with blanks to width.
std::string fitted(std::string_view text, size_t width);

// A person's first and last name, each without the blanks around it, one blank between.
std::string fullName(std::string_view first, std::string_view last);
// The logged-in waiter's name (SysUsr).
std::string waiterName();
// The computer's date and time, centred: a whole line, CR LF included.
std::string nowLine();

// Prints the text on the ticket printer of the settings.
void print(QWidget *parent, const std::string &text);

} // namespace kelvora::ticket
