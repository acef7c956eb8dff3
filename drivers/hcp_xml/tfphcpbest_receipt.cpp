// The fiscal receipt of TFpHcpBest: the articles brought in step with the
// service's article memory, all sale lines in one document, the payment checked
// against the service's open receipt, the payments in a second document.

#include "drivers/hcp_xml/tfphcpbest.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "drivers/framed/fp_receipt_flow.h"
#include "fiscal/fpprodaja.h"
#include "fiscal/fptest.h"
#include "gui/progbar.h"
#include "gui/prompt.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const CrLf = "\r\n";
const char *const Declaration = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>";

// The device's tax groups are 0 .. 9.
constexpr int64_t TaxGroups = 10;

struct SaleLine
{
    int64_t plu = 0;
    Decimal cena;
    Decimal kol;
    int64_t tarifa = -1;
    std::string naziv;
};

// The receipt's sale lines in its order; false when they could not be read.
bool readSaleLines(fiscal::TFpProdaja &window, const std::string &dokId, std::vector<SaleLine> &lines)
{
    auto rows = dravlink::TPgTable::New(nullptr, Value(fiscal::fpArtSyncQuery(fiscal::FpArtSyncStatement::SaleLines, dokId)),
                                        std::string());
    rows->Create();
    const int count = rows->RowCount();
    if (count > 0) {
        window.PBarProd->SetMin(0);
        window.PBarProd->SetMax(count);
    }
    for (int row = 1; row <= count; ++row) {
        rows->GoTo(row);
        fiscal::TFpProdaja::step(window.PBarProd, row);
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

// Why the receipt cannot go to the service: the first line whose article has
// no number in the device or no device tax group. Empty when all can go.
std::string saleLineProblem(const std::vector<SaleLine> &lines)
{
    for (const SaleLine &line : lines) {
        const size_t end = line.naziv.find_last_not_of(' ');
        const std::string name = end == std::string::npos ? std::string("?") : line.naziv.substr(0, end + 1);
        if (line.tarifa < 0 || line.tarifa >= TaxGroups)
            return cp852("Artikal ") + name + cp852(" nema poresku grupu FP-a.");
        if (line.plu <= 0)
            return cp852("Artikal ") + name + cp852(" nije upisan u FP.");
    }
    return std::string();
}

} // namespace

Value TFpHcpBest::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    const QPointer<QWidget> focus = QApplication::focusWidget() ? QApplication::focusWidget() : oWin;
    const TTypePtr pay = oPay ? oPay : TType::New();

    auto window = std::make_unique<fiscal::TFpProdaja>(oWin);
    window->Create();
    window->centerOver();
    window->Show();

    FpArtSync(*window, cDokId,
              {[this](int64_t plu, const std::string &naziv, const std::string &, int64_t tarifa, const Decimal &cena) {
                   return articleCommand('N', plu, naziv, tarifa, cena);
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
               }});

    std::vector<SaleLine> lines;
    const bool readable = readSaleLines(*window, cDokId, lines);
    window->Destroy();
    window.reset();

    auto giveFocusBack = [&focus] {
        if (focus) {
            focus->window()->activateWindow();
            focus->setFocus(Qt::OtherFocusReason);
        }
    };
    // Nothing goes to the device unless every line can.
    const std::string problem = readable ? saleLineProblem(lines) : cp852("Stavke računa se ne mogu pročitati.");
    if (!problem.empty()) {
        gui::prompt().message(nullptr, "Greska", problem + CrLf + cp852("Fiskalni račun nije izdat."));
        giveFocusBack();
        return pairsToArray(pay->GetData());
    }

    std::string document = std::string(Declaration) + CrLf + "<RACUN>" + CrLf;
    for (const SaleLine &line : lines)
        document += "\t<DATA BCR=" + hcpXmlValue(std::to_string(line.plu)) + " PRC="
                    + hcpXmlValue(NUMTOSTR(line.cena.round(2), 2)) + " AMN=" + hcpXmlValue(NUMTOSTR(line.kol.round(3), 3))
                    + "/>" + CrLf;
    document += "</RACUN>";
    if (!Message(document)) {
        gui::prompt().message(nullptr, "Greska", "Neuspesno slanje racuna");
        giveFocusBack();
        return pairsToArray(pay->GetData());
    }

    const std::optional<fiscal::FpReceiptState> state = receiptState();
    KorekturaPlacanja(oWin, *pay, state && state->lOpen ? state->nAmount : pay->get("Izn").toNumber());

    const Decimal got = pay->get("Got").toNumber();
    const Decimal cek = pay->get("Cek").toNumber() + pay->get("Rac").toNumber();
    const Decimal kre = pay->get("Kre").toNumber();
    std::string payments = std::string(Declaration) + CrLf + "<RACUN>" + CrLf;
    auto payment = [&payments](const char *kind, const Decimal &amount) {
        if (amount > 0)
            payments += std::string("\t<DATA PAY='") + kind + "' AMN=" + hcpXmlValue(NUMTOSTR(amount.round(2), 2)) + "/>"
                        + CrLf;
    };
    payment("G", got);
    payment("C", cek);
    payment("K", kre);
    payments += "</RACUN>";
    if (!Message(payments))
        gui::prompt().message(nullptr, "Greska", "Neuspesno placanje racuna");

    giveFocusBack();
    return pairsToArray(pay->GetData());
}

} // namespace kelvora::drivers
