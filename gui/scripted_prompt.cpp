/*
 * Stands in for the user at the boxes a program opens: each request becomes a Call record, and its
 * answer comes from queues the test filled beforehand. Questions and file choosers have separate
 * queues, so answers are ordered only among their own kind. The observer sees a record before the
 * queue is looked at, so it can still add the answer itself. Two counters tell the test about
 * requests that found no answer and captions that matched no button.
 */
#include "gui/scripted_prompt.h"

#include <algorithm>

namespace kelvora::gui {

namespace {

std::string withoutMnemonic(const std::string &caption)
{
    // "~Da" becomes "Da"; a tilde is dropped wherever it stands.
    std::string out = caption;
    out.erase(std::remove(out.begin(), out.end(), '~'), out.end());
    return out;
}

} // namespace

void ScriptedPrompt::answer(int button)
{
    m_questionAnswers.emplace_back(button);
}

void ScriptedPrompt::answer(const std::string &caption)
{
    m_questionAnswers.emplace_back(caption);
}

void ScriptedPrompt::chooseFile(std::optional<std::string> path)
{
    m_fileAnswers.push_back(std::move(path));
}

// The observer stays installed; only the records, the queues and the counters are reset.
void ScriptedPrompt::clear()
{
    m_calls.clear();
    m_questionAnswers.clear();
    m_fileAnswers.clear();
    m_unanswered = 0;
    m_mismatches = 0;
}

void ScriptedPrompt::message(QWidget *owner, const std::string &title, const std::string &text)
{
    Call call;
    call.kind = Kind::Message;
    call.owner = owner;
    call.title = title;
    call.text = text;
    if (m_observer)
        m_observer(call);
    m_calls.push_back(std::move(call));
}

int ScriptedPrompt::question(QWidget *owner, const std::string &title, const std::string &text,
                             const std::vector<std::string> &buttons, int sysIcon)
{
    Call call;
    call.kind = Kind::Question;
    call.owner = owner;
    call.title = title;
    call.text = text;
    call.buttons = buttons;
    call.sysIcon = sysIcon;
    if (m_observer)
        m_observer(call);

    // 0 means closed without a button, since buttons count from 1.
    int result = 0;
    if (m_questionAnswers.empty()) {
        ++m_unanswered;
    } else {
        // A copy, because pop_front destroys the element a reference would name.
        const std::variant<int, std::string> next = m_questionAnswers.front();
        m_questionAnswers.pop_front();
        if (const int *number = std::get_if<int>(&next)) {
            result = *number;
        } else {
            const std::string &wanted = std::get<std::string>(next);
            // With the buttons "~Da" and "~Ne", the wanted caption "Ne" matches at i = 1 and gives
            // 2. The first match wins if captions repeat.
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                if (buttons[i] == wanted || withoutMnemonic(buttons[i]) == withoutMnemonic(wanted)) {
                    result = static_cast<int>(i) + 1;
                    break;
                }
            }
            // The answer is used up even when no caption fits, so the next question takes the next
            // one. An answer given as the number 0 is a chosen close and is not counted here.
            if (result == 0)
                ++m_mismatches;
        }
    }
    call.answer = result;
    // Stored after the answer is known, so that the record carries it; the observer saw the record
    // with answer still 0.
    m_calls.push_back(std::move(call));
    return result;
}

std::optional<std::string> ScriptedPrompt::openFileName(QWidget *owner, const std::string &title,
                                                        const std::vector<FileFilter> &filters)
{
    return fileChooser(Kind::OpenFile, owner, title, filters);
}

std::optional<std::string> ScriptedPrompt::saveFileName(QWidget *owner, const std::string &title,
                                                        const std::vector<FileFilter> &filters)
{
    return fileChooser(Kind::SaveFile, owner, title, filters);
}

std::optional<std::string> ScriptedPrompt::fileChooser(Kind kind, QWidget *owner, const std::string &title,
                                                       const std::vector<FileFilter> &filters)
{
    Call call;
    call.kind = kind;
    call.owner = owner;
    call.title = title;
    call.filters = filters;
    if (m_observer)
        m_observer(call);
    m_calls.push_back(std::move(call));

    // A queued entry without a path is a scripted cancel and is not counted. An empty queue gives
    // the caller the same result but raises the counter.
    if (m_fileAnswers.empty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    std::optional<std::string> path = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    return path;
}

} // namespace kelvora::gui
