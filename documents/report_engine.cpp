/*
 * Runs a report from its definition to finished HTML and shows it in a print preview or writes it
 * as a PDF. computeReport opens a connection of its own with the main connection's parameters,
 * loads the firm's data, then binds and runs the data sets in order inside one transaction, and
 * renders the page after disconnecting. The resulting RenderedReport carries the HTML with the raw
 * image bytes, and reportDocument turns it into the document that both preview and PDF print. The
 * statement timeout and the presenter are process-wide settings, so a timeout must be set before
 * computeReport is called to affect that run.
 */
#include "documents/report_engine.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "dravlink/tdravlink.h"
#include "dravlink/tresult.h"

#include "gui/prompt.h"
#include "gui/text.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

#include <poll.h>

#include <map>
#include <memory>
#include <optional>

namespace kelvora {

namespace {

// Handed out by reference so that the getter, the setter and sessionOptions share one value. It
// goes unitless into statement_timeout, which PostgreSQL reads as milliseconds; 0 there means no
// limit.
int &timeoutSetting()
{
    static int milliseconds = 60000;
    return milliseconds;
}

// Empty until setReportPresenter fills it, and while it is empty presentReport opens the preview
// dialog.
ReportPresenter &presenter()
{
    static ReportPresenter current;
    return current;
}

constexpr int ResultCommandOk = 1; // PGRES_COMMAND_OK
constexpr int ResultTuplesOk = 2;  // PGRES_TUPLES_OK

std::string lower(std::string s)
{
    // The cast matters for bytes above 127: a negative char passed to tolower is undefined
    // behaviour.
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string firstLine(const std::string &text)
{
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// One statement on the report's connection, sent without blocking so that the
// progress window stays alive and can cancel it.
class ReportQuery
{
public:
    ReportQuery(const dravlink::TDravlinkPtr &db, const ReportProgress &progress) : m_db(db), m_progress(progress) {}

    // Neither this nor `error` is ever reset, so after one failure or cancel each later run on the
    // same object returns no value.
    bool cancelled = false;
    std::string error;

    // Sends the statement, waits for the server while asking m_progress, then collects the
    // results. A statement without rows, such as begin, still gives a table, only an empty one, so
    // no value always means failure or cancel.
    std::optional<ReportTable> run(const std::string &sql)
    {
        if (!m_db->sendQuery(sql)) {
            error = firstLine(m_db->errorMessage());
            return std::nullopt;
        }
        const int fd = m_db->socket();
        for (;;) {
            if (m_db->consumeInput() == 0) {
                error = firstLine(m_db->errorMessage());
                break;
            }
            if (!m_db->isBusy())
                break;
            // The cancel is requested once and the loop goes on, because the server must still
            // answer the cancelled statement. From then on m_progress is no longer asked.
            if (!cancelled && m_progress && !m_progress()) {
                cancelled = true;
                m_db->requestCancel();
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        std::optional<ReportTable> table;
        // Results are read until there are none left, even after an error, since libpq takes no
        // new command on a connection before that. With several results the last good table wins
        // and the first error is kept.
        for (;;) {
            const dravlink::TResultPtr r = m_db->getResult();
            if (!r || !r->resID())
                break;
            const int status = r->resultStatus();
            if (status == ResultTuplesOk || status == ResultCommandOk) {
                ReportTable t;
                for (int c = 0; c < r->cols(); ++c)
                    t.columns.push_back(lower(r->fname(c)));
                for (int row = 0; row < r->rows(); ++row) {
                    std::vector<std::string> values;
                    for (int c = 0; c < r->cols(); ++c)
                        values.push_back(r->getIsNULL(row, c) ? std::string() : r->getValue(row, c));
                    t.rows.push_back(std::move(values));
                }
                table = std::move(t);
            } else if (error.empty()) {
                error = firstLine(r->resultErrorMessage());
            }
            r->destroy();
        }
        // A cancel discards even a table that arrived complete before the request took effect.
        if (!error.empty() || cancelled)
            return std::nullopt;
        return table;
    }

private:
    dravlink::TDravlinkPtr m_db;
    ReportProgress m_progress;
};

// The name is compared exactly, and the first match counts. A missing parameter and a NULL one
// both give "".
std::string valueOf(const std::vector<ReportValue> &values, const std::string &name)
{
    for (const ReportValue &v : values)
        if (v.name == name)
            return v.value.value_or("");
    return {};
}

// The session every report runs in: read-only, time-limited, dates as dd.mm.yyyy.
std::string sessionOptions(const std::vector<ReportValue> &values)
{
    // search_path stands last so that the schema can be appended to it: "posl2024" gives
    // "search_path=public,root,funkcije,posl2024".
    std::string options = "-c default_transaction_read_only=on -c statement_timeout="
                          + std::to_string(timeoutSetting()) + " -c datestyle=German,DMY -c search_path=public,root,funkcije";
    std::string error;
    const std::string schema = valueOf(values, "POSLSHEMA");
    // The literal itself is thrown away; reportLiteral serves only as the check of the name. This
    // matters because the options string is split at spaces, so a name with a space could begin
    // another option. A name that fails is left out and the run goes on.
    if (!schema.empty() && reportLiteral("schema", schema, error))
        options += "," + schema;
    return options;
}

// Asks for a file name and writes the report there as PDF.
void exportPdf(QWidget *owner, const RenderedReport &report)
{
    const std::optional<std::string> path =
        gui::prompt().saveFileName(owner, cp852("Sačuvaj izveštaj kao PDF"), {{"PDF dokument", "*.pdf"}});
    if (!path)
        return;
    QString fileName = QFile::decodeName(path->c_str());
    // "promet" becomes "promet.pdf", while "promet.PDF" stays as it is.
    if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".pdf");
    if (!writeReportPdf(report, fileName))
        gui::prompt().message(owner, "Greska", cp852("PDF nije moguće zapisati:\r\n") + gui::qStringToCp852(fileName));
}

} // namespace

int reportStatementTimeout()
{
    return timeoutSetting();
}

void setReportStatementTimeout(int milliseconds)
{
    timeoutSetting() = milliseconds;
}

// The early returns leave `status` as ReportOutcome initialises it and say what failed in
// `operation` and `description`; only the end of the function sets Done.
ReportOutcome computeReport(const std::string &title, const ReportDefinition &definition,
                            const std::vector<ReportValue> &values, const ReportProgress &progress)
{
    ReportOutcome outcome;
    outcome.report.title = title;
    const dravlink::TDravlinkPtr main = oPg();
    if (!main || !main->Connected()) {
        outcome.operation = "Konekcija";
        outcome.description = "Program nije povezan sa bazom.";
        return outcome;
    }
    std::vector<std::pair<std::string, std::string>> keywords;
    const std::pair<const char *, std::string> given[] = {
        {"host", main->host()}, {"port", main->port()}, {"dbname", main->db()}, {"user", main->user()}};
    for (const auto &[keyword, value] : given)
        if (!value.empty())
            keywords.emplace_back(keyword, value);
    keywords.emplace_back("options", sessionOptions(values));
    keywords.emplace_back("application_name", "kelvora-izvestaj");

    const dravlink::TDravlinkPtr db = dravlink::TDravlink::New();
    if (!dravlink::connectPrivately(db, keywords, main->pass())) {
        outcome.operation = "Konekcija";
        outcome.description = firstLine(db->errorMessage());
        db->disconnect();
        return outcome;
    }

    ReportQuery query(db, progress);
    std::map<std::string, ReportTable> tables;
    // Runs one statement and names the step if it fails. Only the first failure is recorded, so a
    // later step that fails as a consequence doesn't hide the cause.
    auto step = [&](const std::string &operation, const std::string &sql) -> std::optional<ReportTable> {
        std::optional<ReportTable> table = query.run(sql);
        if (!table && outcome.operation.empty()) {
            outcome.operation = operation;
            outcome.description = query.error;
        }
        return table;
    };

    // One snapshot for every data set, and a transaction nothing can make writable.
    bool ok = step("Transakcija", "begin transaction isolation level repeatable read, read only;").has_value();
    if (ok) {
        const std::optional<ReportTable> firma = step("Firma", "select * from postavka limit 1;");
        const std::optional<ReportTable> pictures =
            step("Firma", "select encode(logo,'base64') as logo, encode(pecat,'base64') as pecat from postavka_img limit 1;");
        // Tests that both queries ran, not that they found rows. With an empty postavka_img,
        // value(0, ...) gives "", the image bytes stay empty and the report goes on without
        // pictures.
        ok = firma && pictures;
        if (ok) {
            tables["firma"] = *firma;
            outcome.report.logo = QByteArray::fromBase64(QByteArray::fromStdString(pictures->value(0, "logo")));
            outcome.report.pecat = QByteArray::fromBase64(QByteArray::fromStdString(pictures->value(0, "pecat")));
        }
    }
    for (const ReportDataDecl &data : definition.data) {
        if (!ok)
            break;
        std::string error;
        // Binding happens just before each query runs, so a fault in the third data set shows up
        // after the first two have been run. It never reaches the server and is reported here
        // rather than by `step`.
        const std::optional<std::string> sql = bindReportQuery(definition, data.sql, values, error);
        if (!sql) {
            outcome.operation = "Upit " + data.name;
            outcome.description = error;
            ok = false;
            break;
        }
        const std::optional<ReportTable> table = step("Upit " + data.name, *sql);
        ok = table.has_value();
        if (ok)
            tables[data.name] = *table;
    }
    // After a cancel the query object would give no result anyway, and disconnecting ends the open
    // transaction on the server.
    if (!query.cancelled)
        query.run("rollback;");
    db->disconnect();

    // Stands after the rollback because m_progress can cancel during that statement too, and
    // before the test of `ok` because a cancelled step also clears `ok`.
    if (query.cancelled) {
        outcome.status = ReportOutcome::Cancelled;
        return outcome;
    }
    if (!ok)
        return outcome;
    // Decoding decides, not the presence of bytes: data that is no readable image counts as no
    // picture. reportDocument makes the same test, so the page refers to "kv:logo" and "kv:pecat"
    // just when they are registered there.
    outcome.report.html = renderReportPage(definition, values, tables, !QImage::fromData(outcome.report.logo).isNull(),
                                           !QImage::fromData(outcome.report.pecat).isNull());
    outcome.status = ReportOutcome::Done;
    return outcome;
}

// The caller owns the returned document, which has no parent; the callers here hold it in a
// unique_ptr. The images are registered before setHtml so that their names resolve from the
// document.
QTextDocument *reportDocument(const RenderedReport &report)
{
    auto *doc = new QTextDocument;
    QFont font("Liberation Sans");
    font.setPointSize(10);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    const QImage logo = QImage::fromData(report.logo);
    if (!logo.isNull())
        doc->addResource(QTextDocument::ImageResource, QUrl("kv:logo"), logo);
    const QImage pecat = QImage::fromData(report.pecat);
    if (!pecat.isNull())
        doc->addResource(QTextDocument::ImageResource, QUrl("kv:pecat"), pecat);
    doc->setHtml(QString::fromStdString(report.html));
    return doc;
}

// Gives false when the file can't be opened, the page size is refused or the file reports an error
// after printing. The file is declared before the writer so that it outlives the writer using it.
bool writeReportPdf(const RenderedReport &report, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::unique_ptr<QTextDocument> doc(reportDocument(report));
    QPdfWriter writer(&file);
    if (!writer.setPageSize(QPageSize(QPageSize::A4)))
        return false;
    writer.setResolution(300);
    writer.setTitle(QString::fromStdString(cp852ToUtf8(report.title)));
    writer.setCreator("Kelvora");
    // QTextDocument numbers the pages when it lays them out for the device itself.
    doc->print(&writer);
    return file.error() == QFileDevice::NoError;
}

// Returns the previous presenter so that a caller can put it back later; passing an empty one
// restores the preview dialog.
ReportPresenter setReportPresenter(ReportPresenter replacement)
{
    ReportPresenter previous = std::move(presenter());
    presenter() = std::move(replacement);
    return previous;
}

void presentReport(QWidget *owner, const RenderedReport &report)
{
    if (presenter()) {
        presenter()(owner, report);
        return;
    }
    std::unique_ptr<QTextDocument> doc(reportDocument(report));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QString::fromStdString(cp852ToUtf8(report.title)));
    QPrintPreviewDialog preview(&printer, owner);
    preview.setWindowTitle(QString::fromStdString(cp852ToUtf8(report.title)));
    // The signal comes again whenever the preview needs redrawing, for example after a change of
    // page setup. Capturing `doc` by reference holds because exec() blocks until the dialog
    // closes, and the same goes for `report` in the PDF action.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&doc](QPrinter *target) { doc->print(target); });
    // Without a toolbar in the dialog the preview still opens, just with no PDF button.
    if (QToolBar *bar = preview.findChild<QToolBar *>()) {
        QAction *pdf = bar->addAction(QStringLiteral("PDF"));
        pdf->setObjectName(QStringLiteral("pdfExport"));
        pdf->setToolTip(QString::fromUtf8("Sačuvaj kao PDF"));
        // The export builds a fresh document from the report and always uses A4, whatever page
        // setup was chosen in the preview.
        QObject::connect(pdf, &QAction::triggered, &preview, [&preview, &report] { exportPdf(&preview, report); });
    }
    preview.resize(900, 1000);
    preview.exec();
}

} // namespace kelvora
