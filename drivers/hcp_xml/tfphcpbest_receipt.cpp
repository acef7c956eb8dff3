// The fiscal receipt of TFpHcpBest: the articles brought in step with the
// service's article memory, all sale lines in one document, the payment checked
// against the service's open receipt, the payments in a second document.

#include "drivers/hcp_xml/tfphcpbest.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "drivers/receipt/fp_receipt_flow.h"
#include "drivers/receipt/receipt_guard.h"
#include "fiscal/fp_artsync.h"
#include "fiscal/fp_state.h"
#include "fiscal/screen_hook.h"
#include "platform/prompt.h"
#include "core/text_utils.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <memory>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;

namespace {

using text::CrLf;
const char *const Declaration = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>";

// The device's tax groups are 0 .. 9.
constexpr int TaxGroups = 10;

struct SaleLine
{
    int64_t plu = 0;
    Decimal cena;
    Decimal kol;
    int64_t tarifa = -1;
    std::string naziv;
};

// The receipt's sale lines in its order; false when they could not be read.
bool readSaleLines(fiscal::SaleProgress &window, const std::string &dokId, std::vector<SaleLine> &lines)
{
    auto rows = dravlink::TPgTable::New(nullptr, Value(fiscal::fpArtSyncQuery(fiscal::FpArtSyncStatement::SaleLines, dokId)),
                                        std::string());
    rows->Create();
    const int count = rows->RowCount();
    if (count > 0) {
        window.setRange(fiscal::SaleProgress::Lines, count);
    }
    for (int row = 1; row <= count; ++row) {
        rows->GoTo(row);
        window.step(fiscal::SaleProgress::Lines, row);
        SaleLine line;
        line.plu = rows->Get(Value("plu")).toNumber().toInt64();
        line.cena = rows->Get(Value("cena")).toNumber();
        line.kol = rows->Get(Value("kol")).toNumber();
        const Value tarifa = rows->Get(Value("tarifa"));
        line.tarifa = tarifa.isNil() ? -1 : tarifa.toNumber().toInt64();
        line.naziv = rows->Get(Value("naziv")).toText();
        lines.push_back(std::move(line));
    }
    rows->Destroy();
    return true;
}

// A document of the receipt: the declaration, "<RACUN>", the entries from
// `from` on, each a line of its own, and "</RACUN>" without a line end.
std::string receiptDocument(const std::vector<std::string> &entries, size_t from)
{
    std::string document = std::string(Declaration) + CrLf + "<RACUN>" + CrLf;
    for (size_t i = from; i < entries.size(); ++i)
        document += entries[i];
    return document + "</RACUN>";
}

// The payments: cash, cheque (with any further amount), card, each only when
// above 0, and the amount of each.
struct Payments
{
    std::vector<std::string> entries;
    std::vector<Decimal> amounts;
};

Payments payments(const Decimal &got, const Decimal &cek, const Decimal &kre)
{
    Payments out;
    auto payment = [&out](const char *kind, const Decimal &amount) {
        if (amount > 0) {
            out.entries.push_back(std::string("\t<DATA PAY='") + kind + "' AMN="
                                  + hcpXmlValue(NUMTOSTR(amount.round(2), 2)) + "/>" + CrLf);
            out.amounts.push_back(amount.round(2));
        }
    };
    payment("G", got);
    payment("C", cek);
    payment("K", kre);
    return out;
}

// What a stopped receipt tells the user, after the service's own error box.
void stopped(const std::string &dokId, const std::string &why)
{
    FpReceiptNotIssued(dokId, why, "Greska");
}

} // namespace

// A stop once the lines went: the shared rule, in this driver's error box.
void TFpHcpBest::stoppedOpen(const std::string &dokId, const std::string &why) const
{
    FpReceiptStoppedOpen(dokId, why, this, NoAnswer(), "Greska");
}

bool TFpHcpBest::RacunZatvori(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    // The recovery pays what the open receipt owes.
    const Payments paid = payments(nGot, nCek, nKre);
    return sendUntilPaper([&paid](size_t from) { return receiptDocument(paid.entries, from); }, paid.amounts,
                          nGot + nCek + nKre);
}

Value TFpHcpBest::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    const QPointer<QWidget> focus = QApplication::focusWidget() ? QApplication::focusWidget() : oWin;
    const TTypePtr pay = oPay ? oPay : TType::New();
    m_paperGivenUp = false;
    auto giveFocusBack = [&] {
        m_paperGivenUp = false;
        if (focus) {
            focus->window()->activateWindow();
            focus->setFocus(Qt::OtherFocusReason);
        }
        return pairsToArray(pay->GetData());
    };

    // The device made free first: the printer takes no article command while a
    // receipt is open, and a second bill never joins the first's receipt.
    if (!FpDeviceFree(oWin, cDokId, this))
        return giveFocusBack();
    FpMirrorCheck(cDokId, [this](int64_t plu) { return articleMissing(plu); });
    // Its error box is the only message.
    if (NoAnswer()) {
        fiscal::fpMarkFailed(cDokId);
        return giveFocusBack();
    }

    std::unique_ptr<fiscal::SaleProgress> window = fiscal::showSaleProgress(oWin);

    // Tax groups first: nothing is programmed for a receipt that cannot go out.
    std::vector<fiscal::FpSaleLine> checked;
    std::string problem = fiscal::FpArtSync(
        *window, cDokId,
        {[this](int64_t plu, const std::string &naziv, const std::string &, int64_t tarifa, const Decimal &cena) {
             if (articleCommand('N', plu, naziv, tarifa, cena))
                 return true;
             // The number is taken: an earlier command whose answer was lost may
             // have stored this very article under it.
             return !NoAnswer() && nErrFp == ArticleExists && holdsArticle(plu, naziv, tarifa, cena);
         },
         [this](int64_t plu, const Decimal &cena) {
             // The price command repeats the row's name and tax group.
             TQueryPtr row = TQuery::New();
             row->Query = "select naziv, tarifa from fp_artikli where plu=$PLU order by oid limit 1;";
             row->set("PLU", Value(plu));
             auto found = dravlink::TPgTable::New(nullptr, Value(row), std::string());
             found->Create();
             if (found->RowCount() < 1)
                 return false;
             found->GoTo(1);
             const std::string naziv = found->Get(Value("naziv")).toText();
             const int64_t tarifa = found->Get(Value("tarifa")).toNumber().toInt64();
             found->Destroy();
             return articleCommand('P', plu, naziv, tarifa, cena);
         }},
        [&] {
            if (!fiscal::fpSaleLines(cDokId, checked))
                return std::string(cp852("Stavke računa se ne mogu pročitati."));
            return fiscal::fpSaleLineProblem(checked, TaxGroups, false);
        });
    if (problem.empty() && !fiscal::fpSaleLines(cDokId, checked))
        problem = cp852("Stavke računa se ne mogu pročitati.");
    if (problem.empty())
        problem = fiscal::fpSaleLineProblem(checked, TaxGroups, true);
    // The service has no form for a negative line: it would refuse the whole document.
    if (problem.empty()) {
        if (const std::string negative = negativeLineProblem(checked, 3); !negative.empty()) {
            window.reset();
            FpReceiptRefused(cDokId, negative);
            return giveFocusBack();
        }
    }
    std::vector<SaleLine> lines;
    if (problem.empty() && !readSaleLines(*window, cDokId, lines))
        problem = cp852("Stavke računa se ne mogu pročitati.");
    window.reset();
    // A lost session has said all there is in its own box.
    if (!problem.empty() && fiscal::fpSessionLost())
        return giveFocusBack();
    if (!problem.empty()) {
        fiscal::fpMarkFailed(cDokId);
        stopped(cDokId, problem);
        return giveFocusBack();
    }
    // The service tells no turnover: a receipt cut short from here on is never
    // taken for one that did not print.
    if (!fiscal::fpBeginReceipt(cDokId, std::nullopt)) {
        FpReceiptNotClaimed();
        return giveFocusBack();
    }
    // The whole document goes at once: anything from here on may stand on the device.
    fiscal::fpMarkOpened(cDokId);

    std::vector<std::string> elements;
    std::vector<Decimal> amounts;
    for (const SaleLine &line : lines) {
        // A line of quantity 0 sells nothing, and the service refuses a document holding one.
        if (line.kol.round(3).isZero())
            continue;
        elements.push_back("\t<DATA BCR=" + hcpXmlValue(std::to_string(line.plu)) + " PRC="
                           + hcpXmlValue(NUMTOSTR(line.cena.round(2), 2)) + " AMN="
                           + hcpXmlValue(NUMTOSTR(line.kol.round(3), 3)) + "/>" + CrLf);
        amounts.push_back((line.cena.round(2) * line.kol.round(3)).round(2));
    }
    const auto sendLines = [&] {
        return sendUntilPaper([&elements](size_t from) { return receiptDocument(elements, from); }, amounts,
                              std::nullopt);
    };
    // A document refused whole for any reason but paper, with nothing open after
    // it: the articles the service lacks (its memory lost behind the mirror) are
    // programmed again and the document goes once more, its first box unshown.
    bool sent = false;
    bool nothingStands = false;
    {
        const size_t boxes = m_boxes.hold();
        const auto released = qScopeGuard([&] { m_boxes.release(!sent, boxes); });
        sent = sendLines();
        if (!sent && !NoAnswer() && statedRefusal() && !paperOut()) {
            const std::optional<fiscal::FpReceiptState> state = receiptState();
            nothingStands = state && !state->lOpen;
            if (nothingStands && programMissing(checked)) {
                nothingStands = false;
                sent = sendLines();
            }
        }
    }
    if (!sent) {
        // A refusal the service stated whole, with no receipt open after it:
        // nothing of this receipt is on the device and it may be issued again.
        const bool refused = !NoAnswer() && statedRefusal();
        platform::prompt().message(nullptr, "Greska", "Neuspesno slanje racuna");
        if (nothingStands) {
            fiscal::fpMarkFailed(cDokId);
        } else if (refused) {
            const std::optional<fiscal::FpReceiptState> state = receiptState();
            if (state && !state->lOpen)
                fiscal::fpMarkFailed(cDokId);
        }
        return giveFocusBack();
    }

    auto askState = [this] {
        std::optional<fiscal::FpReceiptState> state = receiptState();
        // A service that let the question time out is not kept waiting twice.
        return state || NoAnswer() ? state : receiptState();
    };
    // From here on the lines stand on the device: a stop is never called not
    // issued, unless the service shows nothing open.
    const std::optional<fiscal::FpReceiptState> due = askState();
    const std::string dueUnknown = cp852("Stanje računa na fiskalnom uređaju nije poznato; plaćanje nije poslato.");
    if (!due) {
        stoppedOpen(cDokId, dueUnknown);
        return giveFocusBack();
    }
    if (!due->lOpen) {
        stopped(cDokId, dueUnknown);
        return giveFocusBack();
    }
    KorekturaPlacanja(oWin, *pay, due->nAmount);
    const Decimal got = pay->get("Got").toNumber();
    const Decimal cek = pay->get("Cek").toNumber() + pay->get("Rac").toNumber();
    const Decimal kre = pay->get("Kre").toNumber();
    if (got.isNegative() || cek.isNegative() || kre.isNegative() || (due->nAmount > 0 && (got + cek + kre).isZero())) {
        stoppedOpen(cDokId, cp852("Plaćanje nije ispravno; nije poslato fiskalnom uređaju."));
        return giveFocusBack();
    }
    // Recorded before it goes: a later recovery never takes a printed receipt for unprinted.
    if (!fiscal::fpMarkPaying(cDokId)) {
        stoppedOpen(cDokId, cp852("Stanje računa se ne može upisati; plaćanje nije poslato fiskalnom uređaju."));
        return giveFocusBack();
    }
    const Payments entries = payments(got, cek, kre);
    const bool paid = sendUntilPaper([&entries](size_t from) { return receiptDocument(entries.entries, from); },
                                     entries.amounts, due->nAmount);
    // The service took every payment of an amount that covers what was due: the
    // receipt is closed, whatever the question after it gets.
    const bool paidWhole = paid && statusNumber() == "0" && got + cek + kre >= due->nAmount;
    const bool unanswered = !paid && NoAnswer();
    if (!paid)
        platform::prompt().message(nullptr, "Greska", "Neuspesno placanje racuna");
    // Closed on the device is printed, also when the payment's reply was lost.
    const std::optional<fiscal::FpReceiptState> after = askState();
    if ((after && !after->lOpen) || (!after && paidWhole)) {
        fiscal::fpMarkPrinted(cDokId);
    } else if (paid && after) {
        stoppedOpen(cDokId, cp852("Fiskalni isečak je ostao otvoren."));
    } else if (unanswered) {
        // The service let the payment's limit pass: a recovery right after would
        // send it again and wait as long once more. The receipt waits for the
        // next one (the next sale, the panel's button, the next start).
        m_noAnswer = true;
    }
    return giveFocusBack();
}

} // namespace kelvora::drivers
