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

} // namespace kelvora::fiscal
