#pragma once

// The fiscal interim cut and daily report started from the administrator menu: the
// period since the previous report of the same kind, the optional ticket of the
// articles sold in it, and its row in fp_report. The device's report itself is the
// driver's; the questions are the menu's.

#include "dravlink/date.h"

#include <string>

namespace kelvora {

// What differs between the two reports.
struct FpReportKind
{
    const char *letter;   // "D" or "P", as the driver takes it
    const char *tip;      // "FD" or "FP", the kind of its fp_report row
    const char *question; // asked before anything is done
    const char *heading;  // of the article ticket
};

// The kind of "D" or "P"; nullptr for any other letter.
const FpReportKind *fpReportKind(const std::string &letter);

// The time of this till's latest row of the kind (fiscal/fp_report_period.h), as the
// database gives it; "01.01.1970 00:00:00" when there is none (or the query failed).
std::string fpPeriodStart(const FpReportKind &kind);

// The text centred in `width` characters; an odd blank goes to the right.
std::string centredText(const std::string &text, int width);

// The ticket of the articles sold in the fiscal receipts of this till since
// `stamp`: heading, rule, the date and time given, rule, one line per article
// (code, first 18 characters of the name, quantity with its decimals), closing rule.
std::string fpArticleTicket(const FpReportKind &kind, const std::string &stamp, const std::string &dateTime);

// Why the device's periodic report cannot be asked for these dates: both given, the
// start not after the end, the end not after today. Empty when they will do.
std::string periodicReportDateError(const dravlink::Date &from, const dravlink::Date &to,
                                    const dravlink::Date &today);

// Writes this till's row of the report: the totals and the tax-group totals (t0 .. t9)
// of this till's fiscal receipts since `stamp`. An empty period writes zero totals.
// False when the insert failed.
bool recordFpReport(const FpReportKind &kind, const std::string &stamp);

} // namespace kelvora
