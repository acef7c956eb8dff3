/*
 * Holds the process-wide state the simulators share: the stop flag, the log path and the idle
 * pipe's descriptor. readCommandLine sets the last two, so logLine and announceIdle do nothing
 * before it has run or when their option is absent. The signal handler only sets the flag, and a
 * loop has to ask stopRequested to end. The other functions turn bytes, amounts, times and fault
 * options into text or back and touch none of this state.
 */
#include "sim_base.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace kelvora::sim {

namespace {

// Written within a signal handler, hence volatile sig_atomic_t; the handler does nothing else, as
// logging or allocating there could meet the same call half done.
volatile std::sig_atomic_t stopFlag = 0;
std::string logPath;
int idleFd = -1;

void requestStop(int)
{
    stopFlag = 1;
}

} // namespace

void watchStopSignals()
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

bool stopRequested()
{
    return stopFlag != 0;
}

// The count goes out as the raw bytes of an unsigned long long, so the reader must take the same
// size and byte order. After one failed write the descriptor is forgotten and later calls return
// at once.
void announceIdle(unsigned long long consumed)
{
    if (idleFd < 0)
        return;
    // One write of a few bytes to a pipe is never split.
    if (::write(idleFd, &consumed, sizeof consumed) != static_cast<ssize_t>(sizeof consumed))
        idleFd = -1;
}

// Opened and closed for each line, so a line can be read by others as soon as this returns. When
// the file cannot be opened the line is dropped and the simulator goes on.
void logLine(const std::string &line)
{
    if (logPath.empty())
        return;
    if (FILE *f = std::fopen(logPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string hexBytes(const std::string &bytes)
{
    std::string out;
    // Room for a blank, two digits and the terminating zero.
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

// Everything but hexadecimal digits is skipped before pairing, and a last digit without a partner
// is dropped: "FF 00 4" gives two bytes.
std::string hexToBytes(const std::string &pairs)
{
    std::string digits;
    for (char c : pairs)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

std::string escapedBytes(const std::string &bytes, bool controlNames)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (controlNames && c == '\r') {
            out += "\\r";
        } else if (controlNames && c == '\n') {
            out += "\\n";
        } else if (controlNames && c == '\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7F && !(controlNames && c == '\\')) {
            // With controlNames a backslash in the data falls through to \x5C, so that a "\r" in
            // the result can only mean the byte 0Dh.
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// One write may take only part of the bytes, so the loop goes on from what was taken and repeats a
// call a signal interrupted. After false, a first part may already be written.
bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string money(long long h)
{
    char buf[32];
    // The sign is written separately because whole-number division loses it below one unit: -5 /
    // 100 is 0, yet the text must be "-0.05".
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", h < 0 ? "-" : "", std::llabs(h) / 100, std::llabs(h) % 100);
    return buf;
}

std::string localTime(const char *format)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The formatted text must fit in 31 characters; beyond that strftime leaves the buffer's
    // contents undefined.
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// Empty parts are kept, so positions hold: "5::7" gives "5", "" and "7", and an argument that is
// present but empty gives one empty string.
std::vector<std::string> FaultOption::args() const
{
    std::vector<std::string> out;
    if (!hasArg)
        return out;
    size_t start = 0;
    for (;;) {
        const size_t colon = arg.find(':', start);
        if (colon == std::string::npos) {
            out.push_back(arg.substr(start));
            return out;
        }
        out.push_back(arg.substr(start, colon - start));
        start = colon + 1;
    }
}

// "late:sale:200@2" is cut from the end first: nth 2, then kind "late", cmd "sale" and arg "200".
// The last "@" counts wherever it stands, so an argument cannot hold one unless a count follows.
// Without a number after it, nth is 0, every time.
bool parseFaultOption(const std::string &faultText, FaultOption &fault)
{
    std::string text = faultText;
    const size_t at = text.rfind('@');
    if (at != std::string::npos) {
        fault.nth = std::atoi(text.c_str() + at + 1);
        text.erase(at);
    }
    const size_t c1 = text.find(':');
    if (c1 == std::string::npos)
        return false;
    fault.kind = text.substr(0, c1);
    const size_t c2 = text.find(':', c1 + 1);
    fault.cmd = text.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    fault.hasArg = c2 != std::string::npos;
    if (fault.hasArg)
        fault.arg = text.substr(c2 + 1);
    return true;
}

// When the name is the last argument nothing is taken, so the caller can still try it as something
// else.
bool Arguments::take(const char *name, std::string &value)
{
    if (m_next + 1 >= m_argc || m_argv[m_next] != std::string(name))
        return false;
    value = m_argv[m_next + 1];
    m_next += 2;
    return true;
}

bool Arguments::take(const char *name)
{
    if (atEnd() || m_argv[m_next] != std::string(name))
        return false;
    ++m_next;
    return true;
}

// The shared options are tried before ownOption, which must take at least one argument whenever it
// returns true, or the loop would never reach the end. Faults read before a wrong argument stay in
// the list.
bool readCommandLine(int argc, char **argv, std::vector<FaultOption> &faults,
                     const std::function<bool(Arguments &)> &ownOption)
{
    Arguments args(argc, argv);
    while (!args.atEnd()) {
        std::string value;
        if (args.take("--log", logPath))
            continue;
        if (args.take("--idle-fd", value)) {
            idleFd = std::atoi(value.c_str());
            // A test that stopped listening (its clock gone, another simulator its
            // peer now) must not end the simulator: the write fails, and it says no more.
            std::signal(SIGPIPE, SIG_IGN);
            continue;
        }
        if (args.take("--fault", value)) {
            FaultOption fault;
            if (!parseFaultOption(value, fault))
                return false;
            faults.push_back(fault);
            continue;
        }
        if (!ownOption || !ownOption(args))
            return false;
    }
    return true;
}

} // namespace kelvora::sim
