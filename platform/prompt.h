#pragma once

// The prompt service: every message box, question box and file chooser of the
// program goes through prompt(). The GUI installs its boxes at start
// (gui/prompt.h, QtPrompt) and tests install answers of their own
// (gui/scripted_prompt.h), so that drivers and other code below the GUI ask
// without knowing of windows. Texts are program text (CP852).

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kelvora::platform {

// One line of a file chooser's type list: {"BMP - Bitmap image", "*.bmp"}.
struct FileFilter
{
    std::string description;
    std::string pattern;
};

class Prompt
{
public:
    virtual ~Prompt();

    // A notice with one OK button. A line feed (or CR LF) breaks the text.
    virtual void message(QWidget *owner, const std::string &title, const std::string &text) = 0;

    // A question with one push button per caption, in the order given ("~"
    // marks the accelerator letter, ";" breaks the text); the first button has
    // the focus. Returns the number (from 1) of the pressed button, or 0 when
    // the box was closed without one.
    virtual int question(QWidget *owner, const std::string &title, const std::string &text,
                         const std::vector<std::string> &buttons, int sysIcon) = 0;

    // Lets the user choose one existing file. Returns its path in the file
    // system's encoding, or no value when the user cancelled.
    virtual std::optional<std::string> openFileName(QWidget *owner, const std::string &title,
                                                    const std::vector<FileFilter> &filters) = 0;

    // Lets the user name a file to write. Returns its path in the file system's
    // encoding, or no value when the user cancelled (also when a service has
    // no such chooser).
    virtual std::optional<std::string> saveFileName(QWidget *owner, const std::string &title,
                                                    const std::vector<FileFilter> &filters);
};

// The prompt service in use: the one installed last. While none is installed,
// nothing is shown: a notice is dropped, a question counts as closed and a
// file chooser as cancelled.
Prompt &prompt();

// Installs a service and returns the one it replaces; nullptr removes it. The
// caller keeps ownership.
Prompt *setPrompt(Prompt *service);

// Installs a service for the lifetime of the object.
class ScopedPrompt
{
public:
    explicit ScopedPrompt(Prompt &service) : m_previous(setPrompt(&service)) {}
    ~ScopedPrompt() { setPrompt(m_previous); }
    ScopedPrompt(const ScopedPrompt &) = delete;
    ScopedPrompt &operator=(const ScopedPrompt &) = delete;

private:
    Prompt *m_previous;
};

} // namespace kelvora::platform
