#pragma once

// The report engine behind VIEWREPORT: computes a definition (report_definition.h)
// over a connection of its own, read-only with a statement time-out, and shows the
// page in a preview from which it is printed (CUPS printers, page set-up, PDF).

#include "documents/report_definition.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QTextDocument;
class QWidget;

namespace kelvora {

// A computed report: its title, its page as HTML and the firm's pictures.
struct RenderedReport
{
    std::string title; // CP852
    std::string html;  // UTF-8
    QByteArray logo;
    QByteArray pecat;
};

// Asked while a query runs; false cancels the report.
using ReportProgress = std::function<bool()>;

struct ReportOutcome
{
    enum Status { Done, Failed, Cancelled };
    Status status = Failed;
    std::string operation;   // what failed, for the error box
    std::string description; // why
    RenderedReport report;
};

// The longest time one query of a report may run (milliseconds); 60 seconds.
int reportStatementTimeout();
void setReportStatementTimeout(int milliseconds);

// Computes the report on a new connection to oPg's database as oPg's user, in one
// read-only transaction; every query runs asynchronously so that `progress` can
// cancel it. The connection is closed before it returns.
ReportOutcome computeReport(const std::string &title, const ReportDefinition &definition,
                            const std::vector<ReportValue> &values, const ReportProgress &progress);

// The page laid out for A4 (the caller owns the document).
QTextDocument *reportDocument(const RenderedReport &report);

// Writes the report as a PDF file (A4, numbered pages); true when it was written.
bool writeReportPdf(const RenderedReport &report, const QString &fileName);

// Shows a computed report; by default the print preview. Tests replace it.
using ReportPresenter = std::function<void(QWidget *owner, const RenderedReport &report)>;
ReportPresenter setReportPresenter(ReportPresenter presenter);
void presentReport(QWidget *owner, const RenderedReport &report);

} // namespace kelvora
