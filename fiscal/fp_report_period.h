#pragma once

// Each till's fiscal device has its own report periods. The rows of its fiscal
// interim cuts and daily reports (fp_report 'FP' and 'FD', korisnik '000000')
// carry the till (objekat, SysPos:Pos_Sifra), and a till's period of a kind starts
// at its newest row of the kind; the waiter station and the back office both read
// and write this one chain. A row without a till (written before rows carried
// one) ends the period of every till, so no receipt is counted twice after it.

#include <string>
#include <string_view>

namespace kelvora::fiscal {

// The condition on fp_report picking the rows of fiscal kind tip of till $OBJEKAT.
std::string fpReportRowsOfTill(std::string_view tip);

// The newest row time of fiscal kind tip of till $OBJEKAT, as a scalar subquery;
// null when there is none.
std::string fpReportPeriodStart(std::string_view tip);

// The tax-group columns of an fp_report row, t0 .. t9: the value of the sold items
// (quantity times price) by the device's tax group of their rate, over the receipts
// that receiptKeys selects (columns kid and dokid). One row; 0 for a group without
// items. An item whose rate has no row counts in group 0; groups outside 0 .. 9 in none.
std::string fpReportTaxGroups(std::string_view receiptKeys);

} // namespace kelvora::fiscal
