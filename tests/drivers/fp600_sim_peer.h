#pragma once

// An FP-600 simulator on a pseudo-terminal for one test, on serial port 7,
// with the frames it received readable from its log.

#include "drivers/fp600/tfp600.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

// The receipt flow shows its progress window: the device programs have no
// QApplication of their own.
inline void ensureQApplication()
{
    if (QApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_device";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

class Fp600SimPeer
{
public:
    static constexpr int Port = 7;

    static std::string program()
    {
        if (const char *given = std::getenv("KELVORA_FP600_SIM"))
            return given;
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (self.parent_path().parent_path() / "tools" / "sim" / "fp600_sim").string();
    }

    // Starts the simulator with these arguments; false when it is not there.
    bool start(const std::vector<std::string> &args = {})
    {
        static int started = 0;
        m_log = std::filesystem::temp_directory_path()
                / ("fp600_sim_" + std::to_string(::getpid()) + "_" + std::to_string(++started) + ".log");
        std::filesystem::remove(m_log);
        if (!std::filesystem::exists(program()))
            return false;
        int out[2];
        if (::pipe(out) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<std::string> all = {program(), "--log", m_log.string(), "--clock", "31-12-24 10:15:00"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char *> argv;
            for (std::string &a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string path;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            path += c;
        ::close(out[0]);
        if (path.empty())
            return false;
        // The path comes once the terminal is set up and held open by the simulator;
        // what the driver writes from then on waits in the terminal until it is read.
        ::setenv(("KELVORA_COM" + std::to_string(Port)).c_str(), path.c_str(), 1);
        return true;
    }

    ~Fp600SimPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove(m_log);
    }

    // The frames received: "<cmd> <data>" each.
    std::vector<std::string> frames() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    // Waits until the log holds this line; false when it did not come in time.
    bool waitForFrame(const std::string &line, std::chrono::milliseconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            for (const std::string &frame : frames())
                if (frame == line)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // Forgets the frames received so far.
    void clearLog() const { std::filesystem::remove(m_log); }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
};

// Opens the protected device commands to the tests.
class Fp600Probe : public drivers::TFp600
{
public:
    using TFp600::DayRep;
    using TFp600::FormatTxt;
    using TFp600::PluAdd;
    using TFp600::PluDel;
    using TFp600::PluDelAll;
    using TFp600::PluGet;
    using TFp600::PluPrc;
    using TFp600::SetAdv;
    using TFp600::TrsEnd;
    using TFp600::TrsHdr;
    using TFp600::TrsInfo;
    using TFp600::TrsLine;
    using TFp600::TrsSub;
};

class GpGalebProbe : public drivers::TGpGaleb
{
public:
    using TGpGaleb::DayRep;
};

} // namespace kelvora::test
