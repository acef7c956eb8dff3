#pragma once

// A prompt service for tests: shows nothing, records every box (title, text,
// buttons) and gives the answers the test chose, in order.
//
//     ScriptedPrompt answers;
//     ScopedPrompt use(answers);
//     answers.answer(cp852("Da"));
//     ... code under test asks ...
//     EXPECT_EQ(answers.last().text, cp852("Obrisati artikal ?"));

#include "gui/prompt.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvora::gui {

class ScriptedPrompt : public Prompt
{
public:
    enum class Kind { Message, Question, OpenFile, SaveFile };

    struct Call
    {
        Kind kind = Kind::Message;
        QWidget *owner = nullptr;
        std::string title;
        std::string text;
        std::vector<std::string> buttons; // questions
        int sysIcon = 0;                  // questions
        std::vector<FileFilter> filters;  // file choosers
        int answer = 0;                   // what a question returned
    };

    // The next question is answered with this button number (0: closed).
    void answer(int button);
    // The next question is answered with the button of this caption (CP852,
    // compared with and without its "~"); a caption the box lacks counts as
    // closing it and is reported by mismatches().
    void answer(const std::string &caption);
    // The next file chooser returns this path, or no value (cancelled).
    void chooseFile(std::optional<std::string> path);

    // Called at every box, before it is answered, as if the user looked at it.
    void onCall(std::function<void(const Call &)> observer) { m_observer = std::move(observer); }

    const std::vector<Call> &calls() const { return m_calls; }
    const Call &last() const { return m_calls.back(); }
    bool empty() const { return m_calls.empty(); }
    void clear();

    // Questions and file choosers that found no scripted answer (they were
    // answered as closed or cancelled), and captions a box did not have.
    int unanswered() const { return m_unanswered; }
    int mismatches() const { return m_mismatches; }
    // Scripted answers that nobody asked for yet.
    std::size_t pendingAnswers() const { return m_questionAnswers.size() + m_fileAnswers.size(); }

    void message(QWidget *owner, const std::string &title, const std::string &text) override;
    int question(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon) override;
    std::optional<std::string> openFileName(QWidget *owner, const std::string &title,
                                            const std::vector<FileFilter> &filters) override;
    std::optional<std::string> saveFileName(QWidget *owner, const std::string &title,
                                            const std::vector<FileFilter> &filters) override;

private:
    std::optional<std::string> fileChooser(Kind kind, QWidget *owner, const std::string &title,
                                           const std::vector<FileFilter> &filters);
    std::deque<std::variant<int, std::string>> m_questionAnswers;
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::vector<Call> m_calls;
    std::function<void(const Call &)> m_observer;
    int m_unanswered = 0;
    int m_mismatches = 0;
};

} // namespace kelvora::gui
