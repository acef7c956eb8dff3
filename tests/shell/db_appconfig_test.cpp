// The configuration step against a real database, with the settings editor replaced by a
// stand-in that reports whether it was opened.

#include "shell/appconfig.h"

#include "dravlink/tdravlink.h"
#include "app/appsys.h"
#include "shell/session.h"
#include "incomplete_settings_rows.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::TestDatabase;

namespace {

class AppConfigTest : public ::testing::Test
{
protected:
    void start(const char *templateName)
    {
        db = std::make_unique<TestDatabase>(templateName);
        ASSERT_TRUE(db->created());
        APPSYS();
        DBESYS();
        ASSERT_TRUE(SessionSetUp(db->conninfo()));
    }
    void TearDown() override
    {
        if (oPg())
            APPEXIT();
    }

    std::function<bool()> editor(bool ok)
    {
        return [this, ok] {
            ++editorRuns;
            return ok;
        };
    }

    std::unique_ptr<TestDatabase> db;
    int editorRuns = 0;
};

} // namespace

TEST_F(AppConfigTest, AnEmptyTableGetsThePlaceholderRowAndOpensTheEditor)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_empty");
    ASSERT_EQ(db->query("select count(*) from postavka;"), "0");

    EXPECT_FALSE(APPCONFIG(editor(false)));
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(db->query("select kli_sifra, obj_sifra, pos_sifra from postavka;"), "***|***|***");
    EXPECT_TRUE(SysPos()->GetData().empty()) << "the step never loads a placeholder row";

    // The editor's own result decides; a second start offers the editor again.
    EXPECT_TRUE(APPCONFIG(editor(true)));
    EXPECT_EQ(editorRuns, 2);
    EXPECT_EQ(db->query("select count(*) from postavka;"), "1");
}

// The start-up judges a row as the editor's close does: a row the editor would refuse is
// not taken, whichever setting spoils it.
TEST_F(AppConfigTest, AnyIncompleteRowOpensTheEditor)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    ASSERT_TRUE(db->exec("create table postavka_kept as select * from postavka;"));
    for (const test::IncompleteSettingsRow &c : test::IncompleteSettingsRows) {
        const std::string what = std::string(c.column) + " = " + c.sqlValue;
        ASSERT_TRUE(db->exec("delete from postavka; insert into postavka select * from postavka_kept;"
                             "update postavka set " + std::string(c.column) + "=" + c.sqlValue + ";"));
        editorRuns = 0;
        SysPos()->SetData();
        EXPECT_FALSE(APPCONFIG(editor(false))) << what;
        EXPECT_EQ(editorRuns, 1) << what;
        EXPECT_TRUE(SysPos()->GetData().empty()) << what;
    }
}

TEST_F(AppConfigTest, ACompleteRowIsLoadedWithoutTheEditor)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    // Stars that are not the placeholder itself configure nothing special.
    ASSERT_TRUE(db->exec("update postavka set obj_sifra='** ';"));

    EXPECT_TRUE(APPCONFIG(editor(false)));
    EXPECT_EQ(editorRuns, 0);
    EXPECT_EQ(SysPos()->GetData().size(), 36u);
    EXPECT_EQ(SysPos()->get("Kli_Sifra"), Value("001"));
    EXPECT_EQ(SysPos()->get("Obj_Sifra"), Value("** "));
    EXPECT_EQ(SysPos()->get("pos_driver").toText().substr(0, 6), "FpTest");
    EXPECT_EQ(SysPos()->get("Pos_Port"), Value(1));
    EXPECT_EQ(SysPos()->get("Master_Present"), Value(false));
    EXPECT_FALSE(SysPos()->get("Stamp").isNil());
    EXPECT_EQ(db->query("select count(*) from postavka;"), "1");
}
