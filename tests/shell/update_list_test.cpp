// The update list's grammar, the names it refuses, stamps and the choice of new files.

#include "shell/update_list.h"

#include "platform/update_installer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace kelvora;
using dravlink::Date;

namespace {

// Sixty-four characters, the length of a SHA-256 digest written in hexadecimal.
const std::string Digest(64, 'a');

// Builds the text of one list entry. Nothing is escaped, so a test can put a quote or a tab into
// the name and have it reach the parser as it is.
std::string entry(const std::string &name, const std::string &date = "2012-03-01",
                  const std::string &time = "10:00:01", const std::string &size = "20480")
{
    return "{\"" + name + "\"," + size + ",\"" + date + "\",\"" + time + "\",\"" + Digest + "\"}";
}

// Builds an entry directly, without the parser. Size and digest are fixed because the choice tests
// vary only the name and the stamp.
UpdateEntry listed(const std::string &name, Date date, const std::string &time)
{
    return {name, dravlink::Decimal(1), date, time, Digest};
}

} // namespace

TEST(UpdateList, ReadsOneLineAndManyLinesAlike)
{
    const std::string oneLine = "{" + entry("pos.so") + "," + entry("kelvora", "20120302", "08:00:00") + "}";
    // The same two entries with blanks, a tab and line ends between the marks; both texts must
    // give the same list.
    const std::string manyLines = " {\r\n" + entry("pos.so") + " ,\r\n\t" + entry("kelvora", "20120302", "08:00:00")
                                  + "\r\n} ";
    for (const std::string &text : {oneLine, manyLines}) {
        const auto list = parseUpdateList(text);
        ASSERT_TRUE(list) << text;
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0].name, "pos.so");
        EXPECT_EQ((*list)[0].size, dravlink::Decimal(20480));
        EXPECT_EQ((*list)[0].date, Date::fromYmd(2012, 3, 1));
        EXPECT_EQ((*list)[0].time, "10:00:01");
        EXPECT_EQ((*list)[1].date, Date::fromYmd(2012, 3, 2)); // no dashes reads the same
        EXPECT_EQ((*list)[1].sha256, Digest);
    }
    // A list without entries is valid and gives an empty result, whereas the empty text in the
    // next test is refused.
    EXPECT_TRUE(parseUpdateList("{}")->empty());
    EXPECT_TRUE(parseUpdateList(" { } ")->empty());
    // Single quotes, and elements after the digest, are fine.
    const auto more = parseUpdateList("{{'a.so',1,'2012-01-01','00:00:00','" + Digest + "','x',7}}");
    ASSERT_TRUE(more);
    EXPECT_EQ((*more)[0].name, "a.so");
    // A date that is no calendar date reads as the empty date.
    EXPECT_TRUE((*parseUpdateList("{" + entry("a.so", "2012-13-01") + "}"))[0].date.isEmpty());
}

TEST(UpdateList, RefusesBrokenListsAndUnsafeNames)
{
    const char *const broken[] = {
        "", "<html>404</html>", "{", "{}}", "{{}}", "{{\"a.so\",1,\"2012-01-01\",\"10:00:00\"}}",
        "{{\"a.so\",\"1\",\"2012-01-01\",\"10:00:00\",\"aaaa\"}}",
        "{{\"a.so\",1,\"2012-01-01\",\"10:00:00\",\"zz\"}}",
        "{{1,1,\"2012-01-01\",\"10:00:00\",\"x\"}}",
    };
    for (const char *text : broken)
        EXPECT_FALSE(parseUpdateList(text)) << text;
    // The other fields from entry() are good, so the name alone makes the list fail. One such name
    // refuses the whole list, not just its own entry.
    const char *const unsafe[] = {"../kelvora", "lib/pos.so", "..\\pos.dll", "/etc/passwd", "a'b.so", "a`b", "..",
                                  ".", "-rf", "a\tb"};
    for (const char *name : unsafe) {
        EXPECT_FALSE(platform::safeFileName(name)) << name;
        EXPECT_FALSE(parseUpdateList("{" + entry(name) + "}")) << name;
    }
    // A double quote inside a name ends the text literal: the list breaks.
    EXPECT_FALSE(parseUpdateList("{" + entry("a\"b.so") + "}"));
    // Dots within a name are allowed, or versioned libraries could not be listed.
    EXPECT_TRUE(platform::safeFileName("libdravlink.so.1"));
}

TEST(UpdateList, StampsDecideWhatIsNew)
{
    const std::vector<LocalFile> local = {{"pos.so", Date::fromYmd(2012, 3, 1), "10:00:00"}};
    struct Case
    {
        UpdateEntry entry;
        bool fresh;
    };
    // The local stamp is 20120301 10:00:00, so one second later is new and the same second is not.
    // Names match without regard to case: were POS.SO taken for another file, it would be a
    // library not yet installed, like new.so, and would be chosen.
    const Case cases[] = {
        {listed("pos.so", Date::fromYmd(2012, 3, 1), "10:00:01"), true},
        {listed("POS.SO", Date::fromYmd(2012, 3, 1), "10:00:00"), false},
        {listed("Pos.so", Date::fromYmd(2012, 2, 28), "23:59:59"), false},
        // Never installed, so never found: alone it makes no update.
        {listed("help.txt", Date::fromYmd(2011, 1, 1), "08:00:00"), false},
        {listed("pos.so", Date(), "23:59:59"), false},
        {listed("new.so", Date(), "00:00:00"), true},
    };
    // Each entry is chosen on its own, because a new library in the same list would bring help.txt
    // along.
    for (const Case &c : cases)
        EXPECT_EQ(chooseNewFiles({c.entry}, local).size(), c.fresh ? 1u : 0u) << c.entry.name;
    EXPECT_EQ(updateStamp(Date::fromYmd(2012, 3, 1), "10:00:00"), "20120301 10:00:00");
    // An empty date becomes eight blanks, and the ninth is the separator. A blank sorts before a
    // digit, which fits the case above where pos.so without a date is not newer than the installed
    // one.
    EXPECT_EQ(updateStamp(Date(), "10:00:00"), "         10:00:00");
    // With nothing installed a library is chosen whatever its stamp, even with a time that is no
    // time.
    EXPECT_EQ(chooseNewFiles({listed("a.so", Date(), "x")}, {}).size(), 1u);
    // With a new library it comes along, in list order.
    const std::vector<UpdateEntry> both = chooseNewFiles(
        {listed("help.txt", Date(), "08:00:00"), listed("pos.so", Date::fromYmd(2012, 3, 2), "08:00:00")}, local);
    // The library is newer, 20120302 against 20120301, and so help.txt is taken too, though it was
    // left out when it stood alone.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].name, "help.txt");
}

TEST(UpdateList, ProgramFilesAreLibrariesThenPrograms)
{
    test::TempFolder folder;
    const std::filesystem::path dir = folder.path();
    std::filesystem::create_directories(dir / "sub");
    // The mode matters for names without an extension: kelvora is executable and is listed, data
    // is not and stays out. The libraries are listed with plain 0644.
    auto make = [&](const char *name, mode_t mode) {
        std::ofstream(dir / name) << "x";
        ::chmod((dir / name).c_str(), mode);
    };
    make("kelvora", 0755);
    make("libdravlink.so", 0644);
    make("libpos.so.2", 0644);
    make("notes.txt", 0644);
    make("data", 0644);
    // A library by its name, but in a subfolder: the count of three below shows that only the
    // folder itself is read.
    std::ofstream(dir / "sub" / "inner.so") << "x";
    const utimbuf when{1330592400, 1330592400}; // 2012-03-01, some hour
    ::utime((dir / "kelvora").c_str(), &when);

    const std::vector<LocalFile> files = programFiles(dir.string());
    ASSERT_EQ(files.size(), 3u);
    // Libraries come first even though kelvora sorts before libdravlink.so by name.
    EXPECT_EQ(files[0].name, "libdravlink.so");
    EXPECT_EQ(files[1].name, "libpos.so.2");
    EXPECT_EQ(files[2].name, "kelvora");
    // The moment set is 09:00 UTC. Only the year and the length of the time, eight as in 10:00:00,
    // are checked, so the test holds in any time zone.
    EXPECT_EQ(files[2].date.year(), 2012);
    EXPECT_EQ(files[2].time.size(), 8u);
    // A version number may follow .so after a dot, but a longer extension such as .sox is no
    // library.
    EXPECT_TRUE(isLibraryName("x.so") && isLibraryName("x.so.1") && !isLibraryName("x.sox"));
    EXPECT_TRUE(isProgramName("kelvora") && !isProgramName("help.txt"));
}
