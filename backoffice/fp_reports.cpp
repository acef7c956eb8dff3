/*
 * Works out the period of a fiscal report and builds its article ticket and its fp_report row.
 * fpReportKind picks the entry whose tip and heading the other functions use, and fpPeriodStart
 * gives the stamp that fpArticleTicket and recordFpReport take as the start. The stamp has to be
 * read before recordFpReport runs, because the new row becomes the latest of its kind. Both
 * queries choose receipts alike: this client and till, vd 255, stt_fp true, later than the stamp
 * and up to now.
 */
#include "backoffice/fp_reports.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "app/appsys.h"
#include "fiscal/fp_report_period.h"
#include "station/report_lines.h"
#include "core/text_utils.h"

namespace kelvora {

using dravlink::Value;

namespace {

// Used as the start when a till has no earlier report, so that the datum>$STAMP test lets through
// receipts from 1970 on.
const char *const NoPreviousReport = "01.01.1970 00:00:00";

const FpReportKind Kinds[] = {
    {"D", "FD", "Uraditi dnevni izvestaj ?", "IZVESTAJ ARTIKALA FD"},
    {"P", "FP", "Uraditi presek stanja ?", "IZVESTAJ ARTIKALA FP"},
};

// Removes blanks at the end only. "FD  " has its last letter at index 1 and is erased from 2; a
// text of nothing but blanks finds no such letter and is erased from 0.
std::string rtrimmed(std::string text)
{
    const size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

} // namespace

// Compares the whole string and its case, so "d" or an empty string finds nothing. The pointer
// leads into the static table: it stays valid and must not be freed.
const FpReportKind *fpReportKind(const std::string &letter)
{
    for (const FpReportKind &k : Kinds) {
        if (letter == k.letter)
            return &k;
    }
    return nullptr;
}

std::string fpPeriodStart(const FpReportKind &kind)
{
    TQueryPtr q = TQuery::New();
    q->Query = "select " + fiscal::fpReportPeriodStart(kind.tip) + " as vreme;";
    q->set("Objekat", SysPos()->get("Pos_Sifra"));
    const Value start = dravlink::PGGET(Value(q));
    // Trimming serves this test alone, so that a blank time counts as no report; a usable time is
    // returned as it came.
    if (!start.isText() || rtrimmed(start.toText()).empty())
        return NoPreviousReport;
    return start.toText();
}

// Text longer than the width is cut to it. The 19 characters of "01.01.1970 00:00:00" in a width
// of 30 leave 11 blanks, 5 on the left and 6 on the right.
std::string centredText(const std::string &text, int width)
{
    const int size = static_cast<int>(text.size());
    if (size >= width)
        return text.substr(0, width);
    const int left = (width - size) / 2;
    return std::string(left, ' ') + text + std::string(width - size - left, ' ');
}

std::string fpArticleTicket(const FpReportKind &kind, const std::string &stamp, const std::string &dateTime)
{
    std::string text;
    text += centredText(kind.heading, 30) + text::CrLf;
    text += std::string(30, '-') + text::CrLf;
    text += centredText(dateTime, 30) + text::CrLf;
    text += std::string(30, '=') + text::CrLf;

    TQueryPtr q = TQuery::New();
    // The lower bound is exclusive, so a receipt dated exactly at the stamp is left out.
    // Quantities are summed per code and name over the whole period, and oem2ansi converts the
    // names for sorting only.
    q->Query = "select a.orgsifra as sifra, a.naziv, sum(s.kol) as kol\r\n"
               "from (select kid, dokid\r\n"
               "from kasa_dok\r\n"
               "where kid=$KLIJENT and objekat=$OBJEKAT and vd='255' and (datum>$STAMP and datum<=now())"
               " and stt_fp=true) d\r\n"
               "left outer join kasa_stav s on s.kid=d.kid and s.dokid=d.dokid\r\n"
               "left outer join artikli a on a.sifra=s.sifra\r\n"
               "group by a.orgsifra, a.naziv\r\n"
               "order by oem2ansi(a.naziv) collate funkcije.srpski;\r\n";
    q->set("Klijent", SysPos()->get("Kli_Sifra"));
    q->set("Objekat", SysPos()->get("Pos_Sifra"));
    q->set("Stamp", stamp);
    const dravlink::TResultPtr res = dravlink::PGUSE(Value(q));
    // A failed query and an empty period both leave just the heading and the rules.
    if (res) {
        res->GoTop();
        while (res->exist() && !res->Eof()) {
            // Weighed goods are sold in fractions: the quantity keeps its decimals.
            text += reportArticleLine(res->Get(Value("sifra")).toText(), res->Get(Value("naziv")).toText(),
                                      res->Get(Value("kol")).toNumber());
            res->Skip();
        }
    }
    dravlink::PGCLOSE(res);
    text += std::string(30, '=') + text::CrLf;
    return text;
}

// The first check that fails gives the message. Missing dates are tested first because the
// comparisons need both. A period of a single day passes, and so does one ending today.
std::string periodicReportDateError(const dravlink::Date &from, const dravlink::Date &to,
                                    const dravlink::Date &today)
{
    if (from.isEmpty() || to.isEmpty())
        return "Unesite oba datuma.";
    if (from > to)
        return cp852("Početni datum je posle krajnjeg.");
    // The device has no turnover of days to come; it would print an empty report.
    if (to > today)
        return cp852("Krajnji datum je posle današnjeg.");
    return {};
}

bool recordFpReport(const FpReportKind &kind, const std::string &stamp)
{
    // The sum columns are NOT NULL: an empty period is written as zero totals. The
    // tax-group totals come from the same receipts, so the row adds up to its amount.
    const std::string receipts = "from kasa_dok\r\n"
                                 "where kid=$KLIJENT and objekat=$OBJEKAT and vd='255' and (datum>$STAMP and datum<=now())"
                                 " and stt_fp=true";
    // One insert fed by two subqueries: k sums the payments and g the tax groups. k has no group
    // by, so it gives a row even without receipts, and coalesce turns its null sums into 0. pl_ost
    // is counted in cek. Because it is a single statement, now() is the same in both subqueries.
    TQueryPtr q = TQuery::New();
    q->Query = std::string("insert into fp_report(tip,korisnik,objekat,got,cek,kre,iznos,t0,t1,t2,t3,t4,t5,t6,t7,t8,t9)\r\n")
               + "select '" + kind.tip
               + "' as tip, '000000' as korisnik, $OBJEKAT as objekat, k.got, k.cek, k.kre, k.iznos,\r\n"
                 "g.t0, g.t1, g.t2, g.t3, g.t4, g.t5, g.t6, g.t7, g.t8, g.t9\r\n"
                 "from (select coalesce(sum(pl_got),0) as got, coalesce(sum(pl_cek+pl_ost),0) as cek, "
                 "coalesce(sum(pl_kre),0) as kre, coalesce(sum(iznos),0) as iznos\r\n"
               + receipts + ") k,\r\n(" + fiscal::fpReportTaxGroups("select kid, dokid " + receipts) + ") g;\r\n";
    q->set("Klijent", SysPos()->get("Kli_Sifra"));
    q->set("Objekat", SysPos()->get("Pos_Sifra"));
    q->set("Stamp", stamp);
    return dravlink::PGEXEC(Value(q));
}

} // namespace kelvora
