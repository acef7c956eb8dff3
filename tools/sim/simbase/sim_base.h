#pragma once

// What the device simulators share around the device itself: the stop signals,
// the log file of --log, writing and showing bytes, money and time as text, and
// the command line with its --fault options.

#include <functional>
#include <string>
#include <vector>

namespace kelvora::sim {

// Lets SIGINT and SIGTERM end the simulator's loop.
void watchStopSignals();
// True once SIGINT or SIGTERM came.
bool stopRequested();

// Appends a line to the log file given with --log; nothing without one.
void logLine(const std::string &line);

// Tells the program that drives the simulator (a test on a clock of its own)
// that it has handled every byte of the driver's it has read, consumed in all,
// and writes nothing more until more comes (or holds a reply back on purpose):
// the count goes to the pipe of --idle-fd; nothing without one.
void announceIdle(unsigned long long consumed);

// Bytes as hexadecimal pairs, "1B 50 ...", as the serial simulators log them.
std::string hexBytes(const std::string &bytes);

// The bytes written as hexadecimal pairs, blanks between them or not: "FF 00 41".
std::string hexToBytes(const std::string &pairs);

// Bytes outside 20h..7Eh as \xHH; with controlNames also CR, LF and TAB as \r,
// \n and \t, and the backslash as \x5C.
std::string escapedBytes(const std::string &bytes, bool controlNames);

// Writes all the bytes to fd, as far as it takes them.
bool writeAll(int fd, const std::string &bytes);

// Hundredths as "-12.50".
std::string money(long long hundredths);

// The computer's local time in strftime's format.
std::string localTime(const char *format);

// One --fault KIND:CMD[:ARG][@N]. What CMD and ARG mean is the simulator's own.
struct FaultOption
{
    std::string kind;
    std::string cmd;
    bool hasArg = false;
    std::string arg; // all after the second colon, colons too
    int nth = 0;     // 0: every time; N: only the N-th time of the command

    // Whether it applies to the count-th time of its command.
    bool due(int count) const { return nth == 0 || nth == count; }
    // The argument split at its colons; none without an argument.
    std::vector<std::string> args() const;
};

// False when the text has no colon.
bool parseFaultOption(const std::string &text, FaultOption &fault);

// The command line, read one option at a time.
class Arguments
{
public:
    Arguments(int argc, char **argv) : m_argc(argc), m_argv(argv) {}

    bool atEnd() const { return m_next >= m_argc; }
    // True, and its value taken, when the next argument is name with a value after it.
    bool take(const char *name, std::string &value);
    // True, and taken, when the next argument is the flag name.
    bool take(const char *name);

private:
    int m_argc;
    char **m_argv;
    int m_next = 1;
};

// Reads the command line. Every simulator takes --log FILE, --idle-fd N and any number of
// --fault KIND:CMD[:ARG][@N], added to faults in order; ownOption takes the
// simulator's other options, false when the next argument is none of them.
// False: the line is wrong, show the usage.
bool readCommandLine(int argc, char **argv, std::vector<FaultOption> &faults,
                     const std::function<bool(Arguments &)> &ownOption);

} // namespace kelvora::sim
