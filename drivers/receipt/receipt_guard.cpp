/*
 * Builds the texts for two obstacles to a receipt, from its sale lines and from the list of
 * unconfirmed receipts; showing them is left to the caller.
 */
#include "drivers/receipt/receipt_guard.h"

#include "core/codepage.h"
#include "fiscal/fp_state.h"
#include "core/text_utils.h"

namespace kelvora::drivers {

namespace {

using text::CrLf;

} // namespace

std::string negativeLineProblem(const std::vector<fiscal::FpSaleLine> &lines, int decimals)
{
    // Rounding comes first: at 3 decimals -0.0004 becomes zero and passes, while -0.001 is
    // reported.
    for (const fiscal::FpSaleLine &line : lines)
        if (line.kol.round(decimals).isNegative())
            return "Stavka " + line.naziv + cp852(" ima negativnu količinu; fiskalni uređaj je ne prima.");
    return std::string();
}

std::string openReceiptInTheWay(const std::string &dokId)
{
    std::string other;
    // Of several such receipts the last one listed is named.
    for (const fiscal::FpUnconfirmed &r : fiscal::fpUnconfirmed({fiscal::FpStanje::Sending, fiscal::FpStanje::Opened}))
        if (r.dokId != dokId)
            other = r.dokId;
    const std::string which = other.empty() ? std::string(cp852("račun koji program ne poznaje")) : "racun " + other;
    return cp852("Na fiskalnom uređaju je otvoren ") + which + "." + CrLf + cp852("Stavke računa ") + dokId
           + cp852(" nisu poslate; otvoreni račun treba prvo zatvoriti.");
}

} // namespace kelvora::drivers
