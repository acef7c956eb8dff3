// The master and report connections give their password to the client library in
// memory only: a program killed while it waits on a server that never answers leaves
// it nowhere on disk, and the files earlier versions left are removed at start.

#include "shell/remote_connect.h"

#include "dravlink/tdravlink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;
namespace fs = std::filesystem;

namespace {

// A temporary folder of the test's own, made the process's TMPDIR while it lives.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/kv_private_XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "";
        const char *old = std::getenv("TMPDIR");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TempFolder()
    {
        if (m_hadOld)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;

private:
    std::string m_old;
    bool m_hadOld = false;
};

bool fileHolds(const fs::path &file, const std::string &text)
{
    std::ifstream in(file, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return content.find(text) != std::string::npos;
}

} // namespace

TEST(PrivateConnect, KilledWhileConnectingLeavesNoPasswordOnDisk)
{
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    // A listener on the loopback that takes the connection and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const std::string secret = "Kv" + std::to_string(::getpid()) + "Tajna" + std::to_string(std::rand());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(listener);
        dravlink::connectPrivately(dravlink::TDravlink::New(),
                         {{"host", "127.0.0.1"}, {"port", port}, {"dbname", "kasa"}, {"user", "tovik"},
                          {"connect_timeout", "60"}},
                         secret);
        ::_exit(0);
    }
    // The program has connected and waits for the server's answer: killed there.
    pollfd waiting{listener, POLLIN, 0};
    const bool connected = ::poll(&waiting, 1, 20000) == 1;
    const int session = connected ? ::accept(listener, nullptr, nullptr) : -1;
    if (session >= 0) {
        pollfd request{session, POLLIN, 0};
        EXPECT_EQ(::poll(&request, 1, 20000), 1); // the client's first packet
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (session >= 0)
        ::close(session);
    ::close(listener);
    ASSERT_TRUE(connected);
    EXPECT_TRUE(WIFSIGNALED(status));

    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(temp.path))
        EXPECT_FALSE(entry.is_regular_file() && fileHolds(entry.path(), secret)) << entry.path();
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator("/tmp", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("kelvora-") && name.ends_with(".pass"))
            EXPECT_FALSE(fileHolds(entry.path(), secret)) << entry.path();
    }
}

TEST(PrivateConnect, LeftoverPasswordFilesAreRemovedAtStart)
{
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const char *leftovers[] = {"kelvora-Ab12Cd.pass", "kelvora-x9Y8z7.pass"};
    const char *others[] = {"kelvora-Ab12Cd.txt", "kelvora-x.pass", "other.pass", "kelvora.conf"};
    for (const char *name : leftovers)
        std::ofstream(temp.path + "/" + name) << "*:*:*:*:tajna\n";
    for (const char *name : others)
        std::ofstream(temp.path + "/" + name) << "x\n";

    EXPECT_EQ(removeLeftoverPasswordFiles(), 2);
    for (const char *name : leftovers)
        EXPECT_FALSE(fs::exists(temp.path + "/" + name)) << name;
    for (const char *name : others)
        EXPECT_TRUE(fs::exists(temp.path + "/" + name)) << name;
}
