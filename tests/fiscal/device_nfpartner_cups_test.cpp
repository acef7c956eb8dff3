// NFPARTNER against a real CUPS server: a private cupsd with its own
// configuration, spool and socket in the build tree, its raw queues printing
// through a small backend that writes each job to a file.

#include "fiscal/nf_drivers.h"

#include "core/codepage.h"
#include "gui/prompt.h"
#include "gui/scripted_prompt.h"
#include "platform/platform_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <cups/cups.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;
using kelvora::test::readWholeFile;
using kelvora::test::waitForFileSize;

namespace fs = std::filesystem;

namespace {

// A raw queue of the test server: its name, description and state.
struct Queue
{
    std::string name;
    std::string info;
    bool stopped = false;
};

void writeFile(const fs::path &path, const std::string &text, fs::perms perms = fs::perms::owner_read
                                                                                    | fs::perms::owner_write)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, perms);
}

// cupsd on a socket of its own, from a folder next to the test program.
class PrivateCups
{
public:
    explicit PrivateCups(const std::vector<Queue> &queues)
    {
        std::error_code ec;
        const fs::path tests = fs::read_symlink("/proc/self/exe", ec).parent_path();
        m_root = tests / ("cups-" + std::to_string(::getpid()));
        fs::remove_all(m_root, ec);
        for (const char *sub : {"conf", "spool", "cache", "state", "tmp", "log", "out", "bin/backend"})
            fs::create_directories(m_root / sub);
        // The helper programs of the installed server; the backend is the test's.
        fs::create_directory_symlink("/usr/lib/cups/daemon", m_root / "bin/daemon", ec);
        // Owned by whoever runs the server, writable by nobody else: as root,
        // cupsd runs only such a backend, and runs it as root (mode 0700).
        writeFile(m_root / "bin/backend/tofile",
                  "#!/bin/sh\n"
                  "# Device discovery lists nothing; a job goes to the file of the device URI.\n"
                  "[ $# -eq 0 ] && exit 0\n"
                  "exec cat \"${6:-/dev/stdin}\" >> \"${DEVICE_URI#tofile:}\"\n",
                  fs::perms::owner_all);
        fs::permissions(m_root / "out", fs::perms::owner_all);

        // The socket path must fit a socket address: a deep build tree puts it in /tmp.
        m_socket = (m_root / "cups.sock").string();
        if (m_socket.size() > 100)
            m_socket = "/tmp/kelvora-cups-" + std::to_string(::getpid()) + ".sock";

        std::string printers;
        for (const Queue &q : queues) {
            printers += "<Printer " + q.name + ">\nInfo " + q.info + "\nDeviceURI tofile:" + output(q.name)
                        + "\nState " + (q.stopped ? "Stopped" : "Idle") + "\nAccepting Yes\nShared No\n</Printer>\n";
        }
        writeFile(m_root / "conf/printers.conf", printers);
        writeFile(m_root / "conf/cupsd.conf",
                  "Listen " + m_socket + "\n"
                  "LogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        std::string files = "ServerRoot " + path("conf") + "\nRequestRoot " + path("spool") + "\nCacheDir "
                            + path("cache") + "\nStateDir " + path("state") + "\nTempDir " + path("tmp")
                            + "\nErrorLog " + path("log/error_log") + "\nAccessLog " + path("log/access_log")
                            + "\nPageLog " + path("log/page_log") + "\nServerBin " + path("bin")
                            + "\nDataDir /usr/share/cups\n";
        // As root, cupsd gives up its rights for the filters: to the printing
        // system's own user (a configured root is refused).
        if (::getuid() == 0)
            files += "User lp\nGroup lp\n";
        writeFile(m_root / "conf/cups-files.conf", files);

        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", path("conf/cupsd.conf").c_str(), "-s",
                    path("conf/cups-files.conf").c_str(), nullptr);
            ::_exit(127);
        }
        // Ready once it answers on its socket.
        ::setenv("CUPS_SERVER", m_socket.c_str(), 1);
        cupsSetServer(nullptr); // forget a server and connection of an earlier test
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (http_t *http = httpConnect2(m_socket.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 200,
                                            nullptr)) {
                httpClose(http);
                m_running = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~PrivateCups()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        std::error_code ec;
        fs::remove(m_socket, ec);
        if (!::testing::Test::HasFailure())
            fs::remove_all(m_root, ec);
    }
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    bool running() const { return m_running; }
    std::string output(const std::string &queue) const { return path("out/" + queue); }
    std::string log() const { return readWholeFile(path("log/error_log")); }

    // The jobs of a queue that have not printed yet.
    int waitingJobs(const std::string &queue) const
    {
        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(count, jobs);
        return count;
    }

    // Starts a stopped queue, as the administrator would.
    bool resume(const std::string &queue) const
    {
        ipp_t *request = ippNewRequest(IPP_OP_RESUME_PRINTER);
        const std::string uri = "ipp://localhost/printers/" + queue;
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
        return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    }

private:
    std::string path(const std::string &sub) const { return (m_root / sub).string(); }

    fs::path m_root;
    std::string m_socket;
    pid_t m_pid = -1;
    bool m_running = false;
};

// Every byte value, the program's letters and the printer's escapes.
std::string ticket()
{
    std::string bytes = cp852("Račun 7  Konobar: Đorđe\r\nČaj   2 x 150.00\r\n") + "\x1B" "E\x01";
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes + "\r\nUkupno: 300.00\r\n";
}

class NfPartnerCups : public ::testing::Test
{
protected:
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt useBoxes{boxes};
};

} // namespace

TEST_F(NfPartnerCups, TheTicketArrivesUnchangedOnTheQueueOfThatDescription)
{
    PrivateCups cups({{"office", "Office laser"}, {"thermal80", "vendor Thermal PRINTER"}});
    ASSERT_TRUE(cups.running()) << cups.log();

    NFPARTNER(nullptr, ticket(), "", 0, 0);

    const std::string expected = nfPartnerBytes(ticket());
    EXPECT_EQ(waitForFileSize(cups.output("thermal80"), expected.size()), expected) << cups.log();
    EXPECT_FALSE(fs::exists(cups.output("office")));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NfPartnerCups, WithoutTheQueueSaysSoAndPrintsNothing)
{
    PrivateCups cups({{"office", "Office laser"}, {"thermal58", "VENDOR THERMAL PRINTER 58"}});
    ASSERT_TRUE(cups.running()) << cups.log();

    NFPARTNER(nullptr, ticket(), "", 0, 0);

    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Paznja");
    EXPECT_EQ(boxes.last().text, "'VENDOR THERMAL PRINTER' nije instaliran.");
    EXPECT_EQ(cups.waitingJobs("office") + cups.waitingJobs("thermal58"), 0);
}

// A stopped queue takes the job without a word; the ticket waits in it and
// prints once the queue is started again.
TEST_F(NfPartnerCups, AStoppedQueueKeepsTheTicketUntilItIsStarted)
{
    PrivateCups cups({{"thermal", "VENDOR THERMAL PRINTER", true}});
    ASSERT_TRUE(cups.running()) << cups.log();

    NFPARTNER(nullptr, ticket(), "", 0, 0);

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(cups.waitingJobs("thermal"), 1) << cups.log();
    EXPECT_FALSE(fs::exists(cups.output("thermal")));

    ASSERT_TRUE(cups.resume("thermal")) << cupsLastErrorString();
    const std::string expected = nfPartnerBytes(ticket());
    EXPECT_EQ(waitForFileSize(cups.output("thermal"), expected.size()), expected) << cups.log();
}
