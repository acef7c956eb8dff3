// Report definitions, stored data read from the database: the parser refuses what it
// cannot run and never throws; a query takes values only as closed literals; a page
// puts no markup of its own values.

#include "documents/report_definition.h"
#include "fuzz_input.h"
#include "sql_literals.h"

#include <map>

namespace {

// The page's own markup: "<", or the firm's header and stamp marks ("[ firma ]" too).
bool hasMarkup(const std::string &page)
{
    return page.find('<') != std::string::npos || page.find("firma") != std::string::npos
           || page.find("pecat") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string text(in.piece());
    std::vector<kelvora::ReportValue> values;
    for (int i = 0; i < 3 && !in.empty(); ++i) {
        const std::string name(in.piece());
        const uint8_t kind = in.byte();
        values.push_back({name, kind % 4 == 0 ? std::nullopt : std::optional<std::string>(in.piece())});
    }
    // One data set "s" of up to three columns and rows; its cells are text from outside.
    kelvora::ReportTable table;
    table.columns = {"a", "b", "c"};
    for (int r = 0; r < 3 && !in.empty(); ++r)
        table.rows.push_back({std::string(in.piece()), std::string(in.piece()), std::string(in.piece())});
    const std::map<std::string, kelvora::ReportTable> tables{{"s", table}, {"firma", table}};

    std::string error;
    const std::optional<kelvora::ReportDefinition> def = kelvora::parseReportDefinition(text, error);
    if (!def) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const kelvora::ReportDataDecl &set : def->data) {
        std::string why;
        const std::optional<std::string> sql = kelvora::bindReportQuery(*def, set.sql, values, why);
        if (!sql) {
            FUZZ_CHECK(!why.empty());
            continue;
        }
        if (set.sql.find('"') == std::string::npos && kelvora::fuzz::literalsClosed(set.sql))
            FUZZ_CHECK(kelvora::fuzz::literalsClosed(*sql));
    }
    for (const bool pictures : {false, true}) {
        const std::string page = kelvora::renderReportPage(*def, values, tables, pictures, pictures);
        // Every value is escaped: a page without markup of its own gives none.
        if (!hasMarkup(def->page))
            FUZZ_CHECK(page.find('<') == std::string::npos);
    }
    return 0;
}
