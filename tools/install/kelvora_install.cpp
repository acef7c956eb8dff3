// kelvora-install: installs a staged program update after kelvora has ended.
//
//   kelvora-install --plan PLAN [--wait-pid PID] [--wait-ms MS] [--log FILE]
//
// Waits for the program's process to end (at most MS milliseconds, 120000 unless given;
// it gives up, installing nothing, when the program still runs), then carries out the
// plan: the staged files are checked again and replace the program's files all or
// nothing. The log goes to FILE (default: Update.log in the program folder).
// Exit status 0 when installed, 1 when not, 2 for wrong arguments.

#include "platform/update_installer.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    std::string planPath, logPath;
    long pid = 0;
    long waitMs = 120000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--plan")
            planPath = v;
        else if (a == "--wait-pid")
            pid = std::atol(v.c_str());
        else if (a == "--wait-ms")
            waitMs = std::atol(v.c_str());
        else if (a == "--log")
            logPath = v;
        else
            planPath.clear(), i = argc;
    }
    if (planPath.empty() || argc % 2 == 0) {
        std::cerr << "usage: kelvora-install --plan PLAN [--wait-pid PID] [--wait-ms MS] [--log FILE]\n";
        return 2;
    }
    std::ifstream in(planPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto plan = kelvora::platform::readPlanText(text.str());
    if (!plan) {
        std::cerr << "kelvora-install: " << planPath << " is not an installation plan\n";
        return 1;
    }
    if (logPath.empty())
        logPath = plan->programFolder + "/Update.log";
    if (!kelvora::platform::waitForProcessEnd(pid, waitMs)) {
        std::ofstream(logPath, std::ios::app) << "Program još radi; nadogradnja nije instalirana.\n";
        return 1;
    }
    return kelvora::platform::installUpdate(*plan, logPath).installed ? 0 : 1;
}
