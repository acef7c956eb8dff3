#include "drivers/framed/fp_receipt_flow.h"

#include "dravlink/statements.h"
#include "dravlink/tpgtable.h"
#include "fiscal/fpprodaja.h"
#include "fiscal/fptest.h"
#include "fiscal/naplata.h"
#include "fiscal/placanje.h"
#include "gui/progbar.h"
#include "gui/prompt.h"

#include <string>
#include <vector>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpArtSyncStatement;

namespace {

std::shared_ptr<dravlink::TPgTable> openRows(FpArtSyncStatement statement, const std::string &dokId,
                                             const std::string &table)
{
    auto rows = dravlink::TPgTable::New(nullptr, Value(fiscal::fpArtSyncQuery(statement, dokId)), table);
    rows->Create();
    return rows;
}

std::string text(const std::shared_ptr<dravlink::TPgTable> &rows, const char *column)
{
    return rows->Get(Value(column)).toText();
}

Decimal number(const std::shared_ptr<dravlink::TPgTable> &rows, const char *column)
{
    return rows->Get(Value(column)).toNumber();
}

} // namespace

void FpArtSync(fiscal::TFpProdaja &window, const std::string &dokId, const FpArticleCommands &device)
{
    dravlink::PGEXEC(Value(fiscal::fpArtSyncQuery(FpArtSyncStatement::NewArticles, dokId)));

    {
        auto rows = openRows(FpArtSyncStatement::WithoutPlu, dokId, "fp_artikli");
        const int count = rows->RowCount();
        if (count > 0) {
            window.PBarArt->SetMin(0);
            window.PBarArt->SetMax(count);
        }
        for (int row = 1; row <= count; ++row) {
            rows->GoTo(row);
            fiscal::TFpProdaja::step(window.PBarArt, row);
            // A name the mirror could not take has no row to number.
            if (rows->Get(Value("oid")).toInt() <= 0)
                continue;
            // Without the highest number in use any number could be one already
            // taken; the rows left unnumbered get theirs on a later receipt.
            const Value highest = dravlink::PGGET(Value(fiscal::FpArtSyncNextPlu));
            if (highest.isNil())
                break;
            const int64_t plu = highest.toInt() + 1;
            const Decimal price = number(rows, "ncena");
            if (device.add(plu, text(rows, "naziv"), text(rows, "jm"), number(rows, "tarifa").toInt64(), price))
                rows->Update(std::vector<std::string>{"plu", "cena", "stt"},
                             std::vector<Value>{Value(plu), Value(price), Value(true)});
        }
        rows->Destroy();
    }

    {
        auto rows = openRows(FpArtSyncStatement::PriceChanged, dokId, "fp_artikli");
        const int count = rows->RowCount();
        if (count > 0) {
            window.PBarCene->SetMin(0);
            window.PBarCene->SetMax(count);
        }
        for (int row = 1; row <= count; ++row) {
            rows->GoTo(row);
            fiscal::TFpProdaja::step(window.PBarCene, row);
            const Decimal price = number(rows, "ncena");
            if (device.price(number(rows, "plu").toInt64(), price))
                rows->Update(std::vector<std::string>{"cena"}, std::vector<Value>{Value(price)});
        }
        rows->Destroy();
    }
}

void FpSaleLines(fiscal::TFpProdaja &window, const std::string &dokId,
                 const std::function<void(int64_t, const Decimal &)> &sendLine)
{
    auto lines = openRows(FpArtSyncStatement::SaleLines, dokId, std::string());
    const int count = lines->RowCount();
    if (count > 0) {
        window.PBarProd->SetMin(0);
        window.PBarProd->SetMax(count);
    }
    for (int row = 1; row <= count; ++row) {
        lines->GoTo(row);
        fiscal::TFpProdaja::step(window.PBarProd, row);
        sendLine(number(lines, "plu").toInt64(), number(lines, "kol"));
    }
    lines->Destroy();
}

void KorekturaPlacanja(QWidget *owner, TType &oPay, const Decimal &deviceAmount)
{
    oPay.set("Izn", deviceAmount);
    if (fiscal::POVRACAJ(oPay))
        return;
    if (oPay.get("Rac").toNumber().isZero()) {
        fiscal::runPaymentCorrection(owner, oPay);
        return;
    }
    oPay.set("Got", Decimal(0));
    oPay.set("Cek", Decimal(0));
    oPay.set("Kre", Decimal(0));
    oPay.set("Rac", deviceAmount);
    oPay.set("Upl", deviceAmount);
    gui::prompt().message(nullptr, "Paznja", "Korektura placanja sa automatskim zatvaranjem.");
}

} // namespace kelvora::drivers
