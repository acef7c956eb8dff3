/*
 * Runs an HTTP server on one accepting thread plus one thread per connection, and makes the
 * certificates and signatures to go with it. A connection thread gathers bytes into a buffer,
 * splits off a head, parses it, reads the body by its length, asks replyFor for the answer and
 * writes it, then starts again with what is left in the buffer. Routes, recorded requests, open
 * descriptors and threads are shared under m_mutex. Stopping sets a flag, wakes the blocked
 * threads, joins them and then closes the listening socket. The key and certificate functions hand
 * over PEM text, and publishUpdate turns files into ordinary routes.
 */
#include "httpsim/http_sim.h"

#include "platform/signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvora::sim {

namespace {

// Tested before each further read, so a head may pass this by up to one 16384-byte chunk before
// the connection is dropped, without a reply.
constexpr size_t MaxHead = 64 * 1024;

// The size test must come first: std::equal takes b's length on trust.
bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 may be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A status not listed still gives a well-formed line: 503 goes out as "HTTP/1.1 503 Status".
const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Serves for methods and header names alike. A space is no token character, so "Host : x" is
// refused.
bool tokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c);
}

// Parses the head of a request; false when it breaks HTTP/1.1's syntax or lacks Host.
bool parseHead(const std::string &head, ReceivedRequest &out)
{
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t s1 = requestLine.find(' ');
    // With no first space, s1 + 1 wraps to 0 and this search fails too, so the test below catches
    // both. "GET /a HTTP/1.1" gives s1 = 3 and s2 = 6, hence the target "/a".
    const size_t s2 = requestLine.find(' ', s1 + 1);
    if (s1 == std::string::npos || s2 == std::string::npos || requestLine.find(' ', s2 + 1) != std::string::npos)
        return false;
    out.method = requestLine.substr(0, s1);
    out.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    out.version = requestLine.substr(s2 + 1);
    if (out.method.empty() || !std::all_of(out.method.begin(), out.method.end(), tokenChar))
        return false;
    // Only a target that starts with a slash passes: a full URL or "*" is refused, and so is
    // HTTP/1.0.
    if (out.target.empty() || out.target[0] != '/' || out.version != "HTTP/1.1")
        return false;
    for (char c : out.target) {
        // Refuses control characters; the unsigned cast lets bytes above 127 through.
        if (static_cast<unsigned char>(c) <= 32 || c == 127)
            return false;
    }
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        lineEnd = head.find("\r\n", pos);
        const std::string line = head.substr(pos, lineEnd - pos);
        pos = lineEnd + 2;
        // The blank line that ends the head, which serve leaves on the text it passes in.
        if (line.empty())
            break;
        // A folded continuation line fails here for want of a colon, or below because its name
        // starts with a blank.
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        const std::string name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), tokenChar))
            return false;
        std::string value = line.substr(colon + 1);
        // For a value of blanks alone the search gives npos and everything is erased; the next
        // line then computes npos + 1 = 0 and erases nothing more.
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        out.headers.emplace_back(name, value);
    }
    // An empty Host value counts as a missing one, since header() returns "" for both.
    return !out.header("Host").empty();
}

struct SslFree
{
    void operator()(SSL *s) const { SSL_free(s); }
};

} // namespace

std::string ReceivedRequest::header(std::string_view name) const
{
    for (const auto &[n, v] : headers) {
        if (iequals(n, name))
            return v;
    }
    return "";
}

SimReply SimReply::redirect(const std::string &location, int status)
{
    SimReply r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    return r;
}

// What serve keeps for one client. ssl is borrowed from the unique_ptr in serve and null on a
// plain connection; buffer may already hold the start of the next request.
struct HttpSim::Connection
{
    int fd;
    SSL *ssl = nullptr;
    std::string buffer;
};

// Failure throws nothing: m_listenFd stays or becomes -1, so listening() tells the caller. An
// identity that cannot be loaded returns before any socket exists, so the server never falls back
// to plain HTTP.
HttpSim::HttpSim(std::optional<TlsIdentity> tls, int port)
{
    // A client that hangs up while we write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        // Memory BIOs read the PEM strings in place, so they must be freed while tls is still
        // alive.
        BIO *certBio = BIO_new_mem_buf(tls->certPem.data(), static_cast<int>(tls->certPem.size()));
        BIO *keyBio = BIO_new_mem_buf(tls->keyPem.data(), static_cast<int>(tls->keyPem.size()));
        X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        const bool ok = ctx && cert && key && SSL_CTX_use_certificate(ctx, cert) == 1
                        && SSL_CTX_use_PrivateKey(ctx, key) == 1;
        // The context holds its own references to the certificate and key, so these are released
        // on success and failure alike; the free functions accept null.
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        if (!ok) {
            SSL_CTX_free(ctx);
            return;
        }
        m_tls = ctx;
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof addr;
    // getsockname reads back the port the kernel chose when port is 0. The pipe is made last, so a
    // failure leaves only the socket to close.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 16) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &length) != 0 || ::pipe(m_wakePipe) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
    // Started last, as the new thread reads the descriptors set above.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

// stop() joins the connection threads first; their SSL objects come from this context.
HttpSim::~HttpSim()
{
    stop();
    SSL_CTX_free(static_cast<SSL_CTX *>(m_tls));
}

std::string HttpSim::baseUrl() const
{
    return (m_tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port) + "/";
}

// May be called while the server runs; a second reply for the same target replaces the first.
void HttpSim::route(const std::string &target, SimReply reply)
{
    std::lock_guard lock(m_mutex);
    m_routes[target] = std::move(reply);
}

// A request already being answered may still use its copy of the previous handler.
void HttpSim::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

// A snapshot. Requests are recorded before they are answered, so silent and 404 ones are included;
// malformed ones are not.
std::vector<ReceivedRequest> HttpSim::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void HttpSim::stop()
{
    // Makes a repeated call, such as the destructor's after an explicit stop, return at once.
    if (m_stopping.exchange(true))
        return;
    // Nobody reads this byte, so the pipe stays readable and poll in acceptLoop cannot block
    // again.
    if (m_wakePipe[1] >= 0)
        (void)!::write(m_wakePipe[1], "x", 1);
    {
        // shutdown ends blocked reads and handshakes but leaves closing to serve. Since finish
        // removes and closes a descriptor under this same lock, a number the system has reused is
        // not hit. Taking the lock after setting the flag also means a silent connection cannot
        // miss the notification below.
        std::lock_guard lock(m_mutex);
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_stopped.notify_all();
    // The acceptor goes first because it adds to m_threads; after that the vector can be walked
    // without the lock, which must not be held here because finish needs it.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread &t : m_threads)
        t.join();
    m_threads.clear();
    for (int fd : {m_listenFd, m_wakePipe[0], m_wakePipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    m_listenFd = m_wakePipe[0] = m_wakePipe[1] = -1;
}

void HttpSim::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // A wake-up goes back to the loop condition, which then sees m_stopping; an interrupted
        // poll is simply tried again.
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Checked again under the lock: stop() may have walked m_openFds already, and a descriptor
        // added now would not be shut down.
        if (m_stopping) {
            ::close(fd);
            break;
        }
        m_openFds.push_back(fd);
        m_threads.emplace_back([this, fd] { serve(fd); });
    }
}

// The request is recorded first, then looked up by exact target, then offered to the handler.
SimReply HttpSim::replyFor(const ReceivedRequest &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        const auto it = m_routes.find(request.target);
        if (it != m_routes.end())
            return it->second;
        // Copied so that it runs without the lock: a handler may then call route() or requests()
        // without deadlock, but must cope with calls from several threads.
        handler = m_handler;
    }
    if (handler) {
        if (std::optional<SimReply> r = handler(request))
            return *r;
    }
    SimReply notFound;
    notFound.status = 404;
    notFound.body = "<html><body>404 Not Found</body></html>";
    return notFound;
}

void HttpSim::serve(int fd)
{
    Connection c{fd, nullptr, {}};
    std::unique_ptr<SSL, SslFree> ssl;
    // Every way out of serve after this point goes through here once. The SSL object is freed
    // before its descriptor is closed.
    auto finish = [&] {
        ssl.reset();
        std::lock_guard lock(m_mutex);
        m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
        ::close(fd);
    };
    if (m_tls) {
        ssl.reset(SSL_new(static_cast<SSL_CTX *>(m_tls)));
        SSL_set_fd(ssl.get(), fd);
        // A failed handshake just closes the connection; it does not count as a protocol error.
        if (SSL_accept(ssl.get()) != 1) {
            finish();
            return;
        }
        c.ssl = ssl.get();
    }
    // Reads more bytes into the buffer; false at the end of the connection or on stop.
    auto readMore = [&]() -> bool {
        char chunk[16384];
        while (!m_stopping) {
            // Bytes OpenSSL has already decrypted no longer show on the socket, so polling for
            // them could wait for data that never comes.
            if (!(c.ssl && SSL_pending(c.ssl) > 0)) {
                pollfd p{fd, POLLIN, 0};
                // The short timeout lets the loop look at m_stopping again.
                const int r = ::poll(&p, 1, 50);
                if (r == 0)
                    continue;
                if (r < 0)
                    return false;
            }
            const long n = c.ssl ? SSL_read(c.ssl, chunk, sizeof chunk) : ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            c.buffer.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    };
    // Repeats until everything is out, since one write may take only part; false when the
    // connection fails.
    auto send = [&](const std::string &bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const long n = c.ssl ? SSL_write(c.ssl, bytes.data() + done, static_cast<int>(bytes.size() - done))
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    };

    while (!m_stopping) {
        size_t headEnd;
        // Searches the whole buffer again after each read, as the terminator may be split between
        // two reads.
        while ((headEnd = c.buffer.find("\r\n\r\n")) == std::string::npos) {
            if (c.buffer.size() > MaxHead || !readMore()) {
                finish();
                return;
            }
        }
        // The 4 keeps the blank line for parseHead. "GET / HTTP/1.1", "Host: a" and the blank line
        // give headEnd = 23, so 27 bytes are taken.
        const std::string requestHead = c.buffer.substr(0, headEnd + 4);
        c.buffer.erase(0, headEnd + 4);
        ReceivedRequest request;
        bool ok = parseHead(requestHead, request);
        const std::string lengthText = request.header("Content-Length");
        size_t length = 0;
        if (ok && !lengthText.empty()) {
            // Digits only, so signs are refused, and at most nine of them: 999999999 is the
            // largest length, and stoul cannot throw.
            ok = std::all_of(lengthText.begin(), lengthText.end(), ::isdigit) && lengthText.size() < 10;
            if (ok)
                length = std::stoul(lengthText);
        }
        if (ok && !request.header("Transfer-Encoding").empty())
            ok = false; // the program never sends chunked bodies
        if (!ok) {
            // The connection must close after this, as the start of the next request can no longer
            // be told.
            ++m_protocolErrors;
            send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            finish();
            return;
        }
        // Part of the body often came with the head: of 10 bytes with 4 in the buffer, only 6 are
        // still awaited.
        while (c.buffer.size() < length) {
            if (!readMore()) {
                finish();
                return;
            }
        }
        request.body = c.buffer.substr(0, length);
        c.buffer.erase(0, length);

        const SimReply reply = replyFor(request);
        if (reply.fault == SimReply::Fault::Silence) {
            // The wait releases m_mutex, so other connections go on. It ends on stop() alone, not
            // when the client hangs up. Leaving this block unlocks again before finish takes the
            // same mutex.
            std::unique_lock lock(m_mutex);
            m_stopped.wait(lock, [this] { return m_stopping.load(); });
            break;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // A HEAD reply announces the length of the body it leaves out.
        const bool headOnly = request.method == "HEAD";
        if (reply.withLength)
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        else
            out += "Connection: close\r\n";
        out += "\r\n";
        if (!headOnly) {
            // The announced length stays whole: a 5-byte body is sent as Content-Length 5 followed
            // by 2 bytes.
            if (reply.fault == SimReply::Fault::CutBody)
                out += reply.body.substr(0, reply.body.size() / 2);
            else
                out += reply.body;
        }
        // Without a length, or with a cut body, closing is what shows the client that no more
        // bytes come.
        if (!send(out) || !reply.withLength || reply.fault == SimReply::Fault::CutBody
            || iequals(request.header("Connection"), "close"))
            break;
    }
    // Sends the TLS closing alert, so it must come before finish frees the SSL object.
    if (c.ssl)
        SSL_shutdown(c.ssl);
    finish();
}

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct X509Free
{
    void operator()(X509 *x) const { X509_free(x); }
};

// The PEM text that write puts into a memory BIO.
std::string pemText(const std::function<void(BIO *)> &write)
{
    BIO *bio = BIO_new(BIO_s_mem());
    write(bio);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory, so the copy must be made before BIO_free.
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

std::string keyPem(EVP_PKEY *key, bool privateKey)
{
    // The null cipher and password leave the private key unencrypted.
    return pemText([&](BIO *bio) {
        if (privateKey)
            PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio, key);
    });
}

std::string certPem(X509 *cert)
{
    return pemText([&](BIO *bio) { PEM_write_bio_X509(bio, cert); });
}

// "hash" is computed from cert's public key and "keyid" is read from issuer's key identifier, so
// both must be in place before the call. X509_add_ext stores a copy, hence the free.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The caller owns the result and must still set the issuer name, add extensions and sign. Times
// are offsets in seconds from now.
X509 *newCert(EVP_PKEY *key, const char *commonName, long serial, long fromSeconds, long toSeconds)
{
    X509 *cert = X509_new();
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), toSeconds);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    return cert;
}

} // namespace

TestPki makeTestPki(const std::string &dnsName, bool expired)
{
    std::unique_ptr<EVP_PKEY, KeyFree> caKey(EVP_EC_gen("P-256"));
    std::unique_ptr<EVP_PKEY, KeyFree> serverKey(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, X509Free> ca(newCert(caKey.get(), "Kelvora test CA", 1, -3600, 86400));
    // Issuer and subject are the same: the authority signs itself.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificate's authority key identifier is taken from this one.
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Signing comes last, as the signature covers the names and extensions set before.
    X509_sign(ca.get(), caKey.get(), EVP_sha256());

    // Expired, it runs from 172800 to 86400 seconds ago; otherwise from an hour ago to a day
    // ahead.
    std::unique_ptr<X509, X509Free> server(
        newCert(serverKey.get(), dnsName.c_str(), 2, expired ? -2 * 86400 : -3600, expired ? -86400 : 86400));
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
    // Clients match the host against these names. The text is a comma-separated list, so dnsName
    // must not contain a comma.
    const std::string san = "DNS:" + dnsName + ",IP:127.0.0.1";
    addExtension(server.get(), ca.get(), NID_subject_alt_name, san.c_str());
    X509_sign(server.get(), caKey.get(), EVP_sha256());

    // The authority's private key is not handed out, so nothing more can be signed with it after
    // the return.
    TestPki pki;
    pki.caCertPem = certPem(ca.get());
    pki.server.certPem = certPem(server.get());
    pki.server.keyPem = keyPem(serverKey.get(), true);
    return pki;
}

SigningKey makeSigningKey()
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    return {keyPem(key.get(), true), keyPem(key.get(), false)};
}

// Returns "" when the PEM holds no readable private key or signing fails.
std::string signBase64(const std::string &privatePem, std::string_view message)
{
    BIO *bio = BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size()));
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!key)
        return "";
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t length = sizeof signature;
    // No digest is named because Ed25519 does its own hashing, and it signs the message in one
    // call rather than in pieces.
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key.get()) == 1
                    && EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char *>(message.data()),
                                      message.size())
                           == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return "";
    // 64 bytes make 22 groups of 4 characters, 88 in all, plus the closing zero that
    // EVP_EncodeBlock writes.
    unsigned char text[128];
    const int n = EVP_EncodeBlock(text, signature, static_cast<int>(length));
    return std::string(reinterpret_cast<char *>(text), static_cast<size_t>(n));
}

// No files give "{}". Names, dates and times go in unescaped, so they must not contain quotes.
std::string updateListText(const std::vector<SiteFile> &files)
{
    std::string text = "{";
    for (size_t i = 0; i < files.size(); ++i) {
        const SiteFile &f = files[i];
        text += (i ? ",\r\n" : "") + std::string("{\"") + f.name + "\"," + std::to_string(f.content.size()) + ",\""
                + f.date + "\",\"" + f.time + "\",\"" + platform::sha256Hex(f.content) + "\"}";
    }
    return text + "}";
}

void publishUpdate(HttpSim &server, const std::string &product, const std::string &version,
                   const std::vector<SiteFile> &files, const std::string &privatePem)
{
    // The list is asked for with a backslash between product and version, the files below with
    // slashes.
    const std::string dir = product + "\\" + version;
    SimReply list;
    list.body = updateListText(files);
    // Signs the very bytes that are served, so the body must be final here. If signing fails, the
    // header goes out empty.
    list.headers.emplace_back("X-Kelvora-Signature", signBase64(privatePem, platform::updateListMessage(dir, list.body)));
    // Routes match the target exactly as sent, so the client must send the backslash as it is, not
    // as %5C.
    server.route("/UpdateFileList.php?dir=" + dir, list);
    for (const SiteFile &f : files) {
        SimReply file;
        file.body = f.content;
        // A name with a space could never be fetched, as parseHead refuses a request line with a
        // third space.
        server.route("/DownLoad.php?file=Update/" + product + "/" + version + "/" + f.name, file);
    }
}

} // namespace kelvora::sim
