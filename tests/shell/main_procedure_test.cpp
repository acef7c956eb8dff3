/*
 * Runs MAIN against fakes that only log their names, then compares the log and the exit code with
 * what is expected. A test makes a Recorder, sets the answers its session and configuration steps
 * give, and hands fakes() to MAIN. The staged-update flag does not travel through the steps: it is
 * process-wide, so the test that sets it must put it back.
 */
#include "shell/main_procedure.h"

#include "shell/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;

namespace {

// The steps as fakes that write down their names.
struct Recorder
{
    std::vector<std::string> steps;
    bool connected = true;
    bool configured = true;

    // The lambdas hold this Recorder by pointer, so it must outlive the MAIN call. They read
    // connected and configured when the step runs, not when fakes() is called.
    MainSteps fakes()
    {
        MainSteps s;
        s.regionalCheck = [this] { steps.push_back("APPINIT"); };
        s.sessionSetUp = [this] {
            steps.push_back("session");
            return connected;
        };
        s.configuration = [this] {
            steps.push_back("APPCONFIG");
            return configured;
        };
        s.masterLinkOpen = [this] { steps.push_back("link open"); };
        s.mainWindow = [this] { steps.push_back("MAINDISP"); };
        s.masterLinkClose = [this] { steps.push_back("link close"); };
        s.sessionTearDown = [this] { steps.push_back("tear-down"); };
        return s;
    }
};

using Steps = std::vector<std::string>;

} // namespace

TEST(MainProcedure, RunsTheStepsInOrder)
{
    Recorder r;
    EXPECT_EQ(MAIN(r.fakes()), ExitNormal);
    EXPECT_EQ(r.steps, (Steps{"APPINIT", "session", "APPCONFIG", "link open", "MAINDISP", "link close", "tear-down"}));
}

TEST(MainProcedure, WithoutADatabaseOnlyTheRegionalCheckRuns)
{
    Recorder r;
    r.connected = false;
    EXPECT_EQ(MAIN(r.fakes()), ExitNoDatabase);
    // No tear-down is logged either: a session that failed to open is not torn down.
    EXPECT_EQ(r.steps, (Steps{"APPINIT", "session"}));
}

TEST(MainProcedure, IncompleteSettingsEndTheRunWithoutTheMainWindow)
{
    Recorder r;
    r.configured = false;
    EXPECT_EQ(MAIN(r.fakes()), ExitNormal);
    // The session did open, so it is torn down, while the master link was not opened and so is not
    // closed.
    EXPECT_EQ(r.steps, (Steps{"APPINIT", "session", "APPCONFIG", "tear-down"}));
}

TEST(MainProcedure, AStagedUpdateKeepsTheMainWindowShut)
{
    Recorder r;
    setUpdateStagedFlag(dravlink::Value(-1));
    EXPECT_EQ(MAIN(r.fakes()), ExitNormal);
    setUpdateStagedFlag(dravlink::Value(0));
    EXPECT_EQ(r.steps, (Steps{"APPINIT", "session", "APPCONFIG", "tear-down"}));
}
