// URLDEREF's address table and LOADFROMURL against the loopback server, plain and TLS,
// with its faults: redirects, 404, silence, a body cut short or above the cap.

#include "core/http.h"

#include "httpsim/http_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include <unistd.h>

using namespace kelvora;
using dravlink::Value;
using kelvora::sim::HttpSim;
using kelvora::sim::SimReply;

namespace {

platform::HttpLimits shortLimits()
{
    platform::HttpLimits l;
    l.connectTimeoutMs = 2000;
    l.totalTimeoutMs = 400;
    l.stallTimeoutMs = 1000;
    l.maxBodyBytes = 1000;
    return l;
}

SimReply body(std::string text, int status = 200)
{
    SimReply r;
    r.status = status;
    r.body = std::move(text);
    return r;
}

// A test CA and the TLS server it vouches for; the CA certificate lies in a file.
struct TlsServer
{
    explicit TlsServer(const std::string &name = "localhost", bool expired = false)
        : pki(sim::makeTestPki(name, expired)), server(pki.server)
    {
        caFile = ::testing::TempDir() + "kelvora_ca_" + std::to_string(::getpid()) + ".pem";
        std::ofstream(caFile) << pki.caCertPem;
    }
    ~TlsServer() { std::remove(caFile.c_str()); }
    sim::TestPki pki;
    HttpSim server;
    std::string caFile;
};

} // namespace

TEST(Urlderef, AddressTable)
{
    struct Case
    {
        const char *url;
        Value scheme, host, port, path;
        const char *user;
    };
    const Value nil;
    const Case cases[] = {
        {"http://a/b", "http://", "a", nil, "/b", nullptr},
        {"http:///x", "http://", nil, nil, "/x", nullptr},
        {"HTTPS://Server.Example:8443/p?q=1", "https://", "Server.Example", 8443, "/p?q=1", nullptr},
        {"Ftp://files.example/a.zip", "ftp://", "files.example", nil, "/a.zip", nullptr},
        {"example.com", nil, "example.com", nil, nil, nullptr},
        {"example.com:8080/x", nil, "example.com", 8080, "/x", nullptr},
        {"http://host:/x", "http://", "host", 0, "/x", nullptr},
        {"http://host/", "http://", "host", nil, "/", nullptr},
        {"http://host?dir=a\\b", "http://", "host", nil, "?dir=a\\b", nullptr},
        {"http://user:pw@host:81/p", "http://", "host", 81, "/p", "user"},
        {"http://user@host", "http://", "host", nil, nil, "user"},
        {"http://host:abc/", nil, nil, nil, nil, nullptr},
        {"http://a@b@c/", nil, nil, nil, nil, nullptr},
        {"mailto://x/y", nil, nil, nil, nil, nullptr},
        {"", nil, nil, nil, nil, nullptr},
    };
    for (const Case &c : cases) {
        const UrlParts p = URLDEREF(c.url);
        EXPECT_EQ(p.scheme, c.scheme) << c.url;
        EXPECT_EQ(p.host, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
        EXPECT_EQ(p.path, c.path) << c.url;
        EXPECT_EQ(p.user.has_value(), c.user != nullptr) << c.url;
        if (c.user && p.user) {
            EXPECT_EQ(*p.user, c.user) << c.url;
        }
        const Value a = p.toArray();
        ASSERT_EQ(a.size(), 9u);
        EXPECT_EQ(a.at(5), Value(""));
        EXPECT_EQ(a.at(6), Value(0));
    }
    EXPECT_EQ(*URLDEREF("http://user:pw@host/").password, "pw");
}

TEST(Loadfromurl, PlainGetWithHeadersStatusAndPortRules)
{
    HttpSim server;
    ASSERT_TRUE(server.listening());
    server.route("/list.php?dir=Pos\\2.0", body("{}"));
    server.route("/empty", body(""));

    Value replyHeaders, requestHeaders;
    long status = 0;
    LoadOptions o;
    o.replyHeaders = &replyHeaders;
    o.requestHeaders = &requestHeaders;
    o.status = &status;
    EXPECT_EQ(LOADFROMURL(server.baseUrl() + "list.php?dir=Pos\\2.0", o), Value("{}"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(replyHeaders.at(0), Value("HTTP/1.1 200 OK"));
    EXPECT_EQ(requestHeaders.at(0), Value("GET /list.php?dir=Pos\\2.0 HTTP/1.1"));

    // An empty body is a reply, not a failure.
    EXPECT_EQ(LOADFROMURL(server.baseUrl() + "empty"), Value(""));

    // Argument 2 serves an address without a port, and only such an address.
    LoadOptions withPort;
    withPort.port = Value(server.port());
    EXPECT_EQ(LOADFROMURL("127.0.0.1/empty", withPort), Value(""));
    withPort.port = Value(1);
    EXPECT_EQ(LOADFROMURL(server.baseUrl() + "empty", withPort), Value(""));
    EXPECT_EQ(server.protocolErrors(), 0);
}

TEST(Loadfromurl, MethodsBodyHeadersCredentialsAndHead)
{
    HttpSim server;
    server.setHandler([](const sim::ReceivedRequest &r) { return body(r.method + ":" + r.body); });
    const std::string url = server.baseUrl() + "echo";

    LoadOptions post;
    post.method = "POST";
    post.body = "a=1";
    post.headers = "X-One: 1\r\n\r\nX-Two: 2\r\n";
    post.credentials = Value::array({Value("konobar"), Value("tajna")});
    EXPECT_EQ(LOADFROMURL(url, post), Value("POST:a=1"));
    sim::ReceivedRequest last = server.requests().back();
    EXPECT_EQ(last.header("X-One"), "1");
    EXPECT_EQ(last.header("X-Two"), "2");
    EXPECT_EQ(last.header("Authorization"), "Basic a29ub2Jhcjp0YWpuYQ==");

    for (const char *method : {"post", "PUT", "HEAD"}) {
        LoadOptions o;
        o.method = method;
        EXPECT_EQ(LOADFROMURL(url, o), Value("GET:")) << method;
    }

    LoadOptions head;
    head.head = true;
    const Value lines = LOADFROMURL(url, head);
    ASSERT_TRUE(lines.isArray());
    EXPECT_EQ(lines.at(0), Value("HTTP/1.1 200 OK"));
    EXPECT_EQ(server.requests().back().method, "HEAD");
    EXPECT_EQ(server.protocolErrors(), 0);
}

TEST(Loadfromurl, OtherSchemesAndNoHostSendNothing)
{
    HttpSim server;
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    for (const std::string &url : {"ftp://" + hostPort + "/a", "news://" + hostPort + "/a",
                                   "gopher://" + hostPort + "/a", std::string("http:///x"),
                                   "http://" + hostPort.substr(0, 9) + ":70000/x"})
        EXPECT_TRUE(LOADFROMURL(url).isNil()) << url;
    EXPECT_TRUE(server.requests().empty());
}

TEST(Loadfromurl, ErrorStatusReturnsTheBodyWithItsStatus)
{
    HttpSim server;
    long status = 0;
    LoadOptions o;
    o.status = &status;
    const Value page = LOADFROMURL(server.baseUrl() + "missing.dll", o);
    EXPECT_EQ(status, 404);
    EXPECT_NE(page.toText().find("404"), std::string::npos);
}

TEST(Loadfromurl, RedirectsAreFollowedButNeverFromTlsToPlain)
{
    HttpSim plain;
    plain.route("/old", SimReply::redirect("/new"));
    plain.route("/new", body("moved"));
    EXPECT_EQ(LOADFROMURL(plain.baseUrl() + "old"), Value("moved"));

    TlsServer tls;
    tls.server.route("/down", SimReply::redirect(plain.baseUrl() + "new"));
    tls.server.route("/up", SimReply::redirect("/final", 301));
    tls.server.route("/final", body("secure"));
    LoadOptions o;
    o.caFile = tls.caFile;
    EXPECT_EQ(LOADFROMURL(tls.server.baseUrl() + "up", o), Value("secure"));
    std::string error;
    o.error = &error;
    EXPECT_TRUE(LOADFROMURL(tls.server.baseUrl() + "down", o).isNil());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(plain.requests().size(), 2u); // the refused hop never reached the plain server
}

TEST(Loadfromurl, TlsVerifiesTheCertificate)
{
    TlsServer good;
    good.server.route("/x", body("ok"));
    LoadOptions trusted;
    trusted.caFile = good.caFile;
    EXPECT_EQ(LOADFROMURL(good.server.baseUrl() + "x", trusted), Value("ok"));
    // Without the test CA the certificate has no trusted issuer.
    EXPECT_TRUE(LOADFROMURL(good.server.baseUrl() + "x").isNil());

    TlsServer wrongName("update.example");
    wrongName.server.route("/x", body("ok"));
    LoadOptions o;
    o.caFile = wrongName.caFile;
    EXPECT_TRUE(LOADFROMURL(wrongName.server.baseUrl() + "x", o).isNil());

    TlsServer expired("localhost", true);
    expired.server.route("/x", body("ok"));
    o.caFile = expired.caFile;
    EXPECT_TRUE(LOADFROMURL(expired.server.baseUrl() + "x", o).isNil());
}

TEST(Loadfromurl, SilenceCutBodiesAndOversizedBodiesGiveNoValue)
{
    HttpSim server;
    SimReply silent;
    silent.fault = SimReply::Fault::Silence;
    server.route("/silent", silent);
    SimReply cut = body(std::string(600, 'c'));
    cut.fault = SimReply::Fault::CutBody;
    server.route("/cut", cut);
    server.route("/big", body(std::string(1001, 'b')));
    SimReply bigStream = body(std::string(5000, 's'));
    bigStream.withLength = false;
    server.route("/bigstream", bigStream);
    server.route("/fits", body(std::string(1000, 'f')));

    // Only the limit on the whole transfer can end the silence: without it the
    // request would never come back.
    LoadOptions quiet;
    quiet.limits = shortLimits();
    quiet.limits->stallTimeoutMs = 24L * 3600 * 1000;
    EXPECT_TRUE(LOADFROMURL(server.baseUrl() + "silent", quiet).isNil());
    EXPECT_EQ(server.requests().back().target, "/silent");

    LoadOptions o;
    o.limits = shortLimits();
    for (const char *path : {"cut", "big", "bigstream"})
        EXPECT_TRUE(LOADFROMURL(server.baseUrl() + path, o).isNil()) << path;
    EXPECT_EQ(LOADFROMURL(server.baseUrl() + "fits", o).toText().size(), 1000u);
}

TEST(Loadfromurl, ProgressSeesAnnouncedLengthsAndCanStop)
{
    HttpSim server;
    server.route("/long", body(std::string(200000, 'x')));
    SimReply unannounced = body(std::string(20000, 'y'));
    unannounced.withLength = false;
    server.route("/unannounced", unannounced);

    std::vector<std::pair<long long, long long>> calls;
    LoadOptions o;
    o.progress = [&](long long total, long long received) {
        calls.emplace_back(total, received);
        return false;
    };
    const Value part = LOADFROMURL(server.baseUrl() + "long", o);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 200000);
    EXPECT_EQ(static_cast<long long>(part.toText().size()), calls[0].second);
    EXPECT_LT(part.toText().size(), 200000u);

    calls.clear();
    EXPECT_EQ(LOADFROMURL(server.baseUrl() + "unannounced", o).toText().size(), 20000u);
    EXPECT_TRUE(calls.empty());
}

TEST(Loadfromurl, BufferPiecesAndStatusValues)
{
    const Value lines = HBUFF2ARRAY(std::string("a\0\0b\0   ", 8));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at(0), Value("a"));
    EXPECT_EQ(lines.at(1), Value("b"));
    EXPECT_EQ(HBUFF2ARRAY(std::string("  \0x", 4)).size(), 0u);
    EXPECT_EQ(URLSTATUS(Value(200)), Value(200));
    EXPECT_EQ(URLSTATUS(Value("200")), Value(0));
    EXPECT_EQ(URLSTATUS(Value()), Value(0));
}
