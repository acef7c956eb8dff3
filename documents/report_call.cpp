/*
 * Takes a request for a report and either hands it to a replacement viewer or carries it out: it
 * reads the definition from the database, parses it, computes the report under a progress window
 * and opens the preview. Each stage that fails shows a message and ends the request. The
 * replacement viewer is one function shared by the whole program, and an empty one means that the
 * built-in path is used.
 */
#include "documents/report_call.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/tquery.h"
#include "documents/report_engine.h"
#include "dravlink/statements.h"
#include "dravlink/tresult.h"
#include "gui/prompt.h"
#include "gui/text.h"

#include <QApplication>
#include <QProgressDialog>

namespace kelvora {

namespace {

ReportViewer &currentViewer()
{
    // Being local to the function, the viewer is created at the first call, so it can be used even
    // while other static objects are still being set up.
    static ReportViewer viewer;
    return viewer;
}

// An empty text counts as blank too, since the search then finds nothing either.
bool blank(const std::string &text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

std::string textSetting(const TTypePtr &record, const char *name)
{
    const dravlink::Value v = record->get(name);
    return v.isNil() ? std::string() : v.toText();
}

// The values every report gets first, then the caller's in their order.
std::vector<ReportValue> reportValues(const ReportCall &call)
{
    std::vector<ReportValue> values;
    values.push_back({"KLIJENT", textSetting(SysPos(), "Kli_Sifra")});
    values.push_back({"POSLSHEMA", "posl" + SysApp()->get("Godina").toDisplay()});
    const dravlink::Value user = SysUsr()->get("Sifra");
    // A missing user is passed as no value and not as an empty text, because reportLiteral turns
    // the two into different literals for a text parameter.
    values.push_back({"KORISNIK", user.isNil() ? std::nullopt : std::optional<std::string>(user.toDisplay())});
    for (const auto &[name, value] : call.params)
        values.push_back({name, value});
    return values;
}

void engineError(QWidget *owner, const std::string &operation, const std::string &description)
{
    gui::prompt().message(owner, "Greska", "Greska pri izvrsavanju reporta !\r\n" + operation + "\r\n" + description);
}

void showReport(QWidget *owner, const ReportCall &call)
{
    gui::Prompt &prompt = gui::prompt();
    if (blank(call.key)) {
        prompt.message(owner, "Greska", "Nevalidno zadat naziv izvestaja.");
        return;
    }
    TQuery q;
    q.Query = "select * from izvestaji\twhere sifra=$SIFRA and tip=$TIP;\r\n";
    q.SetNoIVar("Sifra", call.key);
    q.SetNoIVar("Tip", call.kind);
    const dravlink::TResultPtr found = dravlink::PGUSE(dravlink::Value(q.Result()));
    std::string title, text;
    const bool exists = found && found->exist();
    if (exists) {
        found->GoTop();
        title = found->GetNoIVar("naziv").toDisplay();
        // For a title of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
        // title is erased.
        title.erase(title.find_last_not_of(' ') + 1);
        text = found->GetNoIVar("sadrzaj").toDisplay();
    }
    // The texts have been copied by now, so the result is closed here once, before any of the ways
    // out below.
    dravlink::PGCLOSE(found);
    if (!exists) {
        prompt.message(owner, "Greska", "Trazeni izvestaj nepostoji.");
        return;
    }

    std::string error;
    const std::optional<ReportDefinition> definition = parseReportDefinition(text, error);
    if (!definition) {
        engineError(owner, "Definicija", error);
        return;
    }

    // Minimum and maximum both 0 give a moving bar without a percentage, as the amount of work is
    // not known beforehand.
    QProgressDialog progress(gui::cp852ToQString(cp852("Izveštaj se priprema...")),
                             gui::cp852ToQString("Prekini"), 0, 0, owner);
    progress.setWindowTitle(gui::cp852ToQString(title));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // Handling events inside the callback lets the press on "Prekini" arrive during the
    // computation; the callback then returns false.
    const ReportOutcome outcome = computeReport(title, *definition, reportValues(call), [&progress] {
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.reset();
    // A status other than Failed and Done ends without a message.
    if (outcome.status == ReportOutcome::Failed)
        engineError(owner, outcome.operation, outcome.description);
    else if (outcome.status == ReportOutcome::Done)
        presentReport(owner, outcome.report);
}

} // namespace

void VIEWREPORT(QWidget *owner, const ReportCall &call)
{
    // The viewer is copied before the call, so a viewer that itself calls setReportViewer does not
    // destroy the function being run.
    const ReportViewer viewer = currentViewer();
    if (viewer)
        viewer(owner, call);
    else
        showReport(owner, call);
}

// The caller can restore the former viewer by passing the returned one back.
ReportViewer setReportViewer(ReportViewer viewer)
{
    ReportViewer previous = std::move(currentViewer());
    currentViewer() = std::move(viewer);
    return previous;
}

} // namespace kelvora
