#pragma once

// The simulated HCP printer service for one test: started on a loopback port,
// with the requests it received and its state readable from its files.

#include "drivers/hcp_xml/tfphcpbest.h"
#include "sim_idle_pipe.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

class HcpXmlSimPeer
{
public:
    static std::string program()
    {
        if (const char *given = std::getenv("KELVORA_HCP_XML_SIM"))
            return given;
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (self.parent_path().parent_path() / "tools" / "sim" / "hcp_xml_sim").string();
    }

    // Starts the service with these arguments; false when it is not there.
    bool start(const std::vector<std::string> &args = {})
    {
        static int started = 0;
        const std::string stem = "hcp_xml_sim_" + std::to_string(::getpid()) + "_" + std::to_string(++started);
        m_log = std::filesystem::temp_directory_path() / (stem + ".log");
        m_state = std::filesystem::temp_directory_path() / (stem + ".state");
        m_paperBack = std::filesystem::temp_directory_path() / (stem + ".paper");
        m_runAgain = std::filesystem::temp_directory_path() / (stem + ".run");
        std::filesystem::remove(m_log);
        std::filesystem::remove(m_paperBack);
        std::filesystem::remove(m_runAgain);
        if (!std::filesystem::exists(program()))
            return false;
        int out[2];
        if (::pipe(out) != 0)
            return false;
        SimIdlePipe idle;
        if (!idle.open())
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<std::string> all = {program(), "--log", m_log.string(), "--state", m_state.string(), "--clock",
                                            "2012-03-15 14:05:09", "--paper-back", m_paperBack.string(),
                                            "--run-again", m_runAgain.string()};
            const std::vector<std::string> idleArgs = idle.childArgs();
            all.insert(all.end(), idleArgs.begin(), idleArgs.end());
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char *> argv;
            for (std::string &a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        idle.handToClock();
        std::string text;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            text += c;
        ::close(out[0]);
        port = std::atoi(text.c_str());
        return port > 0;
    }

    ~HcpXmlSimPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove(m_log);
        std::filesystem::remove(m_state);
        std::filesystem::remove(m_paperBack);
        std::filesystem::remove(m_runAgain);
    }

    // The waiter puts paper in: from the next request on the service prints again.
    void paperIn() const { std::ofstream(m_paperBack).put('\n'); }
    // A service stopped runs again from the next request on.
    void runAgain() const { std::ofstream(m_runAgain).put('\n'); }

    // The log's lines: "REQ <request>" (CR, LF, TAB as \r, \n, \t), "BAD <reason>".
    std::vector<std::string> log() const { return lines(m_log); }
    // The requests alone.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const std::string &line : log())
            if (line.starts_with("REQ "))
                out.push_back(line.substr(4));
        return out;
    }
    std::vector<std::string> state() const { return lines(m_state); }
    // The service's own record of the receipts it closed, in order:
    // "receipt <n> total=<amount> G=<amount> C=<amount> K=<amount>".
    std::vector<std::string> receipts() const
    {
        std::vector<std::string> out;
        for (const std::string &line : state())
            if (line.starts_with("receipt "))
                out.push_back(line);
        return out;
    }
    void clearLog() const { std::filesystem::remove(m_log); }

    int port = 0;

private:
    static std::vector<std::string> lines(const std::filesystem::path &path)
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    pid_t m_pid = -1;
    std::filesystem::path m_log;
    std::filesystem::path m_state;
    std::filesystem::path m_paperBack;
    std::filesystem::path m_runAgain;
};

// Opens the protected parts of the driver to the tests.
class HcpXmlProbe : public drivers::TFpHcpBest
{
public:
    using TFpHcpBest::articleCommand;
    using TFpHcpBest::Message;
    using TFpHcpBest::ReadTagAttr;
    using TFpHcpBest::ReadTagAttr2;
};

// A loopback port nothing listens on.
inline int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace kelvora::test
