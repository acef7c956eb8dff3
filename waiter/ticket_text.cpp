/*
 * Builds the lines of a waiter's ticket and sends finished text to the printer. The line helpers
 * return text without a line end, except nowLine, which adds its own CR LF. The print settings are
 * read from SysPos at each call.
 */
#include "waiter/ticket_text.h"

#include "fiscal/nfprint.h"
#include "app/appsys.h"
#include "core/text_utils.h"

namespace kelvora::ticket {

std::string rtrimmed(std::string_view text)
{
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string centred(std::string_view text)
{
    // Must precede the subtraction below, which is unsigned and would wrap for a longer text.
    if (text.size() >= Width)
        return std::string(text.substr(0, Width));
    // A text of 25 leaves 5 blanks: 2 go left, the last append adds 3.
    const size_t left = (Width - text.size()) / 2;
    std::string line(left, ' ');
    line += text;
    line.append(Width - line.size(), ' ');
    return line;
}

std::string rule(char c)
{
    return std::string(Width, c);
}

std::string fitted(std::string_view text, size_t width)
{
    std::string out(text.substr(0, width));
    // After the cut, out is at most width long, so the difference cannot wrap.
    out.append(width - out.size(), ' ');
    return out;
}

std::string fullName(std::string_view first, std::string_view last)
{
    return std::string(trimBlanks(first)) + " " + std::string(trimBlanks(last));
}

std::string waiterName()
{
    return fullName(SysUsr()->get("Ime").toText(), SysUsr()->get("Prezime").toText());
}

std::string nowLine()
{
    const ComputerTime now = computerTime();
    return centred(now.date.toString() + " " + now.time) + text::CrLf;
}

void print(QWidget *parent, const std::string &text)
{
    const TTypePtr pos = SysPos();
    NFPRINT(parent, text, pos->get("Nfp_Driver").toText(), pos->get("Nfp_Type").toText(),
            static_cast<int>(pos->get("Nfp_Port").toInt()), static_cast<long>(pos->get("Nfp_Speed").toInt()));
}

} // namespace kelvora::ticket
