/*
 * Builds the text records of a receipt file and picks the inbox for a file name. numberField() is
 * the shared gate for numbers: saleRecord() and tenderRecords() return no value when one does not
 * fit, so leading digits are not silently lost. The header's parts are not checked that way.
 */
#include "drivers/colibri/colibri_files.h"
#include "core/text_utils.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace kelvora::drivers::colibri {

using dravlink::Decimal;

namespace {

using text::CrLf;

std::string twoDigits(int value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", value % 100);
    return buf;
}

} // namespace

std::string inboxOf(std::string_view fileName)
{
    if (fileName.size() >= 3) {
        std::string last(fileName.substr(fileName.size() - 3));
        for (char &c : last)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (last == "bon")
            return "Bon";
    }
    return "UKasu";
}

std::optional<std::string> numberField(const Decimal &value, int scale, int width)
{
    // Cutting comes before the sign and width checks: 12.345 with scale 100 becomes 1234.5, then
    // 1234, and in width 8 gives 00001234.
    const Decimal whole = (value * Decimal(scale)).trunc();
    if (whole.isNegative())
        return std::nullopt;
    std::string digits = whole.toString(0);
    if (static_cast<int>(digits.size()) > width)
        return std::nullopt;
    return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

std::string headerRecord(int year, int month, int day, int hour, int minute, int second,
                         std::string_view shortNumber)
{
    char yearText[8];
    std::snprintf(yearText, sizeof yearText, "%04d", year % 10000);
    return "100" + twoDigits(day) + twoDigits(month) + yearText + twoDigits(hour) + twoDigits(minute)
           + twoDigits(second) + std::string(shortNumber) + "01" + CrLf;
}

std::optional<std::string> saleRecord(std::string_view naziv, const Decimal &cena, const Decimal &kol, int64_t plu,
                                      int64_t tarifa)
{
    std::string name(naziv);
    for (char &c : name) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    // Trimming runs after line ends have become blanks, so "Hleb" followed by CR LF ends as
    // "Hleb". The name is not padded, so the record's length varies with it.
    const size_t end = name.find_last_not_of(' ');
    name.resize(end == std::string::npos ? 0 : end + 1);
    if (name.size() > 30)
        name.resize(30);
    const std::optional<std::string> price = numberField(cena, 100, 8);
    const std::optional<std::string> quantity = numberField(kol, 1000, 8);
    const std::optional<std::string> number = numberField(Decimal(plu), 1, 13);
    const std::optional<std::string> group = numberField(Decimal(tarifa), 1, 2);
    if (!price || !quantity || !number || !group)
        return std::nullopt;
    return "200" + name + *price + *quantity + "00" + *number + *group + CrLf;
}

std::optional<std::string> tenderRecords(const Decimal &got, const Decimal &cek, const Decimal &kre)
{
    std::string records;
    // The list fixes the order of the records. With kre 0, cek 5 and got 12.5 the result is
    // 3000000050001, then 3000000125000, each ended by CR LF. With no amount above 0 it is an
    // empty text, which still counts as a value.
    for (const auto &[amount, kind] : {std::pair{kre, "02"}, std::pair{cek, "01"}, std::pair{got, "00"}}) {
        if (!(amount > 0))
            continue;
        const std::optional<std::string> field = numberField(amount, 100, 8);
        if (!field)
            return std::nullopt;
        records += "300" + *field + kind + CrLf;
    }
    return records;
}

} // namespace kelvora::drivers::colibri
