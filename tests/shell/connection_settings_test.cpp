/*
 * Checks how the program arrives at its PostgreSQL connection text: the quoting of one value, the
 * choice of the settings file, and the merging of that file, the environment and the built-in
 * defaults. Each test shapes the environment through scoped EnvVar objects and writes any settings
 * file into a TempFolder, so the overrides must stay alive until the function under test has been
 * called.
 */
#include "settings/connection_settings.h"

#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kelvora;
using kelvora::test::EnvVar;
using kelvora::test::TempFolder;

TEST(ConnectionSettings, ValuesAreQuotedSoThatNoKeywordCanBeAdded)
{
    // The last case runs both escapes together: a backslash is doubled and a quote gets a
    // backslash before it, so the two characters \' become four between the outer quotes.
    const std::pair<const char *, const char *> cases[] = {
        {"", "''"},
        {"kasa", "'kasa'"},
        {"two words", "'two words'"},
        {"it's", "'it\\'s'"},
        {"C:\\baza", "'C:\\\\baza'"},
        {"x' host=evil", "'x\\' host=evil'"},
        {"\\'", "'\\\\\\''"},
    };
    for (const auto &[value, quoted] : cases)
        EXPECT_EQ(conninfoValue(value), quoted) << value;
}

TEST(ConnectionSettings, TheSettingsFileIsNamedByKelvoraConfOrTheConfigFolder)
{
    {
        EnvVar conf("KELVORA_CONF", "/etc/kelvora-test.conf");
        EXPECT_EQ(connectionSettingsFile(), "/etc/kelvora-test.conf");
    }
    // From here on the variable counts as unset, which lets the folder lookup be reached; the
    // inner blocks keep one override from leaking into the next lookup.
    EnvVar conf("KELVORA_CONF", nullptr);
    {
        EnvVar xdg("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ(connectionSettingsFile(), "/srv/config/kelvora/kelvora.conf");
    }
    EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    EnvVar home("HOME", "/home/kasa");
    EXPECT_EQ(connectionSettingsFile(), "/home/kasa/.config/kelvora/kelvora.conf");
}

TEST(ConnectionSettings, TheFileGivesTheWholeConnectionText)
{
    TempFolder folder;
    const std::string path = folder.file("kelvora.conf");
    std::ofstream(path) << "# the till's database\n"
                           "host=db.lokal port=5433\n"
                           "\n"
                           "   dbname=kasa2 user=kasir  \n";
    EnvVar conf("KELVORA_CONF", path);
    // PGHOST is set but must not show up: a file with settings replaces the environment entirely.
    // The expected text also shows the comment and blank line dropped and the remaining lines
    // trimmed and joined by one blank.
    EnvVar host("PGHOST", "/run/elsewhere");
    EXPECT_EQ(connectionText(), "host=db.lokal port=5433 dbname=kasa2 user=kasir");
}

TEST(ConnectionSettings, WithoutAFileTheDefaultsFillWhatTheEnvironmentLeavesOpen)
{
    TempFolder folder;
    EnvVar conf("KELVORA_CONF", folder.file("missing.conf"));
    struct Case
    {
        const char *host, *port, *database, *user, *password;
        const char *expected;
    };
    // A key is written only where its variable is unset, because libpq reads the PG variables
    // itself for keys missing from the text. With just PGPORT set, the text has no port but
    // carries the other four defaults; with all five set it is empty.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr,
         "host=localhost port=5432 dbname=kasa user=tovik password=qm4rtz"},
        // As run.sh starts the program against its private cluster.
        {"/home/k/.local/share/kelvora/sock", "40001", "kasa", "tovik", nullptr, "password=qm4rtz"},
        {nullptr, "6543", nullptr, nullptr, nullptr, "host=localhost dbname=kasa user=tovik password=qm4rtz"},
        {"h", "1", "d", "u", "p", ""},
    };
    for (const Case &c : cases) {
        EnvVar host("PGHOST", c.host);
        EnvVar port("PGPORT", c.port);
        EnvVar database("PGDATABASE", c.database);
        EnvVar user("PGUSER", c.user);
        EnvVar password("PGPASSWORD", c.password);
        EXPECT_EQ(connectionText(), c.expected);
    }
}

TEST(ConnectionSettings, AnEmptyFileCountsAsNone)
{
    TempFolder folder;
    const std::string path = folder.file("kelvora.conf");
    // A file holding only a comment and a blank line yields no settings, so the result is the one
    // for a missing file: the four variables set below are left out and only the password default
    // remains.
    std::ofstream(path) << "# nothing set yet\n\n";
    EnvVar conf("KELVORA_CONF", path);
    EnvVar host("PGHOST", "h"), port("PGPORT", "1"), database("PGDATABASE", "d"), user("PGUSER", "u");
    EnvVar password("PGPASSWORD", nullptr);
    EXPECT_EQ(connectionText(), "password=qm4rtz");
}
