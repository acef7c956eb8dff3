#pragma once

// A request to the report viewer: the report's key and kind (a row of table
// izvestaji) and the caller's parameters, in order, each a name and a text.
// The screens build these with plain functions and hand them to VIEWREPORT.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kelvora {

struct ReportCall
{
    std::string key;
    std::string kind;
    std::vector<std::pair<std::string, std::string>> params;

    friend bool operator==(const ReportCall &, const ReportCall &) = default;
};

using ReportViewer = std::function<void(QWidget *owner, const ReportCall &call)>;

// Shows the report: its definition is read from izvestaji, computed with the
// parameters KLIJENT, POSLSHEMA and KORISNIK before the caller's, and shown in the
// print preview. Failures are message boxes titled "Greska". A viewer set with
// setReportViewer takes the request instead.
void VIEWREPORT(QWidget *owner, const ReportCall &call);

// Replaces the viewer (a recorder in tests); an empty function brings back
// the report engine. Gives the previous one.
ReportViewer setReportViewer(ReportViewer viewer);

} // namespace kelvora
