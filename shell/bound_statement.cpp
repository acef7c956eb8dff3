/*
 * Runs one statement on the connection from oPg, with its values passed beside the SQL text. The
 * parameters become parallel arrays for execParams, and the outcome goes through report. The
 * result is closed and dropped here, so a caller learns only whether the statement succeeded.
 */
#include "shell/bound_statement.h"

#include "app/appsys.h"
#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"

#include <optional>

namespace kelvora {

namespace {

constexpr unsigned int ByteaOid = 17;

} // namespace

bool execBound(const std::string &sql, const std::vector<BoundParameter> &parameters)
{
    const dravlink::TDravlinkPtr db = oPg();
    if (!db || !db->Connected())
        return false;
    std::vector<unsigned int> types;
    std::vector<std::optional<std::string>> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    bool anyBinary = false;
    for (const BoundParameter &p : parameters) {
        types.push_back(p.binary ? ByteaOid : 0);
        values.emplace_back(p.value);
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
        anyBinary = anyBinary || p.binary;
    }
    // One binary value is enough to keep the arrays, with an entry for every parameter: a text
    // followed by a bytea gives types 0, 17 and formats 0, 1.
    if (!anyBinary) {
        // Text parameters need neither types, lengths nor formats.
        types.clear();
        lengths.clear();
        formats.clear();
    }
    dravlink::host::setPgReady(false);
    const bool ok = db->report(db->execParams(sql, static_cast<int>(parameters.size()), types, values, lengths,
                                              formats, 0),
                               sql);
    dravlink::PGCLOSE(db->Result);
    db->Result.reset();
    dravlink::host::setPgReady(true);
    return ok;
}

} // namespace kelvora
