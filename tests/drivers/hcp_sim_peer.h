#pragma once

// An HCP printer simulator on a pseudo-terminal for one test, on serial port 8,
// with the frames it received readable from its log ("RX 02 05 ...",
// "CTRL 06" ...).

#include "drivers/hcp/tfphcp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

class HcpSimPeer
{
public:
    static constexpr int Port = 8;

    static std::string program()
    {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (self.parent_path().parent_path() / "tools" / "sim" / "hcp_sim").string();
    }

    // Starts the simulator with these arguments; false when it is not there.
    bool start(const std::vector<std::string> &args = {})
    {
        static int started = 0;
        m_log = std::filesystem::temp_directory_path()
                / ("hcp_sim_" + std::to_string(::getpid()) + "_" + std::to_string(++started) + ".log");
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
            // 17 December 2026 09:00 UTC, 10:00 in Belgrade.
            std::vector<std::string> all = {program(), "--log", m_log.string(), "--clock", "850813200000"};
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
        ::setenv(("KELVORA_COM" + std::to_string(Port)).c_str(), path.c_str(), 1);
        return true;
    }

    ~HcpSimPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove(m_log);
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    // The frames received, without "RX ".
    std::vector<std::string> frames() const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines())
            if (line.starts_with("RX "))
                out.push_back(line.substr(3));
        return out;
    }

    // Waits up to two seconds until the log's lines satisfy done (the
    // simulator logs what the driver sent last a moment after it was sent).
    template<typename Done>
    bool waitFor(Done done) const
    {
        for (int i = 0; i < 200; ++i) {
            if (done(lines()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void clearLog() const { std::filesystem::remove(m_log); }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
};

// Opens the protected device commands to the tests.
class HcpProbe : public drivers::TFpHcp
{
public:
    using TFpHcp::DayRep;
    using TFpHcp::DocEnd;
    using TFpHcp::DocLine;
    using TFpHcp::DspOut;
    using TFpHcp::GetClk;
    using TFpHcp::GetOpt;
    using TFpHcp::LineFeed;
    using TFpHcp::PluAdd;
    using TFpHcp::PluDel;
    using TFpHcp::PluGet;
    using TFpHcp::PluPrc;
    using TFpHcp::SetAdv;
    using TFpHcp::SetOpt;
    using TFpHcp::TrsEnd;
    using TFpHcp::TrsInfo;
    using TFpHcp::TrsLine;
};

} // namespace kelvora::test
