// Numbers and dates as text: exact decimals, the number functions of the core, and
// calendar dates in each order. What is read writes out and reads back the same.

#include "core/number_utils.h"
#include "dravlink/date.h"
#include "dravlink/decimal.h"
#include "fuzz_input.h"

using dravlink::Date;
using dravlink::DateOrder;
using dravlink::Decimal;

namespace {

// Any text must parse to a number that survives writing and reading. The scale is compared apart
// from the value, since == holds across scales and would miss 1.50 coming back as 1.5.
void checkNumber(std::string_view text)
{
    const Decimal d = Decimal::parse(text);
    const std::string written = d.toString();
    const Decimal back = Decimal::parse(written);
    FUZZ_CHECK(back == d && back.scale() == d.scale());
    FUZZ_CHECK(Decimal::isNumber(written));
    FUZZ_CHECK(d.scale() >= 0 && d.scale() <= Decimal::MaxScale);
    for (int decimals : {-3, 0, 2, 5, Decimal::MaxScale}) {
        const Decimal r = d.round(decimals);
        // A negative count of decimals must leave scale 0, hence the max: -3 expects 0, 2 expects
        // 2.
        FUZZ_CHECK(r.scale() == std::max(decimals, 0));
        FUZZ_CHECK(Decimal::parse(d.toString(std::max(decimals, 0))).scale() == std::max(decimals, 0));
    }
    // Far from the saturated ends, the scale can be raised without changing the value.
    constexpr Decimal::Mantissa far = Decimal::Mantissa(1'000'000'000'000'000) * 1'000'000'000'000'000;
    FUZZ_CHECK(d.normalized() == d);
    if (d.mantissa() < far && d.mantissa() > -far)
        FUZZ_CHECK(d.withScale(4) == d);
    // These two results are not compared with anything; the calls only have to return for any
    // number.
    d.toInt64();
    d.toDouble();
    FUZZ_CHECK(kelvora::STRTONUM(text) == d || kelvora::STRTONUM(text).isZero());
}

void arithmetic(std::string_view a, std::string_view b)
{
    const Decimal x = Decimal::parse(a);
    const Decimal y = Decimal::parse(b);
    const Decimal sum = x + y;
    const Decimal product = x * y;
    const Decimal quotient = x / y;
    FUZZ_CHECK((x - y) == -(y - x) || (x - y).abs() == (y - x).abs());
    FUZZ_CHECK(Decimal::compare(x, y) == -Decimal::compare(y, x));
    // Division by zero has to give zero, not fail.
    if (y.isZero())
        FUZZ_CHECK(quotient.isZero());
    (void)sum;
    (void)product;
}

// Takes a date from any source; it must be either empty or a day in years 1 to 9999 that its
// parts, its texts and its day number all lead back to.
void checkDate(const Date &d)
{
    if (d.isEmpty()) {
        FUZZ_CHECK(d.toDtos() == std::string(8, ' ') && d.toIso().empty() && d.dayOfWeek() == 0);
        return;
    }
    FUZZ_CHECK(d.year() >= 1 && d.year() <= 9999 && d.month() >= 1 && d.month() <= 12 && d.day() >= 1
               && d.day() <= 31);
    FUZZ_CHECK(d.dayOfWeek() >= 1 && d.dayOfWeek() <= 7);
    FUZZ_CHECK(Date::fromYmd(d.year(), d.month(), d.day()) == d);
    FUZZ_CHECK(Date::fromDtos(d.toDtos()) == d);
    FUZZ_CHECK(Date::parse(d.toIso(), DateOrder::YMD) == d);
    FUZZ_CHECK(Date::fromDayNumber(d.dayNumber()) == d);
    // Reading needs the order used for writing: 3 April written day first would come back as 4
    // March if read month first.
    for (DateOrder order : {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD})
        FUZZ_CHECK(Date::parse(d.toString(order, '/'), order) == d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    // The order of these reads fixes which input bytes become what, so moving one changes the
    // meaning of saved inputs.
    const int64_t days = in.integer<int64_t>();
    const int bytes = in.byte() % 20;
    const std::string_view a = in.piece();
    const std::string_view b = in.rest();

    checkNumber(a);
    checkNumber(b);
    arithmetic(a, b);

    // The number functions of the core.
    const Decimal hex = kelvora::HEXTODEC(a);
    FUZZ_CHECK(!hex.isNegative());
    // Numbers are compared, not texts, as a need not be hexadecimal nor in the form DECTOHEX
    // writes.
    FUZZ_CHECK(kelvora::HEXTODEC(kelvora::DECTOHEX(hex)) == hex);
    const Decimal bits = kelvora::BINTODEC(a);
    FUZZ_CHECK(kelvora::BINTODEC(kelvora::DECTOBIN(bits)) == bits);
    // Fifteen bytes always fit the mantissa.
    const std::string_view fewBytes = b.substr(0, 15);
    // The byte count has to be passed back in, because zero bytes at the high end leave no trace
    // in the number.
    FUZZ_CHECK(kelvora::NUMTOBYTE(kelvora::BYTETONUM(fewBytes), static_cast<int>(fewBytes.size())) == fewBytes);
    kelvora::NUMTOBYTE(Decimal::parse(a), bytes);
    kelvora::STRTOSEC(a);
    kelvora::NUMTOSTR(Decimal::parse(a), bytes);
    kelvora::NTRIM(Decimal::parse(b));

    // Dates as text, and day numbers from anywhere.
    for (DateOrder order : {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD})
        checkDate(Date::parse(a, order));
    checkDate(Date::fromDtos(a));
    const Date day = Date::fromDayNumber(days);
    checkDate(day);
    const Date other = Date::parse(b);
    // days can be any 64-bit value, so a sum far outside the calendar must still give an empty or
    // a valid date.
    checkDate(other.addDays(days));
    checkDate(day.addDays(days));
    if (!day.isEmpty() && !other.isEmpty())
        FUZZ_CHECK(other.addDays(day.daysSince(other)) == day);
    return 0;
}
