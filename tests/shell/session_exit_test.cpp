// The exit step without a database: it only disconnects what is connected, and starts the
// installation script only when an update is staged.

#include "shell/session.h"

#include "dravlink/decimal.h"
#include "dravlink/tdravlink.h"
#include "gui/scripted_prompt.h"
#include "app/appsys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Value;

namespace {

// Puts a list in place of the script host, so a test can see which script APPEXIT asks for.
class ExitStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        APPSYS();
        DBESYS();
        setScriptHostStarter([this](const std::string &script) { started.push_back(script); });
    }
    void TearDown() override
    {
        // The starter captures this fixture, which dies after each test; left in place, it would
        // push into a destroyed vector. The flag is process-wide too and would reach the next
        // test.
        setScriptHostStarter(nullptr);
        setUpdateStagedFlag(Value(0));
    }

    std::vector<std::string> started;
};

} // namespace

TEST_F(ExitStepTest, DatabaseSetUpMakesAnUnconnectedConnection)
{
    ASSERT_NE(oPg(), nullptr);
    EXPECT_FALSE(oPg()->Connected());
    EXPECT_EQ(updateStagedFlag(), Value(0));
}

TEST_F(ExitStepTest, WithoutAStagedUpdateNoScriptStarts)
{
    APPEXIT();
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(oPg()->Connected());
}

TEST_F(ExitStepTest, AStagedUpdateStartsTheInstallationScript)
{
    // The flag is judged by its numeric value: the integer -1 and the decimal -1.0 both count as
    // staged, while 1, tried after the loop, does not.
    const Value staged[] = {Value(-1), Value(dravlink::Decimal::parse("-1.0"))};
    for (const Value &flag : staged) {
        started.clear();
        setUpdateStagedFlag(flag);
        APPEXIT();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0], programFolder() + "/Update/Update.plan");
    }
    started.clear();
    setUpdateStagedFlag(Value(1));
    APPEXIT();
    EXPECT_TRUE(started.empty());
}

TEST_F(ExitStepTest, AnUnreachableDatabaseIsReportedAndLeavesNoConnection)
{
    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt use(prompts);
    // A host that begins with a slash is a socket folder to the client library. This one does not
    // exist, so the attempt fails without any network.
    EXPECT_FALSE(SessionSetUp("host=/nonexistent/kelvora port=1 dbname=nothing connect_timeout=2"));
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.last().title, "Paznja");
    EXPECT_EQ(prompts.last().text, "Inicijalizacija baze nije moguca !");
    EXPECT_FALSE(oPg()->Connected());
    // The exit step must also get through when the connection was never opened.
    APPEXIT();
}
