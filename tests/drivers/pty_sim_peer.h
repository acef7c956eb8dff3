#pragma once

// A simulated device program on a pseudo-terminal for one test: started with a
// log file and the given arguments, its terminal put on serial port N
// (KELVORA_COM<N>), stopped when the object goes. A test clock installed when it
// starts (platform::FakeClock) takes it as its peer: a driver's read waits for
// real until the simulator has answered or says it is idle.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_idle_pipe.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

// A receipt as a simulator recorded it when it closed it, in hundredths.
struct SimReceipt
{
    long long total = 0, card = 0, cheque = 0, cash = 0;
};

// The words before each payment in a simulator's record of a closed receipt
// ("<total> <word> <amount> ..."): each simulator has its own, in an order of its own.
struct ReceiptWords
{
    const char *card;
    const char *cheque;
    const char *cash;
};

class PtySimPeer
{
public:
    // The simulator program of this name next to the test program's build tree.
    static std::string builtProgram(const std::string &name)
    {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (self.parent_path().parent_path() / "tools" / "sim" / name).string();
    }

    // Starts program with "--log FILE" and args on port; false when it is not there.
    bool startProgram(const std::string &program, int port, const std::vector<std::string> &args)
    {
        static int started = 0;
        m_log = std::filesystem::temp_directory_path()
                / (std::filesystem::path(program).filename().string() + "_" + std::to_string(::getpid()) + "_"
                   + std::to_string(++started) + ".log");
        std::filesystem::remove(m_log);
        if (!std::filesystem::exists(program))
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
            std::vector<std::string> all = {program, "--log", m_log.string()};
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
        std::string path;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            path += c;
        ::close(out[0]);
        if (path.empty())
            return false;
        // The path comes once the terminal is set up and held open by the simulator;
        // what the driver writes from then on waits in the terminal until it is read.
        ::setenv(("KELVORA_COM" + std::to_string(port)).c_str(), path.c_str(), 1);
        return true;
    }

    ~PtySimPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove(m_log);
    }

    // The lines of the simulator's log.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    // The simulator's record of the receipts it closed: its "RECEIPT " lines,
    // without the word.
    std::vector<std::string> receipts(const std::string &prefix = "RECEIPT") const
    {
        std::vector<std::string> out;
        for (const std::string &line : lines())
            if (line.starts_with(prefix + " "))
                out.push_back(line.substr(prefix.size() + 1));
        return out;
    }

    // The same read by the simulator's words for the payments; a word it does not
    // know ("lines <n>") is passed over.
    std::vector<SimReceipt> closedReceipts(const ReceiptWords &words, const std::string &prefix = "RECEIPT") const
    {
        std::vector<SimReceipt> out;
        for (const std::string &record : receipts(prefix)) {
            std::istringstream in(record);
            SimReceipt r;
            in >> r.total;
            std::string word;
            long long amount = 0;
            while (in >> word >> amount) {
                if (word == words.card)
                    r.card = amount;
                else if (word == words.cheque)
                    r.cheque = amount;
                else if (word == words.cash)
                    r.cash = amount;
            }
            out.push_back(r);
        }
        return out;
    }

    // Waits up to limit until the log's lines satisfy done (the simulator logs
    // what the driver sent last a moment after it was sent).
    template<typename Done>
    bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (done(lines()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // Sends the simulator a signal; false when it is not running.
    bool signal(int sig) const { return m_pid > 0 && ::kill(m_pid, sig) == 0; }

    // Forgets the lines logged so far.
    void clearLog() const { std::filesystem::remove(m_log); }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_log;
};

} // namespace kelvora::test
