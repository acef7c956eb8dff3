// The TCP client on a loopback peer: error numbers, the reply read to the
// peer's close, the time limit on the installed clock; and the reading of XML
// replies under the synthetic root.

#include "platform/clock.h"
#include "platform/tcp_client.h"
#include "platform/xml_tags.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kelvora::platform;

namespace {

// A loopback listener; port() is where it listens.
class Listener
{
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the kernel picks a free one at bind, and getsockname then tells
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int port() const { return m_port; }
    int accept() const { return ::accept(m_fd, nullptr, nullptr); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Reads the request to its end (the client's half-close).
std::string readRequest(int fd)
{
    std::string request;
    char buffer[256];
    ssize_t n;
    // Ends on 0, when the client shuts down its sending side, or on an error; a client that keeps
    // that side open would hold the peer here.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        request.append(buffer, static_cast<size_t>(n));
    return request;
}

} // namespace

// Known errors get their Windows number whatever the local value is, and EPIPE shares 10054 with
// ECONNRESET. One without a mapping, here ENOMEM, becomes 10000 plus the local number.
TEST(TcpClient, ErrorNumbersAreThoseOfWindowsSockets)
{
    const std::pair<int, int> cases[] = {{0, 0},          {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},
                                         {ECONNRESET, 10054}, {EPIPE, 10054},     {EHOSTUNREACH, 10065},
                                         {ENOTCONN, 10057},   {EMFILE, 10024},    {ENOMEM, 10000 + ENOMEM}};
    for (const auto &[posix, wsa] : cases)
        EXPECT_EQ(wsaErrorOf(posix), wsa) << posix;
}

TEST(TcpClient, ARequestAndAReplyInPieces)
{
    Listener listener;
    std::string received;
    std::thread peer([&] {
        const int fd = listener.accept();
        received = readRequest(fd);
        const std::string reply(300, 'x');
        ::send(fd, reply.data(), 100, 0);
        // The pause splits the reply into 100 and 200 bytes, so readAll() must go on after the
        // first piece until the peer closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::send(fd, reply.data() + 100, 200, 0);
        ::close(fd);
    });
    TcpClient client;
    ASSERT_EQ(client.create(), 0);
    EXPECT_TRUE(client.setOobInline());
    ASSERT_EQ(client.connect("localhost", listener.port(), 5000), 0);
    EXPECT_EQ(client.sendAll("<A/>\r\n"), 0);
    // The peer answers only after it has seen the end of the request; without this half-close both
    // sides would wait for each other.
    EXPECT_EQ(client.shutdownSend(), 0);
    std::string reply;
    EXPECT_EQ(client.readAll(reply, 5000), 0);
    // The peer thread writes received, so it may be compared only after the join.
    peer.join();
    EXPECT_EQ(received, "<A/>\r\n");
    EXPECT_EQ(reply, std::string(300, 'x'));
    EXPECT_EQ(client.close(), 0);
    EXPECT_FALSE(client.isOpen());
}

TEST(TcpClient, RefusedUnknownAndOutOfRange)
{
    int closedPort;
    {
        // The listener closes at the end of the block, which leaves a port number that was just
        // valid and now has nobody listening.
        Listener gone;
        closedPort = gone.port();
    }
    TcpClient client;
    ASSERT_EQ(client.create(), 0);
    EXPECT_EQ(client.connect("127.0.0.1", closedPort, 5000), 10061);
    EXPECT_EQ(client.connect("127.0.0.1", 0, 5000), WsaInvalidArgument);
    EXPECT_EQ(client.create(), WsaInvalidArgument); // one socket at a time
    // A failed connect does not give up the socket: create() is still refused above, and this
    // first close succeeds.
    EXPECT_EQ(client.close(), 0);
    EXPECT_NE(client.close(), 0);
    EXPECT_NE(client.sendAll("x"), 0);
}

TEST(TcpClient, APeerThatNeverAnswersRunsOutOfTime)
{
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.create(), 0);
    ASSERT_EQ(client.connect("127.0.0.1", listener.port(), 5000), 0);
    // The accepted connection is kept open and silent, so the client sees neither data nor a close
    // and only the time limit can end its read.
    const int held = listener.accept();
    // Installed after the connect, so the 60 seconds of the read pass on the fake clock rather
    // than in real time.
    FakeClock clock;
    ScopedClock useClock(clock);
    std::string reply;
    EXPECT_EQ(client.readAll(reply, 60000), WsaTimedOut);
    EXPECT_GE(clock.advancedMs(), 60000);
    ::close(held);
}

TEST(XmlTags, RepliesAreReadUnderASyntheticRoot)
{
    const std::optional<XmlTag> root = readXmlTags(
        "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT><ERROR NUMBER=\"0\" DESCRIPTION=\"a &amp; b\"/></ROOT>\r\n"
        "<STANJE_KASE VREME='2012-03-15 14:05:09'/>\r\n");
    ASSERT_TRUE(root);
    // The reply has two top-level elements, which plain XML does not allow; the synthetic root
    // holds them side by side, and the XML declaration is no child of it.
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0].name, "ROOT");
    ASSERT_EQ(root->children[0].children.size(), 1u);
    EXPECT_EQ(root->children[0].children[0].attribute("NUMBER"), "0");
    EXPECT_EQ(root->children[0].children[0].attribute("DESCRIPTION"), "a & b");
    // Attribute names are case sensitive, and a missing one is nullopt rather than an empty
    // string.
    EXPECT_EQ(root->children[0].children[0].attribute("number"), std::nullopt);
    EXPECT_EQ(root->children[1].attribute("VREME"), "2012-03-15 14:05:09");
}

TEST(XmlTags, WhatIsNoReply)
{
    // White space or a declaration alone is no reply, and neither is a tag left unclosed. An
    // entity is refused whether the text declares it or not, though the predefined &amp; above is
    // resolved.
    for (const char *text : {"", "   \r\n", "<?xml version='1.0'?>", "<ROOT><A></ROOT>", "<A NUMBER='1'/", "plain text",
                             "<!DOCTYPE R [<!ENTITY e 'x'>]><R>&e;</R>", "<R>&unknown;</R>"})
        EXPECT_FALSE(readXmlTags(text)) << text;
}
