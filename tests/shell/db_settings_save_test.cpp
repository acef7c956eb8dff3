// Saving the settings row: the master password travels bound, so a save the server
// refuses leaves it neither in the box nor in the server's log.

#include "settings/settings_record.h"

#include "app/appsys.h"
#include "dravlink/dravlink.h"
#include "shell/session.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::TestDatabase;

namespace {

// The log of the cluster test.sh started: beside its socket folder.
std::string serverLog()
{
    const char *sock = std::getenv("PGHOST");
    if (!sock)
        return {};
    std::ifstream in(std::string(sock) + "/../server.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TQueryPtr saveOf(const std::string &firmName)
{
    TQueryPtr save = TQuery::New();
    save->Query = settingsSaveTemplate();
    const std::pair<const char *, Value> values[] = {
        {"KliSifra", Value("001")}, {"KliNaziv", Value(firmName)}, {"KliAdresa", Value("")},
        {"KliMesto", Value("")},    {"KliPib", Value("")},         {"KliMb", Value("")},
        {"KliSd", Value("")},       {"KliPdv", Value(false)},      {"KliTekuci", Value("")},
        {"ObjSifra", Value("001")}, {"ObjNaziv", Value("")},       {"ObjAdresa", Value("")},
        {"ObjMesto", Value("")},    {"ObjMaska", Value("")},       {"PosSifra", Value("001")},
        {"PosIbfm", Value("")},     {"PosCp", Value(true)},        {"FpDriver", Value("")},
        {"FpType", Value("")},      {"FpFile", Value("")},         {"FpIp", Value("")},
        {"FpPort", Value(0)},       {"FpSpeed", Value(9600)},      {"NfDriver", Value("")},
        {"NfType", Value("")},      {"NfPort", Value(0)},          {"NfSpeed", Value(9600)},
        {"Present", Value(false)},  {"Persist", Value(false)},     {"Host", Value("")},
        {"Db", Value("")},          {"User", Value("")},           {"Verzija", Value("")},
    };
    for (const auto &[name, value] : values)
        save->SetNoIVar(name, value);
    return save;
}

} // namespace

TEST(SettingsSave, ARefusedSaveLeavesThePasswordOutOfTheBoxAndTheServerLog)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());
    APPSYS();
    DBESYS();
    ASSERT_TRUE(SessionSetUp(db.conninfo()));
    dravlink::host::MessageRecorder boxes;

    // A firm name longer than its column: the server refuses the save.
    const std::string marker = "Refused-settings-save-" + db.name() + std::string(40, 'x');
    const std::string password = "Lz9q'Tw7";
    EXPECT_FALSE(saveSettingsRow(saveOf(marker), password));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages()[0].text.find("Lz9q"), std::string::npos) << boxes.messages()[0].text;
    const std::string log = serverLog();
    ASSERT_NE(log.find(marker), std::string::npos) << "the refused statement is in the log";
    EXPECT_EQ(log.find("Lz9q"), std::string::npos);

    // The same save that fits writes the password as it was typed.
    EXPECT_TRUE(saveSettingsRow(saveOf("Kelvora"), password));
    EXPECT_EQ(db.query("select rtrim(master_pass), rtrim(kli_naziv) from postavka;"), "Lz9q'Tw7|Kelvora");
    EXPECT_EQ(boxes.count(), 1u);
    APPEXIT();
}
