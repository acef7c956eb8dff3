#include "drivers/receipt/receipt_guard.h"

#include "fiscal/fp_state.h"
#include "core/text_utils.h"

namespace kelvora::drivers {

namespace {

using text::CrLf;

} // namespace

std::string negativeLineProblem(const std::vector<fiscal::FpSaleLine> &lines, int decimals)
{
    for (const fiscal::FpSaleLine &line : lines)
        if (line.kol.round(decimals).isNegative())
            return "Stavka " + line.naziv + " ima negativnu kolicinu; fiskalni uredjaj je ne prima.";
    return std::string();
}

std::string openReceiptInTheWay(const std::string &dokId)
{
    std::string other;
    for (const fiscal::FpUnconfirmed &r : fiscal::fpUnconfirmed({fiscal::FpStanje::Sending, fiscal::FpStanje::Opened}))
        if (r.dokId != dokId)
            other = r.dokId;
    const std::string which = other.empty() ? std::string("racun koji program ne poznaje") : "racun " + other;
    return "Na fiskalnom uredjaju je otvoren " + which + "." + CrLf + "Stavke racuna " + dokId
           + " nisu poslate; otvoreni racun treba prvo zatvoriti.";
}

} // namespace kelvora::drivers
