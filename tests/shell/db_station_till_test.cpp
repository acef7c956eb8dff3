// Several stations on one database: each starts as the till its own file names, with a
// settings row of its own made at its first start, keeps its own device mirror, and is
// refused when it would share an exchange folder with another till.

#include "shell/appconfig.h"

#include "app/appsys.h"
#include "app/till_session.h"
#include "core/tquery.h"
#include "dravlink/host.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "gui/scripted_prompt.h"
#include "settings/settings_record.h"
#include "settings/station_till.h"
#include "shell/session.h"
#include "support/test_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// The editor's save of a station's till: every parameter as the editor gives it (texts,
// and the switches and numbers they are), the till's code and the firm's name as given.
TQueryPtr editorSave(const std::string &till, const std::string &posSifra, const std::string &firm)
{
    TQueryPtr save = TQuery::New();
    save->Query = stationSettingsSaveTemplate(till);
    const std::string text = save->Query;
    const std::regex parameter("\\$([A-Z]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), parameter), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (name == "KLIPDV" || name == "POSCP" || name == "PRESENT" || name == "PERSIST")
            save->SetNoIVar(name, Value(false));
        else if (name == "FPPORT" || name == "NFPORT" || name == "FPSPEED" || name == "NFSPEED")
            save->SetNoIVar(name, Value(1));
        else
            save->SetNoIVar(name, Value(name == "KLINAZIV" ? firm : name == "POSSIFRA" ? posSifra : std::string("x")));
    }
    return save;
}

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
    const std::string exchange = folder.file("razmena");
    std::filesystem::create_directory(exchange);
    std::filesystem::create_directory_symlink(exchange, folder.file("veza"));
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_type='FILE', pos_file='" + exchange + "';"
                         + SecondTill));
    // Till 001 starts first on the folder and takes it.
    stationFile("kasa=001\n");
    ASSERT_TRUE(configure());
    stationFile("kasa=002\n");
    const struct
    {
        const char *driver;
        std::string file;
        bool refused;
    } cases[] = {
        {"FpLink", exchange, true},
        {"FpLink", exchange + "/", true},
        {"FpColibri", exchange + "/../razmena", true},
        // Another name of the same folder.
        {"FpLink", folder.file("veza"), true},
        {"FpLink", exchange + "-2", false},
        // A device whose files do not hang on the key alone.
        {"FpTest", exchange, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.file);
        ASSERT_TRUE(db->exec(std::string("update postavka set pos_driver='") + c.driver + "', pos_file='" + c.file
                             + "' where pos_sifra='002';"));
        EXPECT_EQ(configure(), !c.refused);
        if (c.refused) {
            EXPECT_NE(told().find("Folder razmene " + c.file), std::string::npos) << told();
            EXPECT_NE(told().find("kasa 001"), std::string::npos) << told();
        } else {
            EXPECT_EQ(told(), "");
        }
    }
    // A settings save (every row's stamp the same moment) changes nothing of who had it first.
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_file='" + folder.file("veza")
                         + "' where pos_sifra='002'; update postavka set stamp=now();"));
    EXPECT_FALSE(configure());
    stationFile("kasa=001\n");
    EXPECT_TRUE(configure()) << told();
    // Once till 001 works on another folder, the folder is free for 002.
    ASSERT_TRUE(db->exec("update postavka set pos_file='" + exchange + "-3' where pos_sifra='001';"));
    stationFile("kasa=002\n");
    EXPECT_TRUE(configure()) << told();
    stationFile("kasa=001\n");
    ASSERT_TRUE(db->exec("update postavka set pos_file='" + exchange + "' where pos_sifra='001';"));
    EXPECT_FALSE(configure());
    EXPECT_NE(told().find("kasa 002"), std::string::npos) << told();
}

// The station file: the key in any case, blanks and tabs anywhere around; one till however
// its code is written; anything else refused before the database is asked anything.
TEST_F(StationTillTest, TheStationFileNamesItsTillHoweverWritten)
{
    KELVORA_REQUIRE_DB();
    start();
    const struct
    {
        const char *file;
        const char *code;
    } read[] = {
        {"kasa=001\n", "001"},     {"kasa=1\n", "001"},          {"KASA = 01\r\n", "001"},
        {" \tKasa\t=\t3 \t\n", "003"}, {"# kasa u sali\nkasa2=9\nkasa=12\n", "012"},
    };
    for (const auto &c : read) {
        stationFile(c.file);
        EXPECT_EQ(stationTillCode(), c.code) << c.file;
        EXPECT_EQ(stationTillProblem(), "") << c.file;
    }
    // Till 003 however its file writes it: its receipts' keys and its row are one till's.
    stationFile("kasa=3\n");
    EXPECT_FALSE(configure());
    stationFile("kasa = 003\n");
    EXPECT_FALSE(configure());
    EXPECT_EQ(db->query("select string_agg(pos_sifra, ',' order by pos_sifra) from postavka;"), "001,003");

    for (const char *wrong : {"kasa=0A2\n", "kasa=0021\n", "kasa=\n", "kasa=-1\n", "kasa=1 2\n"}) {
        stationFile(wrong);
        EXPECT_NE(stationTillProblem(), "") << wrong;
        EXPECT_FALSE(configure()) << wrong;
        EXPECT_NE(told().find("nije ispravna"), std::string::npos) << told();
        EXPECT_NE(told().find(stationPath), std::string::npos) << told();
    }
    EXPECT_EQ(db->query("select count(*) from postavka;"), "2");
}

// A first start's placeholder row becomes the first coded station's; a station without a
// code that works as the one till saves its own row after a second till joined.
TEST_F(StationTillTest, TheOneTillsRowIsTakenOverAndSavedAsItsOwn)
{
    KELVORA_REQUIRE_DB();
    start();
    ASSERT_TRUE(db->exec("update postavka set pos_sifra='***';"));
    stationFile("kasa=004\n");
    ASSERT_TRUE(configure()) << told();
    EXPECT_EQ(db->query("select pos_sifra, trim(pos_ibfm) from postavka;"), "004|TE000001");

    stationFile("");
    ASSERT_TRUE(configure());
    EXPECT_EQ(stationWorkingTill(), "004");
    ASSERT_TRUE(db->exec("insert into postavka (kli_sifra, obj_sifra, pos_sifra) values ('001', '001', '005');"));
    dravlink::host::MessageRecorder boxes;
    const TQueryPtr save = editorSave(stationWorkingTill(), "004", "x");
    EXPECT_TRUE(saveSettingsRow(save, "x"));
    EXPECT_EQ(boxes.count(), 0u) << (boxes.count() ? boxes.messages()[0].text : "");
    EXPECT_EQ(db->query("select pos_sifra, trim(pos_driver) from postavka order by pos_sifra;"), "004|x\n005|");

    // A save that fails says why in words, never the statement.
    save->SetNoIVar("POSSIFRA", Value(std::string("005")));
    EXPECT_FALSE(saveSettingsRow(save, "x"));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.messages()[0].text.find("POS ID"), std::string::npos) << boxes.messages()[0].text;
    EXPECT_EQ(boxes.messages()[0].text.find("update"), std::string::npos) << boxes.messages()[0].text;
}

// The till is the session's: a reconnect takes it back; when another process took it
// meanwhile, this one does no fiscal work and says why.
TEST_F(StationTillTest, AReconnectTakesTheTillBackOrStopsFiscalWork)
{
    KELVORA_REQUIRE_DB();
    start();
    stationFile("kasa=001\n");
    ASSERT_TRUE(configure());
    const auto holder = [&] { return db->query("select funkcije.kasa_sesija('001');"); };
    const auto ownPid = [] { return dravlink::PGGET(Value("select pg_backend_pid()::text;")).toText(); };
    EXPECT_EQ(holder(), ownPid());

    dravlink::host::MessageRecorder boxes;
    ASSERT_TRUE(db->exec("select pg_terminate_backend(" + ownPid() + ", 10000);"));
    EXPECT_FALSE(dravlink::PGEXEC(Value("select 1;")));
    EXPECT_EQ(holder(), ownPid());
    EXPECT_EQ(heldTill(), "001");
    EXPECT_FALSE(tillLost());
    ASSERT_EQ(boxes.count(), 1u) << "the lost-session box alone";

    // Another process of till 001 starts while this one's session is gone.
    const dravlink::TDravlinkPtr other = dravlink::TDravlink::New();
    ASSERT_TRUE(other->connect(db->conninfo("tovik")));
    ASSERT_TRUE(db->exec("select pg_terminate_backend(" + ownPid() + ", 10000);"));
    ASSERT_EQ(dravlink::PGGET(other, Value("select funkcije.kasa_zauzmi('001')::text;")).toText(), "true");
    boxes.clear();
    EXPECT_FALSE(dravlink::PGEXEC(Value("select 1;")));
    EXPECT_TRUE(tillLost());
    EXPECT_EQ(heldTill(), "");
    std::string shown;
    for (const auto &m : boxes.messages())
        shown += m.text + "\n";
    EXPECT_NE(shown.find("kasa 001"), std::string::npos) << shown;
    other->disconnect();
}

TEST_F(StationTillTest, TheEditorWritesItsTillsDeviceAndEveryTillsSharedSettings)
{
    KELVORA_REQUIRE_DB();
    start();
    ASSERT_TRUE(db->exec(SecondTill + "update postavka set pos_driver='FpLink' where pos_sifra='002';"));
    const TQueryPtr save = editorSave("002", "002", "Bistro Novi");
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
