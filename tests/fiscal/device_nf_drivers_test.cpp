// The ticket-printer drivers against a simulated printer: the ticket sink on a
// pseudo-terminal for the serial port, a file for the parallel port.

#include "fiscal/nf_drivers.h"
#include "fiscal/nfprint.h"

#include "core/codepage.h"
#include "platform/platform_test_support.h"
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;
using kelvora::test::ScopedEnv;
using kelvora::test::TempDir;
using kelvora::test::readWholeFile;
using kelvora::test::waitForFileSize;

namespace {

const std::string Esc = "\x1B";

std::string crlfTimes(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\r\n";
    return out;
}

// The ticket sink of the same build tree, recording what reaches its pseudo-terminal.
class TicketSink
{
public:
    explicit TicketSink(const std::string &recordFile)
    {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::string program = (self.parent_path().parent_path() / "tools" / "sim" / "ticket_sink").string();
        if (ec || !std::filesystem::exists(program))
            return;
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(program.c_str(), program.c_str(), "--out", recordFile.c_str(), "--pty", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            m_ptyPath.push_back(c);
        ::close(out[0]);
    }
    ~TicketSink()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TicketSink(const TicketSink &) = delete;
    TicketSink &operator=(const TicketSink &) = delete;

    const std::string &ptyPath() const { return m_ptyPath; }

private:
    pid_t m_pid = -1;
    std::string m_ptyPath;
};

// Serial port 3 is the sink's terminal, parallel port 2 a file; the report file
// goes to a private working folder of the test.
class NfDriverDeviceTest : public ::testing::Test
{
protected:
    static constexpr int comPort = 3;
    static constexpr int lptPort = 2;

    void SetUp() override
    {
        ASSERT_FALSE(sink.ptyPath().empty()) << "ticket_sink did not start (build the ticket_sink target)";
        ::setenv("KELVORA_COM3", sink.ptyPath().c_str(), 1);
        std::filesystem::create_directory(runtime.file("run"));
        std::filesystem::permissions(runtime.file("run"), std::filesystem::perms::owner_all);
    }
    void TearDown() override { ::unsetenv("KELVORA_COM3"); }

    // What the sink got, once it holds at least size bytes (or a few seconds passed).
    std::string serialBytes(size_t size) const { return waitForFileSize(received, size); }
    std::string parallelBytes() const { return readWholeFile(lptFile); }
    std::string reportFile() const { return runtime.file("run/kelvora/report.txt"); }

    // Prints a marker through NFEPSON and returns what the sink holds then: a print
    // that should have sent nothing shows up in front of the marker if it did.
    std::string serialBytesAfterMarker()
    {
        const std::string marker = nfEpsonBytes("MARKER");
        NFEPSON(nullptr, "MARKER", "COM", comPort, 9600);
        const std::string got = serialBytes(marker.size());
        EXPECT_TRUE(got.ends_with(marker)) << "the marker did not arrive";
        return got.substr(0, got.size() >= marker.size() ? got.size() - marker.size() : 0);
    }

    TempDir dir;
    const std::string received = dir.file("received.bin");
    const std::string lptFile = dir.file("lpt2");
    TicketSink sink{received};
    TempDir runtime;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.file("run")};
    ScopedEnv lptEnv{"KELVORA_LPT2", lptFile};
};

} // namespace

TEST_F(NfDriverDeviceTest, SerialDriversSendTheirBytesExactly)
{
    const std::string ticket = cp852("Sto 5  Konobar: Đorđe\r\n  Čaj = 2 x 150.00\r\nUkupno:   300.00\r\n");
    struct Case
    {
        const char *name;
        TNfDriver driver;
        const char *kind;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"NFEPSON", NFEPSON, "COM", ticket + crlfTimes(5)},
        {"NFTMU200", NFTMU200, "COM", ticket + crlfTimes(10) + "\x1D" "V0"},
        {"NFLP50", NFLP50, "COM",
         "=" + cp852("Sto 5  Konobar: Đorđe") + "\r\n=" + cp852("Čaj - 2 x 150.00") + "\r\n=Ukupno:   300.00\r\n"
             + "=\r\n=\r\n=\r\n=\r\n=\r\n=\r\n"},
        {"NFEP50", NFEP50, "COM",
         cp852("Sto 5  Konobar: Đorđe") + "\n" + cp852("Čaj = 2 x 150.00") + "\nUkupno:   300.00\n" + Esc + "i" + Esc
             + "\x1E"},
        {"NFEPSON on port kind OM", NFEPSON, "OM", ticket + crlfTimes(5)},
    };
    std::string expected;
    for (const Case &c : cases) {
        c.driver(nullptr, ticket, c.kind, comPort, 9600);
        expected += c.bytes;
        ASSERT_EQ(serialBytes(expected.size()), expected) << "after " << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(reportFile()));
    EXPECT_FALSE(std::filesystem::exists(lptFile));
}

TEST_F(NfDriverDeviceTest, Ep50TrimsEachLineAndEndsWithItsCutSequence)
{
    NFPRINT(nullptr, "A\r\n  B\r\nC\r\n", "NfEp50", "com", comPort, 19200);
    const std::string expected = "A\nB\nC\n" + Esc + "i" + Esc + "\x1E";
    EXPECT_EQ(serialBytes(expected.size()), expected);
}

TEST_F(NfDriverDeviceTest, ParallelDriversRewriteTheReportFileAndCopyItToThePort)
{
    const std::string ticket = cp852("Porudžbina 000017\r\nKafa   2\r\n");
    // A longer report of an earlier print must not leave its tail behind.
    std::filesystem::create_directories(runtime.file("run/kelvora"));
    std::filesystem::permissions(runtime.file("run/kelvora"), std::filesystem::perms::owner_all);
    kelvora::test::writeWholeFile(reportFile(), std::string(4000, 'x'));

    NFEPSON(nullptr, ticket, "LPT", lptPort, 9600);
    EXPECT_EQ(parallelBytes(), ticket + crlfTimes(5));
    EXPECT_EQ(readWholeFile(reportFile()), ticket + crlfTimes(5));

    NFTMU200(nullptr, ticket, "LPT", lptPort, 9600);
    EXPECT_EQ(readWholeFile(reportFile()), ticket + crlfTimes(10) + "\x1D" "V0");
    EXPECT_EQ(parallelBytes(), ticket + crlfTimes(5) + ticket + crlfTimes(10) + "\x1D" "V0");

    struct stat info {};
    ASSERT_EQ(::stat(reportFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "the report file is readable by others";
    // Only report.txt is left in the folder: no scratch files.
    int files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(runtime.file("run/kelvora")))
        ++files;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(serialBytesAfterMarker(), "");
}

TEST_F(NfDriverDeviceTest, PortKindsOutsideTheirBranchPrintNothing)
{
    NFEPSON(nullptr, "A\r\n", "LPT2", lptPort, 9600);   // a port number in the kind
    NFTMU200(nullptr, "A\r\n", "COM3", comPort, 9600);
    NFEPSON(nullptr, "A\r\n", "", comPort, 9600);
    NFLP50(nullptr, "A\r\n", "LPT", lptPort, 9600);     // serial-only printers
    NFEP50(nullptr, "A\r\n", "LPT", lptPort, 9600);
    NFPRINT(nullptr, "A\r\n", "NfNoPrinter", "COM", comPort, 9600);

    EXPECT_EQ(serialBytesAfterMarker(), "");
    EXPECT_FALSE(std::filesystem::exists(lptFile));
    EXPECT_FALSE(std::filesystem::exists(reportFile()));
}

TEST_F(NfDriverDeviceTest, APortThatDoesNotOpenIsLeftAlone)
{
    // Another device of the till holds the port: the driver neither sends on it nor closes it.
    ASSERT_TRUE(platform::COM_OPEN(comPort)) << platform::serialPorts().lastErrorMessage();
    NFEPSON(nullptr, "A\r\n", "COM", comPort, 9600);
    EXPECT_TRUE(platform::serialPorts().isOpen(comPort));
    ASSERT_TRUE(platform::COM_CLOSE(comPort));
    EXPECT_EQ(serialBytesAfterMarker(), "");

    // A port whose device is missing: nothing happens, nothing is reported.
    ScopedEnv missing("KELVORA_COM4", dir.file("no-such-tty"));
    NFEP50(nullptr, "A\r\n", "COM", 4, 9600);
    EXPECT_FALSE(platform::serialPorts().isOpen(4));
}
