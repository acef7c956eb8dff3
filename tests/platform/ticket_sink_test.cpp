/*
 * Starts the ticket_sink program as a child process and prints to it through the serial and
 * parallel layers, then compares the file it recorded with the bytes sent. The sink must have made
 * its terminal or FIFO before an environment variable points a port at it: the serial test learns
 * this from the sink's first output line, the parallel test by watching for the FIFO. Both tests
 * are skipped when the program is not built.
 */
#include "platform/parallel_port.h"
#include "platform/serial_port.h"
#include "platform_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora::platform;
using kelvora::test::ScopedEnv;

namespace {

// The sink program of the same build tree (tools/sim next to tests/).
std::string sinkProgram()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    // Two steps up drop the test binary's name and its folder: build/tests/x leads to
    // build/tools/sim/ticket_sink.
    const auto program = self.parent_path().parent_path() / "tools" / "sim" / "ticket_sink";
    return std::filesystem::exists(program) ? program.string() : std::string();
}

// Runs the sink with args; its first line of output (the terminal's path, when asked
// for one) is kept in firstLine.
class Sink
{
public:
    bool start(const std::vector<std::string> &args, bool readFirstLine)
    {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char *> argv;
            const std::string program = sinkProgram();
            argv.push_back(const_cast<char *>(program.c_str()));
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's copy of the write end is already closed, so if the child dies this read
        // meets the end of the pipe instead of blocking.
        if (readFirstLine) {
            char c;
            while (::read(out[0], &c, 1) == 1 && c != '\n')
                firstLine.push_back(c);
        }
        ::close(out[0]);
        // Tells only that the fork worked; a program that could not be executed shows up later as
        // exit code 127.
        return m_pid > 0;
    }

    // Stops the sink; its exit code.
    int stop()
    {
        // Makes a second call harmless, as when the destructor follows an explicit stop(). It also
        // keeps -1 from reaching kill(), where it would signal every process the user may signal.
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        // A sink killed by the signal gives -1, so a test that expects 0 requires it to catch
        // SIGTERM and exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ~Sink() { stop(); }

    std::string firstLine;

private:
    pid_t m_pid = -1;
};

} // namespace

// Two prints as a serial ticket printer driver makes them (open, set up, send, close):
// the sink keeps its terminal across them and records every byte of both.
TEST(TicketSink, RecordsSerialPrintsAcrossOpenAndClose)
{
    if (sinkProgram().empty())
        GTEST_SKIP() << "ticket_sink is not built";
    kelvora::test::TempDir dir;
    const std::string recorded = dir.file("received.bin");
    Sink sink;
    ASSERT_TRUE(sink.start({"--out", recorded, "--pty"}, true));
    ASSERT_FALSE(sink.firstLine.empty());
    ScopedEnv env("KELVORA_COM9", sink.firstLine);

    const std::string first = "Porudzbina 1\r\n" + kelvora::test::allByteValues() + "\r\n\r\n";
    const std::string second = "Racun\r\n\x1dV0";
    for (const std::string &print : {first, second}) {
        ASSERT_TRUE(COM_OPEN(9)) << serialPorts().lastErrorMessage();
        ASSERT_TRUE(COM_INIT(9, 9600, 'N', 8, 1));
        COM_READMODE(9, 2, 100);
        COM_SENDMODE(9, 1);
        COM_FLUSH(9);
        COM_SFLUSH(9);
        EXPECT_TRUE(COM_SEND(9, print));
        EXPECT_TRUE(COM_CLOSE(9));
    }

    // The sink writes in its own process, so the file may lag behind the last close; the wait is
    // for the length of both prints together.
    EXPECT_EQ(kelvora::test::waitForFileSize(recorded, first.size() + second.size()), first + second);
    EXPECT_EQ(sink.stop(), 0);
}

TEST(TicketSink, RecordsParallelPrintsThroughAFifo)
{
    if (sinkProgram().empty())
        GTEST_SKIP() << "ticket_sink is not built";
    kelvora::test::TempDir dir;
    const std::string fifo = dir.file("lpt1");
    const std::string recorded = dir.file("received.bin");
    Sink sink;
    ASSERT_TRUE(sink.start({"--out", recorded, "--in", fifo}, false));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // start() returned without waiting for output, so the sink may not have made the FIFO yet.
    while (!std::filesystem::is_fifo(fifo) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ScopedEnv env("KELVORA_LPT1", fifo);

    const std::string bytes = kelvora::test::allByteValues();
    std::string error;
    ASSERT_TRUE(lptWrite(1, bytes, &error)) << error;
    ASSERT_TRUE(lptWrite(1, "\r\n", &error)) << error;

    EXPECT_EQ(kelvora::test::waitForFileSize(recorded, bytes.size() + 2), bytes + "\r\n");
    EXPECT_EQ(sink.stop(), 0);
}
