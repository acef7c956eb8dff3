/*
 * Runs one statement with bound values on the program-wide connection and hands back its result,
 * or nullptr after a failure. The parameters are spread over the parallel lists that execParams
 * takes, and the outcome is then sorted into lost session, failed call, and result carrying an
 * error.
 */
#include "dravlink/bound_statement.h"

#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"

namespace dravlink {

namespace {

constexpr unsigned int ByteaOid = 17;

// The server's first line only: its DETAIL lines quote the values (a duplicate
// key's detail names the log-in code), which must not be shown.
std::string primaryLine(const std::string &message)
{
    const size_t end = message.find_first_of("\r\n");
    return end == std::string::npos ? message : message.substr(0, end);
}

} // namespace

TResultPtr execBound(const std::string &sql, const std::vector<BoundParameter> &parameters)
{
    const TDravlinkPtr db = host::oPg();
    if (!db || !db->Connected())
        return nullptr;
    std::vector<unsigned int> types;
    std::vector<std::optional<std::string>> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    bool anyBinary = false;
    for (const BoundParameter &p : parameters) {
        // Type 0 leaves the server to infer the parameter's type.
        types.push_back(p.binary ? ByteaOid : 0);
        values.push_back(p.value);
        lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
        anyBinary = anyBinary || p.binary;
    }
    if (!anyBinary) {
        // Text parameters need neither types, lengths nor formats.
        types.clear();
        lengths.clear();
        formats.clear();
    }
    // Marks the connection busy; the paths below have no early return, so the flag is set back
    // before leaving.
    host::setPgReady(false);
    bool ok = db->execParams(sql, static_cast<int>(parameters.size()), types, values, lengths, formats, 0);
    TResultPtr result = db->Result;
    // The connection lets go of the result, which now belongs to this call and then to the caller.
    db->Result.reset();
    if (db->lastStatementLost()) {
        // The lost-session box, once, without the statement.
        db->report(ok, sql);
        ok = false;
    } else if (!ok || !result) {
        host::messageBox("Exec", primaryLine(db->errorMessage()) + "\r\nQUERY: " + sql);
        ok = false;
    } else {
        // A result may exist and still carry an error, so its message is checked too; blanks alone
        // count as none.
        const std::string message = result->resultErrorMessage();
        if (message.find_first_not_of(" \t\r\n") != std::string::npos) {
            ok = false;
            if (!TDravlink::reportWait(*result))
                host::messageBox("Exec", primaryLine(message) + "\r\nQUERY: " + sql);
        }
    }
    host::setPgReady(true);
    if (!ok) {
        PGCLOSE(result);
        return nullptr;
    }
    return result;
}

std::string byteaParameter(const std::string &bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    // The bytes are read as unsigned: a negative char would give a negative index into the digits.
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

} // namespace dravlink
