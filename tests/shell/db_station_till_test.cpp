// Several stations on one database: each starts as the till its own file names, with a
// settings row of its own made at its first start, keeps its own device mirror, and is
// refused when it would share an exchange folder with another till.

#include "shell/appconfig.h"

#include "app/appsys.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "gui/scripted_prompt.h"
#include "settings/settings_record.h"
#include "settings/station_till.h"
#include "shell/session.h"
#include "support/test_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::EnvVar;
using kelvora::test::TempFolder;
using kelvora::test::TestDatabase;

namespace {

// Till 002 beside the demo's 001, with the same settings but its device's IBFM.
const std::string SecondTill = "create temp table p as select * from postavka;"
                               "update p set pos_sifra='002', pos_ibfm='TE000002';"
                               "insert into postavka select * from p;";

class StationTillTest : public ::testing::Test
{
protected:
    // The program's own start on the demo till's database, as its role.
    void start()
    {
        db = std::make_unique<TestDatabase>("kelvora_demo");
        ASSERT_TRUE(db->created());
        APPSYS();
        DBESYS();
        ASSERT_TRUE(SessionSetUp(db->conninfo("tovik")));
    }
    void TearDown() override
    {
        if (oPg())
            APPEXIT();
    }

    void stationFile(const std::string &text) { std::ofstream(stationPath) << text; }

    // APPCONFIG with an editor that saves nothing; the boxes shown, joined.
    bool configure()
    {
        prompts.clear();
        return APPCONFIG([this] {
            ++editorRuns;
            return false;
        });
    }
    std::string told() const
    {
        std::string text;
        for (const gui::ScriptedPrompt::Call &call : prompts.calls())
            text += call.text + "\n";
        return text;
    }

    TempFolder folder;
    std::string stationPath = folder.file("station.conf");
    EnvVar station{"KELVORA_STATION", stationPath};
    gui::ScriptedPrompt prompts;
    gui::ScopedPrompt use{prompts};
    std::unique_ptr<TestDatabase> db;
    int editorRuns = 0;
};

} // namespace

TEST_F(StationTillTest, ASecondStationGetsItsOwnRowAtItsFirstStart)
{
    KELVORA_REQUIRE_DB();
    start();

    // No file: the one settings row, as every installation had.
    ASSERT_TRUE(configure());
    EXPECT_EQ(SysPos()->get("Pos_Sifra"), Value("001"));

    // A new station: its row carries the shared settings and no device, and the editor opens.
    stationFile("# kasa u sali\nkasa = 002\n");
    EXPECT_EQ(stationTillCode(), "002");
    EXPECT_FALSE(configure());
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(db->query("select pos_sifra, kli_sifra, trim(kli_naziv), obj_sifra, pos_driver is null, pos_ibfm is null"
                        " from postavka order by pos_sifra;"),
              "001|001|Restoran Kelvora|001|f|f\n002|001|Restoran Kelvora|001|t|t");

    // Completed by the editor: the station starts as till 002 with its own device.
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_type='FILE', pos_ibfm='TE000002',"
                         " pos_file='/srv/fiskal/b' where pos_sifra='002';"));
    ASSERT_TRUE(configure());
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(SysPos()->get("Pos_Sifra"), Value("002"));
    EXPECT_EQ(std::string(SysPos()->get("Pos_Ibfm").toText()), "TE000002");
    EXPECT_EQ(db->query("select count(*) from postavka;"), "2");

    // Where several tills work, a station must say which it is, in a code the editor takes.
    const struct
    {
        const char *file;
        const char *told;
    } refused[] = {
        {"", "nije zadata"},
        {"kasa=0A2\n", "nije ispravna"},
        {"kasa=0021\n", "nije ispravna"},
    };
    for (const auto &c : refused) {
        stationFile(c.file);
        EXPECT_FALSE(configure()) << c.file;
        EXPECT_NE(told().find(c.told), std::string::npos) << told();
    }
    EXPECT_EQ(editorRuns, 1);
}

TEST_F(StationTillTest, TheFirstStationWithACodeTakesThePlaceholderRow)
{
    KELVORA_REQUIRE_DB();
    start();
    ASSERT_TRUE(db->exec("delete from postavka;"));
    stationFile("kasa=003\n");
    EXPECT_FALSE(configure());
    EXPECT_FALSE(configure());
    EXPECT_EQ(db->query("select kli_sifra, obj_sifra, pos_sifra from postavka;"), "***|***|003");
}

TEST_F(StationTillTest, EachTillSeesOnlyItsOwnDeviceMirror)
{
    KELVORA_REQUIRE_DB();
    start();
    const std::string asTill = "set role tovik; set search_path to public, root, funkcije; ";
    // One till on the database: its rows, whether or not the session names it.
    ASSERT_TRUE(db->exec(asTill + "insert into fp_artikli (naziv, plu) values ('Espresso', 1);"));
    ASSERT_TRUE(db->exec(asTill + "set kelvora.kasa to '001'; insert into fp_artikli (naziv, plu) values ('Kafa', 2);"));
    EXPECT_EQ(db->query("select string_agg(kasa || ':' || trim(naziv), ',' order by plu) from fp_artikli;"),
              "001:Espresso,001:Kafa");

    ASSERT_TRUE(db->exec("insert into postavka (kli_sifra, obj_sifra, pos_sifra) values ('001', '001', '002');"));
    ASSERT_TRUE(db->exec(asTill + "set kelvora.kasa to '002'; insert into fp_artikli (naziv, plu) values ('Espresso', 1);"));
    const std::string seen = "select coalesce(string_agg(trim(naziv) || '=' || plu, ',' order by plu), '-') from fp_artikli;";
    EXPECT_EQ(db->query(asTill + "set kelvora.kasa to '001'; " + seen), "Espresso=1,Kafa=2");
    EXPECT_EQ(db->query(asTill + "set kelvora.kasa to '002'; " + seen), "Espresso=1");
    EXPECT_EQ(db->query(asTill + "set kelvora.kasa to '002'; delete from fp_artikli; " + seen), "-");
    EXPECT_EQ(db->query(asTill + "set kelvora.kasa to '001'; " + seen), "Espresso=1,Kafa=2");
    // Nobody writes into another till's mirror, and with several tills a session must name its own.
    EXPECT_FALSE(db->exec(asTill + "set kelvora.kasa to '002'; insert into fp_artikli (kasa, naziv) values ('001', 'Sok');"));
    EXPECT_EQ(db->query(asTill + seen), "-");
}

// The first station, started before it was given a code, goes on with its own device's
// articles while a second station sets itself up.
TEST_F(StationTillTest, TheOneTillKeepsItsMirrorWhileASecondStationArrives)
{
    KELVORA_REQUIRE_DB();
    start();
    ASSERT_TRUE(configure());
    ASSERT_TRUE(dravlink::PGEXEC(Value("insert into fp_artikli (naziv, plu) values ('Espresso', 1);")));
    ASSERT_TRUE(db->exec(SecondTill));
    EXPECT_EQ(dravlink::PGGET(Value("select string_agg(trim(naziv), ',') from fp_artikli;")).toText(), "Espresso");
    ASSERT_TRUE(dravlink::PGEXEC(Value("insert into fp_artikli (naziv, plu) values ('Kafa', 2);")));
    EXPECT_EQ(db->query("select string_agg(kasa || ':' || trim(naziv), ',' order by plu) from fp_artikli;"),
              "001:Espresso,001:Kafa");
}

TEST_F(StationTillTest, TwoTillsNeverShareAnExchangeFolder)
{
    KELVORA_REQUIRE_DB();
    start();
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_type='FILE', pos_file='/srv/fiskal/razmena';"
                         + SecondTill));
    stationFile("kasa=002\n");
    const struct
    {
        const char *driver;
        const char *file;
        bool refused;
    } cases[] = {
        {"FpLink", "/srv/fiskal/razmena", true},
        {"FpLink", "/srv/fiskal/razmena/", true},
        {"FpColibri", "\\srv\\fiskal\\razmena", true},
        {"FpLink", "/srv/fiskal/razmena-2", false},
        // A device whose files do not hang on the key alone.
        {"FpTest", "/srv/fiskal/razmena", false},
    };
    // Rows saved at the same moment: each counts as having the folder first.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.file);
        ASSERT_TRUE(db->exec(std::string("update postavka set pos_driver='") + c.driver + "', pos_file=E'"
                             + std::regex_replace(c.file, std::regex("\\\\"), "\\\\") + "' where pos_sifra='002';"));
        EXPECT_EQ(configure(), !c.refused);
        if (c.refused) {
            EXPECT_NE(told().find(std::string("Folder razmene ") + c.file), std::string::npos) << told();
            EXPECT_NE(told().find("kasa 001"), std::string::npos) << told();
        } else {
            EXPECT_EQ(told(), "");
        }
    }
    // The till set up on the folder earlier goes on; only the later one is refused.
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_file='/srv/fiskal/razmena',"
                         " stamp=stamp + interval '1 minute' where pos_sifra='002';"));
    EXPECT_FALSE(configure());
    stationFile("kasa=001\n");
    EXPECT_TRUE(configure());
}

TEST_F(StationTillTest, TheEditorWritesItsTillsDeviceAndEveryTillsSharedSettings)
{
    KELVORA_REQUIRE_DB();
    start();
    ASSERT_TRUE(db->exec(SecondTill + "update postavka set pos_driver='FpLink' where pos_sifra='002';"));
    TQueryPtr save = TQuery::New();
    save->Query = stationSettingsSaveTemplate("002");
    // Every parameter as the editor gives it: texts, and the switches and numbers they are.
    const std::string text = save->Query;
    const std::regex parameter("\\$([A-Z]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), parameter), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (name == "KLIPDV" || name == "POSCP" || name == "PRESENT" || name == "PERSIST")
            save->SetNoIVar(name, Value(false));
        else if (name == "FPPORT" || name == "NFPORT" || name == "FPSPEED" || name == "NFSPEED")
            save->SetNoIVar(name, Value(1));
        else
            save->SetNoIVar(name, Value(name == "KLINAZIV" ? std::string("Bistro Novi") : name == "POSSIFRA" ? "002" : "x"));
    }
    ASSERT_TRUE(saveSettingsRow(save, "x"));
    EXPECT_EQ(db->query("select pos_sifra, trim(kli_naziv), trim(pos_driver), trim(pos_ibfm) from postavka"
                        " order by pos_sifra;"),
              "001|Bistro Novi|FpTest|TE000001\n002|Bistro Novi|x|x");
    // A code that is no till code writes nothing.
    save->Query = stationSettingsSaveTemplate("1' or '1'='1");
    save->SetNoIVar("KLINAZIV", Value(std::string("Upad")));
    ASSERT_TRUE(saveSettingsRow(save, "x"));
    EXPECT_EQ(db->query("select count(*) from postavka where kli_naziv='Upad';"), "0");
}
