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

// Shows the report through the viewer in force. Without one (the report engine
// is not part of this build) the request is checked against izvestaji and the
// viewer's own messages, titled "Greska", say why nothing is shown.
void VIEWREPORT(QWidget *owner, const ReportCall &call);

// Replaces the viewer (the report engine, or a recorder in tests); an empty
// function brings back the default. Gives the previous one.
ReportViewer setReportViewer(ReportViewer viewer);

} // namespace kelvora
