#pragma once

// A small HTTP/1.1 server on the loopback interface, plain or over TLS, for tests and
// demos of the HTTP client and the program update. It checks each request as strictly
// as a real server must (request line, header syntax, Host, body length) and answers
// from routes or a handler, with faults on demand: silence, a body cut short.
//
// Also here: a throw-away certificate authority with a server certificate, and Ed25519
// keys that sign update lists, all made at run time.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kelvora::sim {

struct ReceivedRequest
{
    std::string method;
    std::string target; // as sent: path and query
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case-insensitive), or "".
    std::string header(std::string_view name) const;
};

struct SimReply
{
    enum class Fault { None, Silence, CutBody };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool withLength = true; // without: the body ends when the connection closes
    Fault fault = Fault::None;

    static SimReply redirect(const std::string &location, int status = 302);
};

struct TlsIdentity
{
    std::string certPem;
    std::string keyPem;
};

class HttpSim
{
public:
    using Handler = std::function<std::optional<SimReply>(const ReceivedRequest &)>;

    // Listens on 127.0.0.1 at a free port (or the one given); TLS when an identity is given.
    explicit HttpSim(std::optional<TlsIdentity> tls = std::nullopt, int port = 0);
    ~HttpSim();
    HttpSim(const HttpSim &) = delete;
    HttpSim &operator=(const HttpSim &) = delete;

    bool listening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>/" or "https://localhost:<port>/".
    std::string baseUrl() const;

    // The reply for one exact target (path and query). Routes win over the handler;
    // a request neither knows gets 404.
    void route(const std::string &target, SimReply reply);
    void setHandler(Handler handler);

    std::vector<ReceivedRequest> requests() const;
    // Requests refused as malformed (answered 400, connection closed).
    int protocolErrors() const { return m_protocolErrors; }

    void stop();

private:
    struct Connection;
    void acceptLoop();
    void serve(int fd);
    SimReply replyFor(const ReceivedRequest &request);

    int m_listenFd = -1;
    int m_port = 0;
    int m_wakePipe[2] = {-1, -1};
    void *m_tls = nullptr; // SSL_CTX
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_protocolErrors{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::map<std::string, SimReply> m_routes;
    Handler m_handler;
    std::vector<ReceivedRequest> m_requests;
    std::vector<int> m_openFds;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// A certificate authority and a server certificate it signed, for the given DNS name
// and 127.0.0.1. expired: the server certificate's validity ended yesterday.
struct TestPki
{
    std::string caCertPem;
    TlsIdentity server;
};
TestPki makeTestPki(const std::string &dnsName = "localhost", bool expired = false);

// Ed25519 keys: the private key signs, the public key (PEM "PUBLIC KEY") verifies.
struct SigningKey
{
    std::string privatePem;
    std::string publicPem;
};
SigningKey makeSigningKey();
// The 64-byte signature, base64-encoded.
std::string signBase64(const std::string &privatePem, std::string_view message);

// The update server's side: serves the signed file list and the files of one product
// and version, as the program asks for them.
struct SiteFile
{
    std::string name;
    std::string content;
    std::string date; // yyyy-mm-dd
    std::string time; // hh:mm:ss
};
// The list text: {{"name",size,"date","time","sha256"},...} with CR LF between entries.
std::string updateListText(const std::vector<SiteFile> &files);
// Routes "UpdateFileList.php?dir=<product>\<version>" (the list, signed in the header
// X-Kelvora-Signature) and "DownLoad.php?file=Update/<product>/<version>/<name>".
void publishUpdate(HttpSim &server, const std::string &product, const std::string &version,
                   const std::vector<SiteFile> &files, const std::string &privatePem);

} // namespace kelvora::sim
