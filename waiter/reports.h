#pragma once

// The waiter's interim cut and daily report, non-fiscal (a ticket on the ticket
// printer) and fiscal (the fiscal device's own report). Every report adds one row to
// fp_report; its vreme is where the next report of the same kind starts.
//
//   'NP' non-fiscal interim cut: the logged-in waiter's receipts since his last 'NP' row
//   'ND' non-fiscal daily report: all receipts since the last 'ND' row
//   'FP' fiscal interim cut, 'FD' fiscal daily report: the fiscal receipts of this
//        till since this till's last row of the kind (fiscal/fp_report_period.h)
//
// A report's period runs from the newest earlier row of its kind, compared in the
// database with the stored time, to the moment of the report, which becomes the new
// row's vreme. Everything a report reads and its row are one transaction, so the text,
// the totals and the row describe the same receipts, and the next report starts
// exactly where this one ended. An empty period gives zero totals.
//
// The questions (non-fiscal or fiscal, article ticket, device's article report) are
// the panel's; these functions only do the work.

#include "dravlink/date.h"
#include "dravlink/decimal.h"
#include "station/report_lines.h"

#include <array>
#include <functional>
#include <string>

class QWidget;

namespace kelvora::fiscal {
class TFpDriver;
}

namespace kelvora {

// Totals of the sold items (quantity times price) by the device's tax group 0 .. 9.
using TaxGroupTotals = std::array<dravlink::Decimal, 10>;

// A report made: its row, and the ticket text for the ticket printer.
struct WaiterReport
{
    bool written = false;  // the fp_report row is stored; otherwise nothing was
    std::string text;      // CP852, thirty-character lines ended by CR LF; "" when not written
    TaxGroupTotals totals; // what the row holds in t0 .. t9
    dravlink::Decimal got, cek, kre, iznos; // what the row holds in its amount columns
};

// The non-fiscal interim cut of the logged-in waiter (SysUsr): its text and its 'NP' row.
WaiterReport makeInterimCut();

// The non-fiscal daily report of all waiters: its text and its 'ND' row.
WaiterReport makeDailyReport();

// The 'FP' row of the fiscal interim cut, with the tax-group totals of its receipts;
// with the article ticket also the ticket's text.
WaiterReport makeFiscalInterimRow(bool withArticleTicket);

// The 'FD' row of the fiscal daily report, with the tax-group totals of its receipts.
WaiterReport makeFiscalDailyRow();

// The period of the device's report of sold articles that follows a fiscal daily
// report: from the 'FD' row before the newest to the newest. With a single 'FD' row
// the start is the empty date; with none, both are 01.01.1970.
struct ReportDates
{
    dravlink::Date from;
    dravlink::Date to;
    // The same two closings to the second ("yyyy-mm-dd hh:mm:ss"; empty as the
    // dates are).
    std::string fromMoment;
    std::string toMoment;
};
ReportDates fiscalDailyArticlePeriod();

// Prints a ticket on the ticket printer of the settings (SysPos:Nfp_*).
void printReportTicket(QWidget *parent, const std::string &text);

// Whole runs, as the panel's buttons start them once the waiter has answered.

// Non-fiscal interim cut and daily report: the row, then the ticket. Nothing is
// printed when the row could not be written. True when the row was written.
bool nonFiscalInterimCut(QWidget *parent);
bool nonFiscalDailyReport(QWidget *parent);

// Fiscal interim cut: the 'FP' row (with the article ticket when the waiter asked
// for it), the article ticket printed, then the device's interim report "P".
// The device's report runs also when the row could not be written.
bool fiscalInterimCut(QWidget *owner, fiscal::TFpDriver &fp, bool withArticleTicket);

// Fiscal daily report: the 'FD' row; then, when askDeviceArticles answers true, the
// device's report of sold articles "A" over fiscalDailyArticlePeriod(); then the
// device's daily report "D". The device's reports run also when the row could not
// be written. True when the row was written.
bool fiscalDailyReport(QWidget *owner, fiscal::TFpDriver &fp,
                       const std::function<bool()> &askDeviceArticles);

} // namespace kelvora
