/*
 * Runs one request on a fresh libcurl handle, blocking the calling thread. httpTransfer turns the
 * request and its limits into options, then curl_easy_perform calls onBody, onHeader and onDebug,
 * which fill the reply through the Transfer given as their user pointer. onBody ends a transfer
 * early by setting a flag in the reply and returning 0, and that flag is looked at before
 * libcurl's own code when the error text is chosen. The default limits are shared between threads,
 * so they are copied in and out under a mutex.
 */
#include "platform/http_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kelvora::platform {

namespace {

std::mutex &limitsMutex()
{
    static std::mutex m;
    return m;
}

// Hold limitsMutex() while using the reference; callers outside get copies, so a running transfer
// keeps the limits it started with.
HttpLimits &currentLimits()
{
    static HttpLimits limits;
    return limits;
}

// Threads making their first transfer at the same time wait here until the one initialization is
// done.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer
{
    const HttpRequest *request = nullptr;
    HttpReply *reply = nullptr;
    CURL *handle = nullptr;
    std::size_t cap = 0;
};

// Splits header data into lines without their CR LF; empty lines are dropped.
void appendLines(std::vector<std::string> &lines, const char *data, std::size_t size)
{
    // For "A: 1\r\n" the first line ends at 4 and start moves to 5; there end equals start, so the
    // LF adds no empty line.
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (end > start)
            lines.emplace_back(data + start, end - start);
        start = end + 1;
    }
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the body never grows past the cap: with a cap of 10 and 8 bytes
    // held, 2 more are kept but 3 are refused. Returning 0 makes libcurl fail the transfer.
    if (t->reply->body.size() + n > t->cap) {
        t->reply->tooLarge = true;
        return 0;
    }
    t->reply->body.append(data, n);
    if (t->request->progress) {
        // Stays -1 when the reply announced no length, and progress is then not called.
        curl_off_t total = -1;
        curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        if (total >= 0 && !t->request->progress(total, static_cast<long long>(t->reply->body.size()))) {
            t->reply->stopped = true;
            return 0;
        }
    }
    return n;
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const std::size_t n = size * count;
    // A new status line starts the headers of a new reply (after a redirect or a 100).
    if (n >= 5 && std::string(data, 5) == "HTTP/")
        t->reply->headers.clear();
    appendLines(t->reply->headers, data, n);
    return n;
}

int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // Verbose mode reports other kinds of data here too. Clearing first leaves only the last
    // request's headers after a redirect.
    if (type == CURLINFO_HEADER_OUT) {
        auto *t = static_cast<Transfer *>(user);
        t->reply->requestHeaders.clear();
        appendLines(t->reply->requestHeaders, data, size);
    }
    return 0;
}

struct CurlFree
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

struct SlistFree
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Rounds up, as libcurl takes the stall time in whole seconds: 1500 ms gives 2499 / 1000 = 2. Zero
// or less becomes 1, because 0 would turn the stall check off.
long wholeSeconds(long ms)
{
    return ms <= 0 ? 1 : (ms + 999) / 1000;
}

} // namespace

HttpLimits defaultHttpLimits()
{
    std::lock_guard lock(limitsMutex());
    return currentLimits();
}

void setDefaultHttpLimits(const HttpLimits &limits)
{
    std::lock_guard lock(limitsMutex());
    currentLimits() = limits;
}

HttpReply httpTransfer(const HttpRequest &request)
{
    globalInit();
    HttpReply reply;
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        reply.error = "libcurl could not be started";
        return reply;
    }
    CURL *c = curl.get();
    const HttpLimits limits = request.limits ? *request.limits : defaultHttpLimits();
    Transfer t{&request, &reply, c, limits.maxBodyBytes};

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    // Once on TLS, never off it.
    const bool secure = request.url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, wholeSeconds(limits.stallTimeoutMs));
    // Refuses a reply by its announced length, before the body is read; onBody holds the cap when
    // no length was announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 4096L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Kelvora");

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    if (request.wantRequestHeaders) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    if (request.head) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // The size must be set before COPYPOSTFIELDS, which then copies that many bytes; otherwise
        // the body would end at its first NUL. An empty POST comes here too, so that it is sent as
        // a request with an empty body.
        if (!request.body.empty() || request.method == "POST") {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        }
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.user) {
        curl_easy_setopt(c, CURLOPT_USERNAME, request.user->c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
    }
    // An empty string is passed on as well, and tells libcurl to use no proxy even if the
    // environment names one.
    if (request.proxy)
        curl_easy_setopt(c, CURLOPT_PROXY, request.proxy->c_str());
    if (!request.noProxy.empty())
        curl_easy_setopt(c, CURLOPT_NOPROXY, request.noProxy.c_str());
    // libcurl keeps only a pointer to this list, so its owner must stay in scope until the
    // transfer is over.
    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const std::string &line : request.headers)
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    if (request.beforeSend)
        request.beforeSend(c);

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.completed = rc == CURLE_OK;
    // The flags come first because a callback that returned 0 shows up in rc only as a general
    // write error.
    if (reply.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        reply.tooLarge = true;
        reply.error = "reply body above " + std::to_string(limits.maxBodyBytes) + " bytes";
    } else if (reply.stopped) {
        reply.error = "stopped by the caller";
    } else if (rc != CURLE_OK) {
        reply.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    }
    return reply;
}

} // namespace kelvora::platform
