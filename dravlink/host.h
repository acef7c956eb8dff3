#pragma once

#include "dravlink/date.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dravlink {

class TDravlink;
using TDravlinkPtr = std::shared_ptr<TDravlink>;

// What the library needs from the program that hosts it: the program-wide connection,
// the statement flag, the session's date order and a way to show a message.
// The library has no GUI of its own; the program installs its message box here.
namespace host {

// The program-wide connection `oPg`. Functions given no connection look it up each time
// they run. Empty until the program sets it.
TDravlinkPtr oPg();
void setOPg(TDravlinkPtr connection);

// `lPgReady`: false until the first statement runs and while a statement runs
// (a failed statement's message box included); written only by TDravlink::exec.
bool lPgReady();
void setPgReady(bool ready);

// The order of day, month and year in which dates arrive from the server and are
// shown by the program; DMY ("dd.mm.yyyy", server date style "sql, dmy") unless set.
DateOrder dateOrder();
void setDateOrder(DateOrder order);

// The platform's message box with one OK button: returns when the user has closed it.
// Title and text are CP852; lines are separated by CR LF.
using MessageBoxHook = std::function<void(const std::string &title, const std::string &text)>;
// Installs `hook` and returns the one it replaces. Without a hook the message goes to stderr.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);
void messageBox(const std::string &title, const std::string &text);

// Records every message box while it lives (for tests); restores the previous hook after.
class MessageRecorder
{
public:
    struct Message
    {
        std::string title;
        std::string text;
        bool pgReady; // lPgReady while the box was open
    };

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    const std::vector<Message> &messages() const { return m_messages; }
    size_t count() const { return m_messages.size(); }
    void clear() { m_messages.clear(); }

    // Called while a box is "open", after it has been recorded.
    std::function<void(const Message &)> onShow;

private:
    std::vector<Message> m_messages;
    MessageBoxHook m_previous;
};

} // namespace host
} // namespace dravlink
