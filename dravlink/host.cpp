/*
 * Keeps the program-wide settings in one object that the getters and setters reach through
 * state(). Messages go to the installed hook, or to stderr when there is none. MessageRecorder
 * puts its own hook in place and hands the earlier one back when destroyed.
 */
#include "dravlink/host.h"

#include <cstdio>

namespace dravlink::host {

namespace {

struct State
{
    TDravlinkPtr oPg;
    bool pgReady = false;
    DateOrder dateOrder = DateOrder::DMY;
    MessageBoxHook messageBox;
};

// Built on first use, so a call made while other static objects are still being constructed finds
// it ready.
State &state()
{
    static State s;
    return s;
}

} // namespace

TDravlinkPtr oPg()
{
    return state().oPg;
}

void setOPg(TDravlinkPtr connection)
{
    state().oPg = std::move(connection);
}

bool lPgReady()
{
    return state().pgReady;
}

void setPgReady(bool ready)
{
    state().pgReady = ready;
}

DateOrder dateOrder()
{
    return state().dateOrder;
}

void setDateOrder(DateOrder order)
{
    state().dateOrder = order;
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxHook previous = std::move(state().messageBox);
    state().messageBox = std::move(hook);
    return previous;
}

void messageBox(const std::string &title, const std::string &text)
{
    // A copy: the hook may replace itself while it runs.
    MessageBoxHook hook = state().messageBox;
    if (hook)
        hook(title, text);
    else
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
}

MessageRecorder::MessageRecorder()
{
    // The hook captures this. Nested recorders must end in reverse order, or a hook of a dead one
    // is put back.
    m_previous = setMessageBoxHook([this](const std::string &title, const std::string &text) {
        m_messages.push_back({title, text, lPgReady()});
        if (onShow)
            onShow(m_messages.back());
    });
}

MessageRecorder::~MessageRecorder()
{
    setMessageBoxHook(std::move(m_previous));
}

} // namespace dravlink::host
