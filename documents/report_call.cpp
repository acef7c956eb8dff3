#include "documents/report_call.h"

#include "core/tquery.h"
#include "dravlink/statements.h"
#include "gui/prompt.h"

namespace kelvora {

namespace {

ReportViewer &currentViewer()
{
    static ReportViewer viewer;
    return viewer;
}

void missingEngine(QWidget *owner, const ReportCall &call)
{
    gui::Prompt &prompt = gui::prompt();
    if (call.key.empty()) {
        prompt.message(owner, "Greska", "Nevalidno zadat naziv izvestaja.");
        return;
    }
    TQuery q;
    q.Query = "select count(*) from izvestaji where sifra=$SIFRA and tip=$TIP;";
    q.SetNoIVar("SIFRA", call.key);
    q.SetNoIVar("TIP", call.kind);
    if (dravlink::PGGET(dravlink::Value(q.Result())).toInt() == 0) {
        prompt.message(owner, "Greska", "Trazeni izvestaj nepostoji.");
        return;
    }
    prompt.message(owner, "Greska", "Greska pri izvrsavanju reporta !;VIEWREPORT;Prikaz izvestaja nije dostupan.");
}

} // namespace

void VIEWREPORT(QWidget *owner, const ReportCall &call)
{
    const ReportViewer viewer = currentViewer();
    if (viewer)
        viewer(owner, call);
    else
        missingEngine(owner, call);
}

ReportViewer setReportViewer(ReportViewer viewer)
{
    ReportViewer previous = std::move(currentViewer());
    currentViewer() = std::move(viewer);
    return previous;
}

} // namespace kelvora
