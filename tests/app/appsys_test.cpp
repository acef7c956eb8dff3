/*
 * Tests what APPSYS() sets up at program start: the application record, the position and user
 * records, the connection, the folders, the run-time formats and the lookup queries. Much of this
 * state is global, so the tests first put the clock, folder, environment or formats into a known
 * condition, then call APPSYS() and read the results. The helper objects put the current folder
 * and the environment variables back when they go out of scope.
 */
#include "app/appsys.h"

#include "dravlink/host.h"
#include "platform/clock.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace kelvora;
using dravlink::Value;

namespace {

// Builds the moment from local calendar fields, so the tests give the same date and time in any
// time zone. tm counts years from 1900 and months from 0, hence the subtractions; tm_isdst = -1
// lets mktime() find out whether summer time applies.
platform::Clock::WallTime localWallTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Runs APPSYS in another current folder and goes back.
class InFolder
{
public:
    // The old folder is stored before the change; the destructor could not find its way back
    // otherwise.
    explicit InFolder(const std::filesystem::path &folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// Sets or clears an environment variable for the life of the object.
class EnvVar
{
public:
    // A null value removes the variable, which differs from setting it to an empty text.
    EnvVar(const char *name, const char *value) : m_name(name)
    {
        // The old text is copied at once, because setenv() or unsetenv() may make the pointer from
        // getenv() invalid. If there was none, m_old stays empty and the destructor removes the
        // variable.
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Splits at CR LF and drops the marks: "a\r\nb\r\n" gives "a" and "b", with start ending at 6, the
// text's length. Text left after the last CR LF is not returned but fails the check.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line is not ended by CR LF";
    return out;
}

} // namespace

TEST(AppSys, SysAppHoldsItsMembersInOrderWithTheirStartValues)
{
    APPSYS();
    TTypePtr app = SysApp();

    std::vector<std::string> names;
    // The names come back in upper case and in the order they were added, while the lookups below
    // use mixed case: get() must find a member whatever its case.
    for (const auto &[name, value] : app->GetData())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "DESKTOP", "APP", "IDENT", "GODINA", "PATH", "EXE", "POPIS", "WSID", "WSOS", "WSNAME",
                         "WSUSER", "WSCLIENT", "WSSESSION", "WSIP", "WSPID", "CLRBGROUND", "CLRTEXT", "CLRGROUP",
                         "CLRRACUN", "CLRIZNOS", "CLRZARTIKAL", "MAXKUSUR", "MAXKUSURCEK", "MAXLENGTH", "PARSTRUCT",
                         "ARTSTRUCT", "TARSTRUCT"}));

    const Value ident = app->get("Ident");
    // Stops the test on a wrong size, before the elements are read by position.
    ASSERT_EQ(ident.size(), 3u);
    EXPECT_EQ(ident.at(0).toText(), "KVX");
    EXPECT_EQ(ident.at(1).toText(), "PosKelvora");
    EXPECT_EQ(ident.at(2).toText(), "2.0");

    for (const char *nil : {"DeskTop", "App", "WsIp", "WsPid"})
        EXPECT_TRUE(app->get(nil).isNil()) << nil;
    EXPECT_TRUE(app->get("Popis").isLogical());
    EXPECT_FALSE(app->get("Popis").toBool());
    // An empty text, not Nil as for the members checked above.
    EXPECT_EQ(app->get("WsId"), Value(""));

    const std::pair<const char *, int> numbers[] = {{"ClrBGround", 1}, {"ClrText", 7},   {"ClrGroup", 5},
                                                    {"ClrRacun", 0},   {"ClrIznos", 5},  {"ClrZArtikal", 0},
                                                    {"MaxKusur", 5000}, {"MaxKusurCek", 500}, {"MaxLength", 30}};
    for (const auto &[name, number] : numbers) {
        EXPECT_TRUE(app->get(name).isNumber()) << name;
        EXPECT_EQ(app->get(name).toNumber(), number) << name;
    }
    // The limit is whole, so messages write it as "5000".
    EXPECT_EQ(app->get("MaxKusur").toNumber().toString(), "5000");

    EXPECT_FALSE(app->get("Exe").toText().empty());
    const std::string os = app->get("WsOs").toText();
    // rfind() with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(os.rfind("Product=", 0), 0u);
    EXPECT_NE(os.find("\r\nVersion="), std::string::npos);
    EXPECT_NE(os.find("\r\nBuild="), std::string::npos);
}

TEST(AppSys, RecordsAreMadeNewAndTheConnectionIsTheLibrarys)
{
    APPSYS();
    // Both records get a member, so that the emptiness checked after the second APPSYS() proves
    // something.
    SysPos()->set("Kli_Sifra", "001");
    SysUsr()->set("Sifra", "07");
    // Kept to show that the second start makes another record instead of emptying this one.
    TTypePtr oldPos = SysPos();

    auto connection = dravlink::TDravlink::New();
    setOPg(connection);
    EXPECT_EQ(dravlink::host::oPg(), connection); // the library's functions find it
    // Set to true so that the second APPSYS() has a flag to reset.
    dravlink::host::setPgReady(true);
    EXPECT_TRUE(lPgReady());

    APPSYS();
    EXPECT_NE(SysPos(), oldPos);
    EXPECT_TRUE(SysPos()->GetData().empty());
    EXPECT_TRUE(SysUsr()->GetData().empty());
    EXPECT_EQ(oPg(), nullptr);
    EXPECT_EQ(dravlink::host::oPg(), nullptr);
    EXPECT_FALSE(lPgReady());
}

TEST(AppSys, PathIsTheCurrentFolderWithoutATrailingSeparatorButForTheRoot)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelvora-appsys-test";
    std::filesystem::create_directories(folder);
    {
        InFolder in(folder);
        APPSYS();
        // Compared with current_path() and not with folder, since the system may report the same
        // place by another path when the temporary folder is reached through a symbolic link.
        EXPECT_EQ(SysApp()->get("Path").toText(), std::filesystem::current_path().string());
        EXPECT_NE(SysApp()->get("Path").toText().back(), '/');
    }
    {
        // The root is the one path that keeps its separator: without it, nothing would be left.
        InFolder in("/");
        APPSYS();
        EXPECT_EQ(SysApp()->get("Path").toText(), "/");
    }
    std::filesystem::remove(folder);
}

// The update's folder is the program file's, wherever the program was started.
TEST(AppSys, TheProgramFolderIsTheProgramFilesFolder)
{
    // On Linux this link names the running program file, which gives the expected folder without
    // asking the code under test.
    const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    {
        InFolder in("/");
        APPSYS();
        EXPECT_EQ(programFolder(), own.string());
        EXPECT_EQ(SysApp()->get("Path").toText(), "/");
    }
    setProgramFolder("/elsewhere");
    EXPECT_EQ(programFolder(), "/elsewhere");
    // An empty text withdraws the folder set above, so the program file's own folder counts again,
    // for later tests too.
    setProgramFolder("");
    EXPECT_EQ(programFolder(), own.string());
}

TEST(AppSys, BusinessYearIsTakenOnceAtStart)
{
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    // Two seconds before the new year, so that a small step of the clock changes the year.
    clock.setWallTime(localWallTime(2024, 12, 31, 23, 59, 58));

    APPSYS();
    EXPECT_EQ(SysApp()->get("Godina"), Value("2024"));

    // The date below proves that the clock has passed midnight; Godina must still hold the year
    // read at the start.
    clock.advance(3000);
    EXPECT_EQ(computerTime().date, dravlink::Date::fromYmd(2025, 1, 1));
    EXPECT_EQ(SysApp()->get("Godina"), Value("2024"));
}

TEST(AppSys, WorkstationDataComeFromTheEnvironment)
{
    // The variables must be set before APPSYS(), which copies them into the record. CLIENTNAME is
    // removed to show that a missing variable gives an empty text.
    EnvVar name("COMPUTERNAME", "KASA-1");
    EnvVar user("USERNAME", "konobar");
    EnvVar client("CLIENTNAME", nullptr);
    EnvVar session("SESSIONNAME", "Console");
    APPSYS();
    EXPECT_EQ(SysApp()->get("WsName"), Value("KASA-1"));
    EXPECT_EQ(SysApp()->get("WsUser"), Value("konobar"));
    EXPECT_EQ(SysApp()->get("WsClient"), Value(""));
    EXPECT_EQ(SysApp()->get("WsSession"), Value("Console"));
}

TEST(AppSys, RunTimeFormats)
{
    // Date order and locale start out different from what is expected, so the checks fail unless
    // APPSYS() changes them: the German locale would write 1.234.567,50.
    dravlink::host::setDateOrder(dravlink::DateOrder::YMD);
    QLocale::setDefault(QLocale(QLocale::German));
    APPSYS();

    const RunTimeFormats &f = runTimeFormats();
    EXPECT_EQ(f.dateFormat, "dd.mm.yyyy");
    EXPECT_EQ(f.epoch, 1991);
    EXPECT_EQ(f.timeFormat, "HH:MM:SS");
    EXPECT_EQ(f.decimalSeparator, '.');
    EXPECT_EQ(f.thousandsSeparator, ',');

    EXPECT_EQ(dravlink::host::dateOrder(), dravlink::DateOrder::DMY);
    EXPECT_EQ(QLocale().toString(1234567.5, 'f', 2), "1,234,567.50");
    // With the epoch 1991, two-digit years stand for 1991 to 2090; 91 and 90 are the two ends of
    // that range.
    EXPECT_EQ(dravlink::Date::parse("17.05.91"), dravlink::Date::fromYmd(1991, 5, 17));
    EXPECT_EQ(dravlink::Date::parse("17.05.90"), dravlink::Date::fromYmd(2090, 5, 17));
}

TEST(AppSys, ComputerTimeComesFromTheProgramsClock)
{
    platform::FakeClock clock;
    platform::ScopedClock use(clock);
    // The 999 milliseconds show that the time is cut to whole seconds: rounding would give
    // 07:08:10. The seconds count from midnight, 25200 + 480 + 9 = 25689.
    clock.setWallTime(localWallTime(2024, 3, 5, 7, 8, 9) + std::chrono::milliseconds(999));

    const ComputerTime now = computerTime();
    EXPECT_EQ(now.date, dravlink::Date::fromYmd(2024, 3, 5));
    EXPECT_EQ(now.time, "07:08:09");
    EXPECT_EQ(now.seconds, 7 * 3600 + 8 * 60 + 9);
}

TEST(AppSys, LookupTemplatesTakeTheTypedTextOnlyAsALiteral)
{
    APPSYS();
    const auto member = [](const char *record, const char *name) {
        return SysApp()->get(record).get(name).toText();
    };

    const std::vector<std::string> parSearch = lines(member("ParStruct", "QuerySearch"));
    ASSERT_EQ(parSearch.size(), 4u);
    EXPECT_EQ(parSearch[0], "select 'ID:'||sifra as id, pib, naziv, adresa, mesto, mb");
    EXPECT_EQ(parSearch[1], "from partneri");
    // The '%' signs are joined to $BUFFER by the database, so the template itself holds just the
    // placeholder, and the same typed text serves the exact comparisons and the name search.
    EXPECT_EQ(parSearch[2], "where 'ID:'||sifra=$BUFFER or sifra=$BUFFER or pib=$BUFFER"
                            " or to_ascii(funkcije.sr_mala(naziv)) like to_ascii(funkcije.sr_mala('%'||$BUFFER||'%'))");
    EXPECT_EQ(parSearch[3], "order by sifra;");
    // QueryReturn takes the id that QuerySearch gives, such as 'ID:12' for the code 12. The prefix
    // keeps a chosen row apart from a typed 12, which could also match a pib.
    EXPECT_EQ(lines(member("ParStruct", "QueryReturn")),
              (std::vector<std::string>{"select 'ID:'||sifra as sifra, naziv, pib, adresa, mesto", "from partneri",
                                        "where 'ID:'||sifra=$BUFFER;"}));

    const std::vector<std::string> artSearch = lines(member("ArtStruct", "QuerySearch"));
    ASSERT_EQ(artSearch.size(), 4u);
    EXPECT_EQ(artSearch[0], "select 'ID:'||sifra as id, orgsifra as sifra, naziv, jm, tarifa as t, cena");
    EXPECT_EQ(artSearch[1], "from artikli");
    // Bar codes are looked up in a subquery, so an article with several of them still gives one
    // row, which a join might repeat.
    EXPECT_EQ(artSearch[2], "where 'ID:'||sifra=$BUFFER or orgsifra=$BUFFER"
                            " or to_ascii(funkcije.sr_mala(naziv)) like to_ascii(funkcije.sr_mala('%'||$BUFFER||'%'))"
                            " or sifra in (select sifra from artikli_barkod where barkod=$BUFFER)");
    EXPECT_EQ(artSearch[3], "order by oem2ansi(naziv) collate funkcije.srpski;");
    EXPECT_EQ(lines(member("ArtStruct", "QueryReturn")),
              (std::vector<std::string>{"select 'ID:'||sifra as sifra, orgsifra, naziv, jm, tarifa, cena",
                                        "from artikli", "where 'ID:'||sifra=$BUFFER;"}));

    const Value tarifs = SysApp()->get("TarStruct");
    // TarStruct is a query object and not a record of templates, so its type is checked before
    // toObject() is used.
    ASSERT_TRUE(tarifs.isObject());
    EXPECT_EQ(tarifs.toObject()->className(), "TQuery");
    EXPECT_EQ(lines(tarifs.get("Query").toText()),
              (std::vector<std::string>{"select sifra||' '||stopa||'% '||naziv as naziv, sifra, stopa",
                                        "from tarife", "order by sifra;"}));
}
