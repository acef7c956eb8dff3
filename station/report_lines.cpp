#include "station/report_lines.h"

#include "core/text_utils.h"

#include <algorithm>

namespace kelvora {

using dravlink::Decimal;

std::string reportQuantity(const Decimal &kol)
{
    // Weighed goods keep their decimals; trailing zeros carry nothing.
    std::string text = kol.toString();
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), ' ');
    return text;
}

std::string reportArticleLine(const std::string &sifra, const std::string &naziv, const Decimal &kol)
{
    const std::string quantity = reportQuantity(kol);
    // A quantity wider than its four places takes them from the name: the line keeps its width.
    const size_t nameWidth = 18 - std::min<size_t>(18, quantity.size() - 4);
    // The name's padding is cut before the name is: only its end is blank.
    const std::string name = naziv.substr(0, naziv.find_last_not_of(' ') + 1);
    return sifra + " " + name.substr(0, nameWidth) + " " + quantity + text::CrLf;
}

} // namespace kelvora
