#pragma once

// The program's boxes of the prompt service (platform/prompt.h): the program
// installs QtPrompt at start, tests answer through ScriptedPrompt. Texts are
// program text (CP852).

#include "platform/prompt.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvora::gui {

// The service itself lives below the GUI (platform/prompt.h); screens name it
// as gui:: like the rest of their helpers.
using platform::FileFilter;
using platform::Prompt;
using platform::prompt;
using platform::ScopedPrompt;
using platform::setPrompt;

// The program's boxes, made with Qt widgets; installed for the whole run by main.
class QtPrompt : public Prompt
{
public:
    void message(QWidget *owner, const std::string &title, const std::string &text) override;
    int question(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon) override;
    std::optional<std::string> openFileName(QWidget *owner, const std::string &title,
                                            const std::vector<FileFilter> &filters) override;
    std::optional<std::string> saveFileName(QWidget *owner, const std::string &title,
                                            const std::vector<FileFilter> &filters) override;
};

// Helpers of the Qt boxes, also for other windows that show such texts.

// "~Ok" -> "&Ok": the accelerator mark of a caption in Qt's form.
std::string captionMnemonic(const std::string &caption);

// The lines of a question text: ";" separates them, an empty line stays as a
// blank line, a trailing ";" adds none, and an empty text has no lines.
std::vector<std::string> splitQuestionText(const std::string &text);

} // namespace kelvora::gui
