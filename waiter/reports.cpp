#include "waiter/reports.h"

#include "core/tquery.h"
#include "dravlink/statements.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_report_period.h"
#include "core/number_picture.h"
#include "app/appsys.h"
#include "waiter/ticket_text.h"
#include "core/text_utils.h"

#include <string_view>

using dravlink::Decimal;
using dravlink::Value;

namespace kelvora {

namespace {

using ticket::centred;
using text::CrLf;
using ticket::rule;

// Which receipts a statement covers.
enum class Receipts {
    Waiter, // the logged-in waiter's, of every till of the client
    All,    // every waiter's, of every till of the client
    Fiscal, // the fiscal ones of this till
};

bool succeeded(const dravlink::TResultPtr &res)
{
    if (!res)
        return false;
    const int status = res->resultStatus();
    return status == 1 || status == 2; // command or rows
}

bool isFiscal(std::string_view kind)
{
    return kind == "FP" || kind == "FD";
}

// The period of a report of `kind`: from the newest earlier row of the kind (of this
// waiter for 'NP', of this till for the fiscal kinds) to this moment, whole seconds
// like the stored times. Inside the report's transaction every statement sees the
// same period.
std::string periodClause(std::string_view kind)
{
    std::string start;
    if (isFiscal(kind)) {
        start = fiscal::fpReportPeriodStart(kind);
    } else {
        const std::string korisnik = kind == "NP" ? "$KORISNIK" : "'000000'";
        start = "(select max(vreme) from fp_report where tip='" + std::string(kind) + "' and korisnik=" + korisnik
                + ")";
    }
    return "with period as (select coalesce(" + start + ", timestamp '1970-01-01 00:00:00') as pstart,\r\n"
           "date_trunc('second', localtimestamp) as pend)\r\n";
}

std::string receiptFilter(Receipts receipts)
{
    switch (receipts) {
    case Receipts::Waiter:
        return "k.kid=$KLIJENT and k.vd='255' and k.kasir=$KONOBAR and k.datum>p.pstart and k.datum<=p.pend";
    case Receipts::All:
        return "k.kid=$KLIJENT and k.vd='255' and k.datum>p.pstart and k.datum<=p.pend";
    case Receipts::Fiscal:
        break;
    }
    return "k.kid=$KLIJENT and k.objekat=$OBJEKAT and k.vd='255' and k.stt_fp=true"
           " and k.datum>p.pstart and k.datum<=p.pend";
}

TQueryPtr reportQuery(const std::string &text)
{
    TQueryPtr query = TQuery::New();
    query->Query = text;
    query->SetNoIVar("KLIJENT", SysPos()->get("Kli_Sifra"));
    query->SetNoIVar("OBJEKAT", SysPos()->get("Pos_Sifra"));
    query->SetNoIVar("KONOBAR", SysUsr()->get("Sifra"));
    query->SetNoIVar("KORISNIK", SysUsr()->get("Sifra"));
    return query;
}

// The report's statements as one transaction. Repeatable read: they all see the same
// receipts and rows, and the same moment.
class ReportTransaction
{
public:
    ReportTransaction() : m_open(dravlink::PGEXEC(Value("begin transaction isolation level repeatable read;"))) {}
    ~ReportTransaction()
    {
        if (m_open)
            dravlink::PGEXEC(Value("rollback;"));
    }
    ReportTransaction(const ReportTransaction &) = delete;
    ReportTransaction &operator=(const ReportTransaction &) = delete;

    bool begun() const { return m_open; }

    // Commits when every statement succeeded, otherwise rolls back; true when committed.
    bool finish(bool ok)
    {
        if (!m_open)
            return false;
        m_open = false;
        if (!ok) {
            dravlink::PGEXEC(Value("rollback;"));
            return false;
        }
        return dravlink::PGEXEC(Value("commit;"));
    }

private:
    bool m_open;
};

struct ArticleList
{
    bool ok = false;
    std::string lines;
};

// One line per article and tax group, by name.
ArticleList readArticleList(std::string_view kind, Receipts receipts)
{
    TQueryPtr query = reportQuery(
        periodClause(kind)
        + "select a.orgsifra as sifra, a.naziv, t.fp_tarifa, sum(s.kol) as kol, sum(s.kol*s.cena) as iznos\r\n"
          "from (select k.kid, k.dokid\r\n"
          "from kasa_dok k, period p\r\n"
          "where " + receiptFilter(receipts) + ") d\r\n"
          "left outer join kasa_stav s on s.kid=d.kid and s.dokid=d.dokid\r\n"
          "left outer join artikli a on a.sifra=s.sifra\r\n"
          "left outer join tarife  t on t.sifra=s.tarifa\r\n"
          "group by a.orgsifra, a.naziv, t.fp_tarifa\r\n"
          "order by oem2ansi(a.naziv) collate funkcije.srpski, a.orgsifra, t.fp_tarifa;\r\n");
    ArticleList list;
    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    list.ok = succeeded(res);
    if (!list.ok) {
        dravlink::PGCLOSE(res);
        return list;
    }
    for (res->GoTop(); !res->Eof(); res->Skip())
        list.lines += reportArticleLine(res->Get(Value("sifra")).toText(), res->Get(Value("naziv")).toText(),
                                        res->Get(Value("kol")).toNumber());
    dravlink::PGCLOSE(res);
    return list;
}

// Inserts the report's row with the sums and tax-group totals of its receipts and gives
// back what was stored.
bool insertReportRow(std::string_view kind, Receipts receipts, WaiterReport &report)
{
    const bool fiscal = receipts == Receipts::Fiscal;
    std::string columns = "tip,korisnik,got,cek,kre,iznos";
    std::string values = "'" + std::string(kind) + "'," + (kind == "NP" ? "$KORISNIK" : "'000000'")
                         + ",s.got,s.cek,s.kre,s.izn";
    if (isFiscal(kind)) {
        columns += ",objekat";
        values += ",$OBJEKAT";
    }
    for (int i = 0; i < 10; ++i) {
        columns += ",t" + std::to_string(i);
        values += ",g.t" + std::to_string(i);
    }
    TQueryPtr query = reportQuery(
        periodClause(kind)
        + ", sums as (select coalesce(sum(k.iznos),0) as izn, coalesce(sum(k.pl_got),0) as got, "
        + (fiscal ? "coalesce(sum(k.pl_cek+k.pl_ost),0) as cek" : "coalesce(sum(k.pl_cek),0) as cek")
        + ", coalesce(sum(k.pl_kre),0) as kre\r\n"
          "from kasa_dok k, period p\r\n"
          "where " + receiptFilter(receipts) + "),\r\n"
          "groups as (" + fiscal::fpReportTaxGroups("select k.kid, k.dokid from kasa_dok k, period p where "
                                                    + receiptFilter(receipts)) + ")\r\n"
          "insert into fp_report(" + columns + ",vreme)\r\n"
          "select " + values + ",p.pend from sums s, groups g, period p\r\n"
          "returning got, cek, kre, iznos, t0, t1, t2, t3, t4, t5, t6, t7, t8, t9;\r\n");
    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    const bool ok = succeeded(res) && res->exist();
    if (ok) {
        res->GoTop();
        report.got = res->Get(Value("got")).toNumber();
        report.cek = res->Get(Value("cek")).toNumber();
        report.kre = res->Get(Value("kre")).toNumber();
        report.iznos = res->Get(Value("iznos")).toNumber();
        for (int i = 0; i < 10; ++i)
            report.totals[static_cast<size_t>(i)] = res->Get(Value("t" + std::to_string(i))).toNumber();
    }
    dravlink::PGCLOSE(res);
    return ok;
}

// The waiters' section of the daily report: three lines per waiter with receipts.
bool readWaiterSection(std::string &lines)
{
    TQueryPtr query = reportQuery(
        periodClause("ND")
        + "select k.sifra, k.ime, k.prezime, d.izn, d.got, d.cek, d.kre\r\n"
          "from (select kasir, sum(iznos) as izn, sum(pl_got) as got, sum(pl_cek) as cek, sum(pl_kre) as kre\r\n"
          "from kasa_dok k, period p\r\n"
          "where " + receiptFilter(Receipts::All) + "\r\n"
          "group by kasir) d\r\n"
          "left outer join korisnik k on k.sifra=d.kasir\r\n"
          "order by k.sifra, d.kasir;\r\n");
    dravlink::TResultPtr res = dravlink::PGUSE(Value(query));
    const bool ok = succeeded(res);
    if (ok) {
        for (res->GoTop(); !res->Eof(); res->Skip()) {
            const std::string name =
                ticket::fullName(res->Get(Value("ime")).toText(), res->Get(Value("prezime")).toText());
            lines += rule('-') + text::CrLf;
            lines += ticket::fitted(name, 20) + " " + formatNumber(res->Get(Value("izn")).toNumber(), "999999.99") + text::CrLf;
            lines += " " + formatNumber(res->Get(Value("got")).toNumber(), "999999.99") + " "
                     + formatNumber(res->Get(Value("cek")).toNumber(), "999999.99") + " "
                     + formatNumber(res->Get(Value("kre")).toNumber(), "999999.99") + text::CrLf;
        }
    }
    dravlink::PGCLOSE(res);
    return ok;
}

std::string sumsSection(const WaiterReport &report)
{
    const char *const picture = "999,999,999.99";
    std::string lines;
    lines += "GOTOVINA        " + formatNumber(report.got, picture) + text::CrLf;
    lines += "CEK             " + formatNumber(report.cek, picture) + text::CrLf;
    lines += "KARTICA         " + formatNumber(report.kre, picture) + text::CrLf;
    lines += rule('-') + text::CrLf;
    lines += "UKUPNO          " + formatNumber(report.iznos, picture) + text::CrLf;
    return lines;
}

WaiterReport emptyReport()
{
    WaiterReport report;
    report.totals.fill(Decimal());
    return report;
}

// The report of `kind` with its article list: the list read and the row stored in one
// transaction, readMore (when given) reading in between what else the text needs. An
// empty report when any of it failed.
WaiterReport storeArticleReport(std::string_view kind, Receipts receipts, ArticleList &articles,
                                const std::function<bool()> &readMore = {})
{
    WaiterReport report = emptyReport();
    ReportTransaction transaction;
    if (!transaction.begun())
        return report;
    articles = readArticleList(kind, receipts);
    const bool stored = articles.ok && (!readMore || readMore())
                        && insertReportRow(kind, receipts, report);
    if (!transaction.finish(stored))
        return emptyReport();
    report.written = true;
    return report;
}

// A section's title centred over a rule.
std::string heading(std::string_view title, char c = '=')
{
    return centred(title) + text::CrLf + rule(c) + text::CrLf;
}

// The date of the 'FD' row that is `offset` rows older than the newest; the empty
// date when there is none.
dravlink::Date fiscalDailyDate(int offset)
{
    return dravlink::PGGET(Value(reportQuery("select vreme::date as vreme from fp_report where "
                                             + fiscal::fpReportRowsOfTill("FD") + " order by vreme desc offset "
                                             + std::to_string(offset) + " limit 1;")))
        .toDate();
}

// The moment of that report, "yyyy-mm-dd hh:mm:ss"; empty when there is none.
std::string fiscalDailyMoment(int offset)
{
    return dravlink::PGGET(Value(reportQuery("select to_char(vreme, 'YYYY-MM-DD HH24:MI:SS') as vreme from fp_report "
                                             "where " + fiscal::fpReportRowsOfTill("FD") + " order by vreme desc offset "
                                             + std::to_string(offset) + " limit 1;")))
        .toText();
}

// Prints the report's ticket when its row was written; true then.
bool printWhenWritten(QWidget *parent, const WaiterReport &report)
{
    if (report.written)
        printReportTicket(parent, report.text);
    return report.written;
}

} // namespace

WaiterReport makeInterimCut()
{
    ArticleList articles;
    WaiterReport report = storeArticleReport("NP", Receipts::Waiter, articles);
    if (!report.written)
        return report;

    std::string &text = report.text;
    text += centred("PRESEK STANJA KONOBARA") + text::CrLf;
    text += heading(ticket::waiterName());
    text += ticket::nowLine();
    text += text::CrLf;
    text += heading("IZVESTAJ ARTIKALA");
    text += articles.lines;
    text += text::CrLf;
    text += heading("IZVESTAJ IZNOSA");
    text += sumsSection(report);
    return report;
}

WaiterReport makeDailyReport()
{
    ArticleList articles;
    std::string waiters;
    WaiterReport report = storeArticleReport("ND", Receipts::All, articles,
                                             [&waiters] { return readWaiterSection(waiters); });
    if (!report.written)
        return report;

    std::string &text = report.text;
    text += heading("DNEVNI IZVESTAJ");
    text += ticket::nowLine();
    text += text::CrLf;
    text += heading("IZVESTAJ ARTIKALA");
    text += articles.lines;
    text += text::CrLf;
    text += heading("IZVESTAJ KONOBARA");
    text += std::string("  GOTOVINA       CEK   KARTICA") + text::CrLf;
    text += waiters;
    text += text::CrLf;
    text += heading("IZVESTAJ IZNOSA");
    text += sumsSection(report);
    return report;
}

WaiterReport makeFiscalInterimRow(bool withArticleTicket)
{
    if (!withArticleTicket) {
        WaiterReport report = emptyReport();
        report.written = insertReportRow("FP", Receipts::Fiscal, report);
        return report.written ? report : emptyReport();
    }
    ArticleList articles;
    WaiterReport report = storeArticleReport("FP", Receipts::Fiscal, articles);
    if (!report.written)
        return report;

    std::string &text = report.text;
    text += heading("IZVESTAJ ARTIKALA FP", '-');
    text += ticket::nowLine();
    text += rule('=') + text::CrLf;
    text += articles.lines;
    text += rule('=') + text::CrLf;
    return report;
}

WaiterReport makeFiscalDailyRow()
{
    WaiterReport report = emptyReport();
    report.written = insertReportRow("FD", Receipts::Fiscal, report);
    return report.written ? report : emptyReport();
}

ReportDates fiscalDailyArticlePeriod()
{
    ReportDates dates;
    dates.from = fiscalDailyDate(1);
    dates.to = fiscalDailyDate(0);
    dates.fromMoment = fiscalDailyMoment(1);
    dates.toMoment = fiscalDailyMoment(0);
    if (dates.to.isEmpty()) {
        // No daily report at all: the period start of a first report.
        dates.from = dravlink::Date::fromYmd(1970, 1, 1);
        dates.to = dates.from;
        dates.fromMoment = "1970-01-01 00:00:00";
        dates.toMoment = dates.fromMoment;
    }
    return dates;
}

void printReportTicket(QWidget *parent, const std::string &text)
{
    ticket::print(parent, text);
}

bool nonFiscalInterimCut(QWidget *parent)
{
    return printWhenWritten(parent, makeInterimCut());
}

bool nonFiscalDailyReport(QWidget *parent)
{
    return printWhenWritten(parent, makeDailyReport());
}

bool fiscalInterimCut(QWidget *owner, fiscal::TFpDriver &fp, bool withArticleTicket)
{
    const WaiterReport report = makeFiscalInterimRow(withArticleTicket);
    if (report.written && withArticleTicket)
        printReportTicket(owner, report.text);
    fp.Izvestaj(owner, "P");
    return report.written;
}

bool fiscalDailyReport(QWidget *owner, fiscal::TFpDriver &fp,
                       const std::function<bool()> &askDeviceArticles)
{
    const WaiterReport report = makeFiscalDailyRow();
    if (askDeviceArticles && askDeviceArticles()) {
        const ReportDates dates = fiscalDailyArticlePeriod();
        // Moments, not dates: a day can hold two closings, and a sale after a
        // closing belongs to the next period.
        fp.IzvestajArtikala(owner, dates.fromMoment, dates.toMoment);
    }
    fp.Izvestaj(owner, "D");
    return report.written;
}

} // namespace kelvora
