/*
 * Stages a text under a name with fpStage, then fpSendStaged, given the same name, copies it out.
 */
#include "drivers/receipt/file_handover.h"

#include "app/appsys.h"
#include "core/file_utils.h"

namespace kelvora::drivers {

std::string fpStagingFolder()
{
    return osPath(SysApp()->get("Path").toText() + "\\Temp");
}

bool fpStage(const std::string &name, const std::string &text)
{
    const std::string staged = fpStagingFolder() + "/" + name;
    if (FILESAVE(staged, text))
        return true;
    // A partial file left here could later be sent as whole.
    FILEDELETE(staged);
    return false;
}

bool fpSendStaged(const std::string &name, const std::string &target)
{
    const std::string staged = fpStagingFolder() + "/" + name;
    const bool copied = FILECOPY(staged, target);
    // After a failed copy, a retry must call fpStage again.
    FILEDELETE(staged);
    return copied;
}

} // namespace kelvora::drivers
