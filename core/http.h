#pragma once

// The HTTP client: LOADFROMURL fetches one address with GET, POST or HEAD over HTTP or
// HTTPS and returns the reply body (or, for HEAD, the reply's header lines). URLDEREF
// splits an address into its parts. The transfer itself is platform/http_transfer.h
// (libcurl): certificates are verified, every request has time limits and a capped body,
// and redirects from https lead only to https.

#include "dravlink/value.h"
#include "platform/http_transfer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvora {

// An address's parts. scheme, host, port and path are no value when the address has none
// (or does not parse at all).
struct UrlParts
{
    dravlink::Value scheme; // lower case with its "://": "http://", "https://", "ftp://", ...
    dravlink::Value host;
    dravlink::Value port;   // a number; 0 for a ":" without digits
    dravlink::Value path;   // from the "/" (or "?") behind host and port to the end
    dravlink::Value method;
    std::string body;
    int accessType = 0;     // 0 the environment's proxy settings, 3 a named proxy
    dravlink::Value proxy = dravlink::Value(0);
    dravlink::Value bypass = dravlink::Value(0);
    // "user:password@" before the host, kept apart so that it is never taken for the host.
    std::optional<std::string> user;
    std::optional<std::string> password;

    // The nine positions: scheme, host, port, path, method, body, access type, proxy, bypass.
    dravlink::Value toArray() const;
};

UrlParts URLDEREF(const std::string &url);

// The optional arguments of LOADFROMURL, by their place in the classic call.
struct LoadOptions
{
    dravlink::Value port;                 // 2: used when the address names none
    std::optional<std::string> proxy;     // 4: a proxy server instead of the environment's settings
    std::vector<std::string> bypass;      // 5: hosts that bypass the proxy
    std::string method = "GET";           // 6: "GET" or "POST"; anything else is GET
    std::string body;                     // 7: sent with whatever method is used
    std::string headers;                  // 8: extra header lines, each ended by CR LF
    std::function<void(void *handle)> beforeSend; // 9: called just before the request is sent
    bool head = false;                    // 10: a HEAD request; the result is the header lines
    dravlink::Value *replyHeaders = nullptr;   // 11 out: the reply's header lines
    dravlink::Value credentials;          // 12: {user, password}
    dravlink::Value *requestHeaders = nullptr; // 13 out: the request's header lines as sent
    // 14: called as (total length, bytes so far) when the reply announces its length;
    // false stops the transfer and the part received so far is the result.
    std::function<bool(long long total, long long received)> progress;

    // Beyond the classic call.
    long *status = nullptr;       // out: the reply's HTTP status; 0 when none arrived
    std::string *error = nullptr; // out: why the transfer failed, for logs
    bool *tooLarge = nullptr;     // out: the body passed the cap and was refused
    std::string caFile;           // a further trusted certificate authority (PEM file)
    std::optional<platform::HttpLimits> limits;
};

// The reply body (possibly empty) whatever its status, the header lines for HEAD, or no
// value when no reply was read whole: no host, a scheme other than http/https, a failed
// connection or certificate, a time-out, a read that failed, a body above the cap.
dravlink::Value LOADFROMURL(const std::string &url, const LoadOptions &options = {});

// The non-blank pieces of a buffer whose pieces are each ended by a zero byte; whatever
// follows the last zero byte is dropped.
dravlink::Value HBUFF2ARRAY(const std::string &buffer);

// The value when it is a number, otherwise 0.
dravlink::Value URLSTATUS(const dravlink::Value &value);

} // namespace kelvora
