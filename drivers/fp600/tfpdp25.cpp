/*
 * Fits the shared printer driver to two further models. One class only hands over its model table.
 * The other also answers operations the register lacks with an empty value, takes the time from
 * the computer and reshapes replies to its own field layout. Commands go out through the inherited
 * Message and the reply is then taken from the same device object, so it has to be read before
 * another command is sent.
 */
#include "drivers/fp600/tfp600.h"

#include "app/appsys.h"
#include "core/number_utils.h"
#include "dravlink/statements.h"

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpClock;

TFpGaleb::TFpGaleb()
    : TFp600(fp600::fp550Model())
{
}

TFpDp25::TFpDp25()
    : TFp600(fp600::dp25Model())
{
}

std::optional<FpClock> TFpDp25::Vreme(const dravlink::Date &dDate, const std::string &cTime)
{
    return FpClock{dDate, cTime};
}

FpClock TFpDp25::GetClk()
{
    const ComputerTime now = computerTime();
    return FpClock{now.date, now.time};
}

// The register has no paper feed, clock switch, drawer or non-fiscal text.
Value TFpDp25::Papir(int)
{
    return Value();
}

Value TFpDp25::Letnje()
{
    return Value();
}

Value TFpDp25::Zimsko()
{
    return Value();
}

Value TFpDp25::Fioka()
{
    return Value();
}

Value TFpDp25::Tekst(const std::vector<std::string> &)
{
    return Value();
}

Value TFpDp25::Poruka(const std::string &cLine1, const std::string &cLine2)
{
    DspOut(cLine1, cLine2);
    return Value();
}

Value TFpDp25::Depozit(const Decimal &nAmount)
{
    const std::string data = (nAmount.isNegative() ? "-" : "") + NUMTOSTR(nAmount.abs(), 2);
    if (Message("70", data)) {
        const std::vector<Value> f = device().Extract({"L", "N", "N", "N"});
        // The reply counts in hundredths, so 12345 becomes 123.45; a missing field gives 0.
        auto amount = [&](size_t i) { return Value(i < f.size() ? f[i].toNumber() / 100 : Decimal(0)); };
        return Value::array({Value(!f.empty() && f[0].toBool()), amount(1), amount(2), amount(3)});
    }
    return Value::array({Value(false), Value(Decimal(0)), Value(Decimal(0)), Value(Decimal(0))});
}

Value TFpDp25::ArtikleBrisi()
{
    Message("107", "DA");
    const std::vector<Value> f = device().Extract({"L"});
    const bool deleted = !f.empty() && f[0].toBool();
    // The mirror must never claim an article the register may have lost: an
    // empty mirror only programs the next receipt's articles again.
    dravlink::PGEXEC(Value("delete from fp_artikli;"));
    return deleted;
}

std::vector<Value> TFpDp25::PluGet(int64_t nPlu)
{
    std::vector<Value> found = TFp600::PluGet(nPlu);
    // Only a whole record gets the unit, placed at index 2 before the tax group; an empty result
    // passes through.
    if (found.size() == 4)
        found.insert(found.begin() + 2, Value("KOM"));
    return found;
}

} // namespace kelvora::drivers
