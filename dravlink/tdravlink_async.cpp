// The asynchronous calls, notifications, tracing and large objects of TDravlink by name.

#include "dravlink/tdravlink.h"

#include <algorithm>

namespace dravlink {

namespace {

// An index past the end gives a default Value instead of reading outside the vector, so a call by
// name may leave off trailing arguments.
Value argument(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

int intArgument(const std::vector<Value> &args, size_t i)
{
    return static_cast<int>(argument(args, i).toInt());
}

// The conversion to unsigned wraps instead of failing: -1 becomes 4294967295.
unsigned int oidArgument(const std::vector<Value> &args, size_t i)
{
    return static_cast<unsigned int>(argument(args, i).toInt());
}

// The result is a reference into args, or to the static empty string, which outlives the call; use
// it only while args lives. A value that is not text counts as empty and is not converted.
const std::string &textArgument(const std::vector<Value> &args, size_t i)
{
    static const std::string empty;
    if (i >= args.size() || !args[i].isText())
        return empty;
    return args[i].toText();
}

} // namespace

// Names are compared one after another and the first match returns; a name that matches none falls
// through to the default Value at the end.
Value TDravlink::callAsync(std::string_view m, const std::vector<Value> &args)
{
    auto is = [m](const char *name) { return sameName(m, name); };
    if (is("connectStart"))
        return Value(connectStart(textArgument(args, 0)));
    if (is("connectPoll"))
        return Value(connectPoll());
    if (is("resetStart"))
        return Value(resetStart());
    if (is("resetPoll"))
        return Value(resetPoll());
    if (is("setnonblocking"))
        return Value(setnonblocking(argument(args, 0).toBool()));
    if (is("isnonblocking"))
        return Value(isnonblocking());
    if (is("sendQuery"))
        return Value(sendQuery(textArgument(args, 0)));
    if (is("getResult"))
        return Value(getResult());
    if (is("consumeInput"))
        return Value(consumeInput());
    if (is("isBusy"))
        return Value(isBusy());
    if (is("flush"))
        return Value(flush());
    if (is("socket"))
        return Value(socket());
    if (is("requestCancel"))
        return Value(requestCancel());
    if (is("trace")) {
        // By name the stream is a file, given by its name, that the trace is appended to.
        untrace();
        // Closed only after untrace, since the client library would otherwise still hold a FILE
        // pointer to a closed stream.
        m_traceFile.reset();
        const std::string &file = textArgument(args, 0);
        // With an empty name, or a file that cannot be opened, m_traceFile stays null and tracing
        // stays off; the caller gets the object back either way.
        if (!file.empty())
            m_traceFile.reset(std::fopen(file.c_str(), "a"));
        if (m_traceFile)
            trace(m_traceFile.get());
        return Value(self());
    }
    if (is("untrace")) {
        untrace();
        // The same order as in trace: the library lets go of the stream first, then it is closed.
        m_traceFile.reset();
        return Value(self());
    }
    if (is("notify"))
        return notify();
    if (is("LoOpen"))
        return Value(LoOpen(oidArgument(args, 0)));
    if (is("LoClose"))
        return Value(LoClose(intArgument(args, 0)));
    if (is("LoRead")) {
        // LoRead(nFd, nLength, aBuffer): the bytes read become aBuffer's one element.
        std::string data;
        // A negative length is raised to 0 here, because the cast to size_t below would turn -1
        // into a huge count.
        const int length = std::max(0, intArgument(args, 1));
        const int result = LoRead(intArgument(args, 0), data, static_cast<size_t>(length));
        const Value buffer = argument(args, 2);
        // Assigning through the pointer replaces the contents of the caller's own array. For any
        // other argument the bytes are dropped and just the number is returned.
        if (buffer.isArray())
            *buffer.toArray() = Array{Value(data)};
        return Value(result);
    }
    if (is("LoWrite"))
        return Value(LoWrite(intArgument(args, 0), textArgument(args, 1)));
    if (is("LoSeek"))
        return Value(LoSeek(intArgument(args, 0), intArgument(args, 1), intArgument(args, 2)));
    if (is("LoCreat"))
        return Value(LoCreat());
    if (is("LoCreate"))
        return Value(LoCreate(oidArgument(args, 0)));
    if (is("LoTell"))
        return Value(LoTell(intArgument(args, 0)));
    if (is("LoUnLink"))
        return Value(LoUnLink(oidArgument(args, 0)));
    if (is("LoImport"))
        return Value(LoImport(textArgument(args, 0)));
    if (is("LoExport"))
        return Value(LoExport(oidArgument(args, 0), textArgument(args, 1)));
    return Value();
}

} // namespace dravlink
