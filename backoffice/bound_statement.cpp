/*
 * Runs statements with bound parameters on the program's connection, and prepares two kinds of
 * parameter: numeric codes and bytes. runBound either returns a result the caller must release, or
 * shows the failure and returns null. In the box it shows the statement text and the first line of
 * the message, leaving the parameters out.
 */
#include "backoffice/bound_statement.h"

#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "app/appsys.h"

#include <algorithm>

namespace kelvora {

namespace {

// The server's first line only: its DETAIL lines quote the values (a duplicate
// key's detail names the log-in code), which must not be shown.
std::string primaryLine(const std::string &message)
{
    const size_t end = message.find_first_of("\r\n");
    return end == std::string::npos ? message : message.substr(0, end);
}

} // namespace

dravlink::TResultPtr runBound(const std::string &sql, const std::vector<std::optional<std::string>> &params)
{
    const dravlink::TDravlinkPtr db = oPg();
    if (!db || !db->Connected())
        return nullptr;
    // The early return above comes before this, so the ready flag is not left off. Both the
    // failing and the successful path below pass through setPgReady(true).
    dravlink::host::setPgReady(false);
    bool ok = db->execParams(sql, static_cast<int>(params.size()), {}, params, {}, {}, 0);
    dravlink::TResultPtr result = db->Result;
    // The connection gives up its pointer, so the result now belongs to this call and then to the
    // caller.
    db->Result.reset();
    if (!ok || !result) {
        dravlink::host::messageBox("Exec", primaryLine(db->errorMessage()) + "\r\nQUERY: " + sql);
        ok = false;
    } else {
        // A result can arrive and still carry an error, so its message is checked too; one of
        // blanks and line ends alone counts as success.
        const std::string message = result->resultErrorMessage();
        if (message.find_first_not_of(" \t\r\n") != std::string::npos) {
            ok = false;
            dravlink::host::messageBox("Exec", primaryLine(message) + "\r\nQUERY: " + sql);
        }
    }
    dravlink::host::setPgReady(true);
    if (!ok) {
        dravlink::PGCLOSE(result);
        return nullptr;
    }
    return result;
}

std::string codeNumber(std::string_view typed)
{
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "0";
    size_t end = first;
    while (end < typed.size() && typed[end] >= '0' && typed[end] <= '9')
        ++end;
    std::string digits(typed.substr(first, end - first));
    // For "  0042x7" the digits are "0042" and become "42". For "000" no other digit is found, and
    // min limits the erase to the whole string, leaving it empty and so "0".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // More digits than an int8 holds cannot be anybody's code.
    if (digits.empty() || digits.size() > 18)
        return "0";
    return digits;
}

std::string byteaParameter(const std::string &bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    // The unsigned type keeps bytes above 127 from turning into negative indexes. Byte 31 gives
    // hex[1] and hex[15], "1f".
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

} // namespace kelvora
