// The configuration step against a real database, with the settings editor replaced by a
// stand-in that reports whether it was opened.

#include "shell/appconfig.h"

#include "dravlink/tdravlink.h"
#include "app/appsys.h"
#include "shell/session.h"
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

TEST_F(AppConfigTest, AnyPlaceholderCodeOpensTheEditor)
{
    KELVORA_REQUIRE_DB();
    start("kelvora_demo");
    for (const char *column : {"kli_sifra", "obj_sifra", "pos_sifra"}) {
        ASSERT_TRUE(db->exec("update postavka set kli_sifra='001', obj_sifra='001', pos_sifra='001';"
                             "update postavka set " + std::string(column) + "='***';"));
        editorRuns = 0;
        EXPECT_FALSE(APPCONFIG(editor(false))) << column;
        EXPECT_EQ(editorRuns, 1) << column;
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
