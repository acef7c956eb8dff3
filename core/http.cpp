/*
 * Splits web addresses with one regular expression and fetches them over HTTP or HTTPS.
 * LOADFROMURL takes the parts from URLDEREF, fills gaps from defaults and the caller's options,
 * and passes a single request to the platform transfer. The reply then goes two ways: details into
 * the caller's optional output pointers, and the body or header lines into the result. Nil as a
 * result means that no request was made or that no whole reply came back.
 */
#include "core/http.h"

#include "core/regexp.h"

#include <algorithm>

namespace kelvora {

using dravlink::Value;

namespace {

// Scheme, user part, host, port with its colon, path. The address must be used up whole
// and an address naming a scheme must begin with one we know, so that "http:///x" yields
// no host instead of a host made of the scheme's letters, and a user part never becomes
// the host.
const char *const UrlPattern = "^(http://|https://|ftp://|ftps://|gopher://|news://|(?![a-z][a-z0-9+.-]*://))"
                               "(?:([^/:@?#]*)(?::([^/@?#]*))?@)?"
                               "([^/:@?#]*)(:[0-9]*|)([/?].*|)$";

std::string lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can give for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int defaultPort(const std::string &scheme)
{
    if (scheme == "https://")
        return 443;
    if (scheme == "ftp://" || scheme == "ftps://")
        return 21;
    if (scheme == "gopher://")
        return 70;
    if (scheme == "news://")
        return 119;
    return 80;
}

std::vector<std::string> headerLines(std::string headers)
{
    // A blank line inside would end the header block early.
    for (size_t pos = 0; (pos = headers.find("\r\n\r\n", pos)) != std::string::npos;)
        headers.replace(pos, 4, "\r\n"), pos += 2;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        // Empty pieces are skipped, so a leading CR LF adds no line. "A: 1", a blank line and "B:
        // 2" give two lines; a last line without CR LF is kept too.
        if (end > start)
            lines.push_back(headers.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

Value textArray(const std::vector<std::string> &lines)
{
    dravlink::Array a;
    for (const std::string &line : lines)
        a.emplace_back(line);
    return Value::array(std::move(a));
}

} // namespace

Value UrlParts::toArray() const
{
    // The user and password are left out, so code that works from the array does not see them.
    return Value::array({scheme, host, port, path, method, Value(body), Value(accessType), proxy, bypass});
}

UrlParts URLDEREF(const std::string &url)
{
    UrlParts parts;
    TRegExp re(UrlPattern, regexopt::Caseless);
    if (re.exec(url) > 0) {
        auto group = [&](int n) -> std::optional<std::string> {
            // The results count from 1 with the whole match first, so group n is result n + 1.
            // Each holds a 1-based start and a length, hence the - 1 for substr.
            const Value r = re.result(Value(n + 1));
            if (r.at(1).isNil() || r.at(0).toInt() < 1)
                return std::nullopt;
            return url.substr(static_cast<size_t>(r.at(0).toInt() - 1), static_cast<size_t>(r.at(1).toInt()));
        };
        // Most groups can match empty text; this turns such a match into "absent", so the part
        // stays Nil.
        auto nonEmpty = [&](int n) {
            std::optional<std::string> g = group(n);
            return g && !g->empty() ? g : std::nullopt;
        };
        if (auto s = nonEmpty(1))
            parts.scheme = Value(lower(*s));
        // group is used here instead of nonEmpty because an empty user before "@" still counts as
        // given. A missing password then becomes "" rather than no value.
        if (auto u = group(2)) {
            parts.user = *u;
            parts.password = group(3).value_or("");
        }
        if (auto h = nonEmpty(4))
            parts.host = Value(*h);
        if (auto p = nonEmpty(5)) {
            // The group includes its colon: ":8080" gives 8080, and ":" alone gives 0.
            const std::string digits = p->substr(1);
            parts.port = digits.empty() ? Value(0) : Value::number(digits);
        }
        if (auto p = nonEmpty(6))
            parts.path = Value(*p);
    }
    return parts;
}

Value LOADFROMURL(const std::string &url, const LoadOptions &options)
{
    UrlParts parts = URLDEREF(url);
    // An address without a scheme is fetched as plain http.
    if (parts.scheme.isNil())
        parts.scheme = Value("http://");
    const std::string scheme = parts.scheme.toText();
    // Only the web schemes are fetched; FTP, gopher and news never send a request.
    if ((scheme != "http://" && scheme != "https://") || parts.host.isNil())
        return Value();

    // The address's own port wins over the option, and the option over the scheme's default. A ":"
    // without digits gives 0, which counts as a port and so fails the range check below.
    Value port = Value(defaultPort(scheme));
    if (!parts.port.isNil())
        port = parts.port;
    else if (options.port.isNumber())
        port = options.port;
    // The range is checked on the decimal value, before toInt narrows it.
    if (port.toNumber() < dravlink::Decimal(1) || port.toNumber() > dravlink::Decimal(65535))
        return Value();

    platform::HttpRequest request;
    // The address is rebuilt from its parts without the user part, which travels in the request's
    // own fields. The port is written out even when it is the default.
    request.url = scheme + parts.host.toText() + ":" + std::to_string(port.toInt())
                  + (parts.path.isNil() ? std::string("/") : parts.path.toText());
    request.method = options.method == "POST" ? "POST" : "GET";
    request.head = options.head;
    request.body = options.body;
    request.headers = headerLines(options.headers);
    const Value &credentials = options.credentials;
    // Credentials from the options take precedence over those in the address, but only as an array
    // of exactly two entries.
    if (credentials.isArray() && credentials.size() == 2) {
        request.user = credentials.at(0).toText();
        request.password = credentials.at(1).toText();
    } else if (parts.user) {
        request.user = *parts.user;
        request.password = parts.password.value_or("");
    }
    request.proxy = options.proxy;
    // The hosts are joined with commas and no spaces: "a" and "b" become "a,b".
    for (const std::string &host : options.bypass)
        request.noProxy += (request.noProxy.empty() ? "" : ",") + host;
    request.caFile = options.caFile;
    request.limits = options.limits;
    // The sent header lines are requested only when the caller has a place for them.
    request.wantRequestHeaders = options.requestHeaders != nullptr;
    request.beforeSend = options.beforeSend;
    request.progress = options.progress;

    const platform::HttpReply reply = platform::httpTransfer(request);
    // The output pointers are filled before the outcome is judged, so a failed or stopped transfer
    // reports its details too.
    if (options.status)
        *options.status = reply.status;
    if (options.error)
        *options.error = reply.error;
    if (options.tooLarge)
        *options.tooLarge = reply.tooLarge;
    if (options.replyHeaders)
        *options.replyHeaders = textArray(reply.headers);
    if (options.requestHeaders)
        *options.requestHeaders = textArray(reply.requestHeaders);

    // This test must come before the one for completed: a transfer the caller stopped returns the
    // part received instead of Nil.
    if (reply.stopped)
        return Value(reply.body);
    if (!reply.completed)
        return Value();
    if (options.head)
        return textArray(reply.headers);
    return Value(reply.body);
}

Value HBUFF2ARRAY(const std::string &buffer)
{
    std::vector<std::string> lines;
    size_t start = 0;
    size_t zero;
    while ((zero = buffer.find('\0', start)) != std::string::npos) {
        const std::string piece = buffer.substr(start, zero - start);
        // A piece of spaces alone is dropped, while other pieces keep their spaces. "A", "  " and
        // "B", each ended by a zero byte, give A and B.
        if (piece.find_first_not_of(' ') != std::string::npos)
            lines.push_back(piece);
        start = zero + 1;
    }
    return textArray(lines);
}

Value URLSTATUS(const Value &value)
{
    return value.isNumber() ? value : Value(0);
}

} // namespace kelvora
