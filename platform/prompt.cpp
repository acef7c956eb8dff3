/*
 * Keeps one program-wide service pointer: prompt() gives out the service behind it, or else a
 * silent fallback, so callers need no null check.
 */
#include "platform/prompt.h"

namespace kelvora::platform {

namespace {

// What asks while no service is installed: shows nothing.
class SilentPrompt : public Prompt
{
public:
    void message(QWidget *, const std::string &, const std::string &) override {}
    int question(QWidget *, const std::string &, const std::string &, const std::vector<std::string> &,
                 int) override
    {
        return 0;
    }
    std::optional<std::string> openFileName(QWidget *, const std::string &,
                                            const std::vector<FileFilter> &) override
    {
        return std::nullopt;
    }
};

Prompt *g_service = nullptr;

} // namespace

Prompt::~Prompt() = default;

std::optional<std::string> Prompt::saveFileName(QWidget *, const std::string &, const std::vector<FileFilter> &)
{
    return std::nullopt;
}

Prompt &prompt()
{
    static SilentPrompt silent;
    return g_service ? *g_service : silent;
}

// Handing back the old pointer lets installs be nested, provided they are undone in reverse order.
// The pointer has no lock of its own.
Prompt *setPrompt(Prompt *service)
{
    Prompt *previous = g_service;
    g_service = service;
    return previous;
}

} // namespace kelvora::platform
