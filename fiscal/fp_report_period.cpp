/*
 * Builds SQL text and runs nothing; $OBJEKAT stays a placeholder for the caller's query to bind.
 */
#include "fiscal/fp_report_period.h"

namespace kelvora::fiscal {

std::string fpReportRowsOfTill(std::string_view tip)
{
    return "tip='" + std::string(tip) + "' and korisnik='000000' and objekat in ($OBJEKAT, '')";
}

std::string fpReportPeriodStart(std::string_view tip)
{
    return "(select max(vreme) from fp_report where " + fpReportRowsOfTill(tip) + ")";
}

std::string fpReportTaxGroups(std::string_view receiptKeys)
{
    std::string columns;
    for (int group = 0; group <= 9; ++group) {
        const std::string g = std::to_string(group);
        // The filter splits one pass over the items into ten sums; a group without items sums to
        // null, hence the outer coalesce.
        columns += std::string(group ? ",\r\n" : "") + "coalesce(sum(s.kol*s.cena) filter (where coalesce(t.fp_tarifa,0)="
                   + g + "),0) as t" + g;
    }
    // receiptKeys must give each receipt once, or its items are summed twice; an inner join to
    // tarife would drop items without a rate row.
    return "select " + columns + "\r\nfrom (" + std::string(receiptKeys)
           + ") r\r\n"
             "join kasa_stav s on s.kid=r.kid and s.dokid=r.dokid\r\n"
             "left outer join tarife t on t.sifra=s.tarifa";
}

} // namespace kelvora::fiscal
