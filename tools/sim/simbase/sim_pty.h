#pragma once

// The pseudo-terminal a serial device simulator stands on, in raw mode, with the
// loop that hands it what the driver writes.

#include <functional>
#include <string>

namespace kelvora::sim {

class PtyPort
{
public:
    PtyPort() = default;
    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;
    ~PtyPort();

    // Opens it, lets SIGINT and SIGTERM end serve() and prints its path on stdout
    // (point KELVORA_COM<n> at it). False after "<program>: pseudo-terminal: <why>"
    // on stderr.
    bool open(const char *program);

    // Writes all the bytes, as far as the terminal takes them.
    bool write(const std::string &bytes) const;

    // Until SIGINT or SIGTERM: appends what comes to the input not yet taken and
    // calls received with it; calls quiet with it and the count of 100 ms polls in
    // a row that found nothing. Once received returns with nothing more to read,
    // the simulator is idle (announceIdle).
    void serve(const std::function<void(std::string &input)> &received,
               const std::function<void(std::string &input, int quietPolls)> &quiet = nullptr) const;

    // Says the simulator is idle now, before it holds a reply back on purpose.
    void idle() const;

private:
    int m_master = -1;
    mutable unsigned long long m_consumed = 0;
    int m_slave = -1;
};

} // namespace kelvora::sim
