#pragma once

// One HTTP or HTTPS request through libcurl, on the caller's thread, always within time
// limits and with a cap on the reply body. The layer under LOADFROMURL (core/http.h).
// Certificates are verified against the system's store (and a given CA file); redirects
// are followed, from an https address only to https addresses.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::platform {

struct HttpLimits
{
    long connectTimeoutMs = 15000;  // to open the connection (TLS included)
    long totalTimeoutMs = 300000;   // the whole transfer
    long stallTimeoutMs = 30000;    // no byte received for this long
    std::size_t maxBodyBytes = 64u * 1024 * 1024;
    long maxRedirects = 5;
};

// The limits a request gets unless it brings its own (tests shorten them).
HttpLimits defaultHttpLimits();
void setDefaultHttpLimits(const HttpLimits &limits);

struct HttpRequest
{
    std::string url;                  // complete, with scheme, host and port
    std::string method = "GET";
    bool head = false;                // HEAD instead of the method; no body is read
    std::string body;                 // sent with whatever method is used
    std::vector<std::string> headers; // extra request header lines, without CR LF
    std::optional<std::string> user;  // with password: credentials for the server
    std::string password;
    std::optional<std::string> proxy; // none: the environment's proxy settings
    std::string noProxy;              // hosts that bypass the proxy, comma-separated
    std::string caFile;               // a further trusted CA bundle (PEM); "" for none
    std::optional<HttpLimits> limits;
    bool wantRequestHeaders = false;
    // Called with the libcurl handle just before the request is sent.
    std::function<void(void *handle)> beforeSend;
    // Called after each piece of the body when the reply announced its length, with that
    // length and the bytes received so far; false stops the transfer.
    std::function<bool(long long total, long long received)> progress;
};

struct HttpReply
{
    bool completed = false;  // the reply was read to its end
    bool stopped = false;    // the progress callback stopped it
    bool tooLarge = false;   // the body passed the cap: refused
    long status = 0;         // the final reply's status; 0 when none arrived
    std::string body;
    std::vector<std::string> headers;        // the final reply's header lines, status line first
    std::vector<std::string> requestHeaders; // as sent (the last request), request line first
    std::string error;                       // why it failed, for logs; "" when completed
};

HttpReply httpTransfer(const HttpRequest &request);

} // namespace kelvora::platform
