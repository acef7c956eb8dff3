/*
 * Checks a set of free helper functions, mostly with tables of input and expected output. The
 * first part covers text: quoting, spacing, numbers as text, number bases, byte order and
 * splitting into lines or fields. The second part works on real files in a scratch folder and
 * checks content, failure results and access rights. Many rows hold malformed input, because the
 * helpers answer it with a fixed result such as 0, empty text or false.
 */
#include "core/utilities.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using dravlink::Decimal;
using dravlink::Value;
using namespace kelvora;

namespace {

Decimal D(const char *text)
{
    return Decimal::parse(text);
}

// Builds text from byte codes, so that zero bytes and values above 127 can be written plainly; a
// string literal would end at a zero byte.
std::string bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

// A field as the table shows it: "N:1" for a number, "C:abc" for a text.
std::string show(const Value &v)
{
    // The type letter keeps the number 1 and the text 1 apart, which their displayed forms alone
    // would not.
    return (v.isNumber() ? "N:" : v.isText() ? "C:" : "?:") + v.toDisplay();
}

std::vector<std::string> shown(const dravlink::Array &fields)
{
    std::vector<std::string> result;
    for (const Value &v : fields)
        result.push_back(show(v));
    return result;
}

} // namespace

TEST(Quoting, LiteralsDoubleQuotesAndUrlEscapingIsSelective)
{
    EXPECT_EQ(QUOTELITERAL("it's"), "'it''s'");
    EXPECT_EQ(QUOTELITERAL("a''b"), "'a''''b'");
    EXPECT_EQ(QUOTELITERAL(""), "''");
    EXPECT_EQ(QUOTEDOUBLE("C:/a b"), "\"C:/a b\"");
    // Blank and percent sign pass unchanged while the slash becomes %2F. The two percent signs in
    // the result are thus the original one and the start of the escape.
    EXPECT_EQ(URLESCAPE("a b%/c"), "a b%%2Fc");
    EXPECT_EQ(URLESCAPE("!#$&'()*+,/:;=?@[]"),
              "%21%23%24%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D");
}

TEST(Spaces, SpaceRemoveAndReverse)
{
    EXPECT_EQ(SPACEREMOVE("  a    b  "), "a b");
    // The second argument is an exact width applied after the blanks are reduced: a b is filled up
    // to five characters here, and cut to two in the next check.
    EXPECT_EQ(SPACEREMOVE("  a    b  ", 5), "a b  ");
    EXPECT_EQ(SPACEREMOVE("  a    b  ", 2), "a ");
    // Tabs do not count as blanks, so a run of them stays as it is.
    EXPECT_EQ(SPACEREMOVE("a\t\tb"), "a\t\tb");
    EXPECT_EQ(SPACEREMOVE("   "), "");
    EXPECT_EQ(SPACEREMOVE("", 3), "   ");
    EXPECT_EQ(SWPSTR("abc"), "cba");
    EXPECT_EQ(SWPSTR(""), "");
}

TEST(NumbersAsText, ExactDecimalsWithTheirScale)
{
    struct Case { Decimal number; const char *ntrim; };
    // The scale of the number decides the digits shown: 19.99 times 100 prints 1999.00, not 1999.
    const Case ntrim[] = {
        {Decimal(42), "42"}, {Decimal(-7), "-7"}, {Decimal(0), "0"}, {Decimal(5000), "5000"},
        {D("100.00"), "100.00"}, {D("-0.5"), "-0.5"}, {D("19.99") * 100, "1999.00"},
    };
    for (const Case &c : ntrim)
        EXPECT_EQ(NTRIM(c.number), c.ntrim) << c.ntrim;

    struct Rounded { const char *number; int decimals; const char *text; };
    // Halves round away from zero: 2.675 gives 2.68 and -2.675 gives -2.68. A result of zero loses
    // its minus sign, and a negative count of decimals works like 0, so 12.5 becomes 13.
    const Rounded rounded[] = {
        {"2.675", 2, "2.68"}, {"-2.675", 2, "-2.68"}, {"3.14159", 2, "3.14"},
        {"2.5", 0, "3"},      {"7", 2, "7.00"},       {"1.0005", 3, "1.001"},
        {"-0.004", 2, "0.00"}, {"12.5", -1, "13"},
    };
    for (const Rounded &c : rounded)
        EXPECT_EQ(NUMTOSTR(D(c.number), c.decimals), c.text) << c.number << " " << c.decimals;
    EXPECT_EQ(NUMTOSTR(D("12.50")), "12.50");
}

TEST(NumbersAsText, DecimalReading)
{
    struct Case { const char *text; const char *number; };
    // Reading takes the longest numeric start and ignores the rest, so 1.2.3 gives 1.2. Leading
    // blanks are skipped, but a leading tab or a blank after the sign gives 0.
    const Case cases[] = {
        {"12.5kg", "12.5"}, {"x1", "0"},  {"", "0"},     {"  -3", "-3"}, {"+4", "4"},
        {"1.2.3", "1.2"},   {".5", "0.5"}, {"\t5", "0"}, {"- 5", "0"},   {"007", "7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NTRIM(STRTONUM(c.text)), c.number) << '"' << c.text << '"';
}

TEST(NumbersAsText, SecondsOfATime)
{
    struct Case { const char *time; int seconds; };
    // Hours, minutes and seconds are taken from fixed places, whatever stands between them. With
    // 7:30:15 the places hold 7, 0 and 5, hence 7 * 3600 + 5 = 25205; a two-digit hour is needed
    // for the usual reading.
    const Case cases[] = {
        {"12:34:56", 45296}, {"7:30:15", 25205}, {"00:00:00", 0}, {"23:59:59", 86399},
        {"10.20.30", 37230}, {"01:02", 3720},     {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(STRTOSEC(c.time), Decimal(c.seconds)) << c.time;
}

TEST(Radix, HexadecimalBothWays)
{
    struct Case { Decimal number; int bytes; const char *hex; };
    // The byte count is a minimum width of two digits per byte: 255 with 2 gives 00FF, while 4096
    // with 1 keeps its four digits. Fractions are cut off, and a negative number has no digits,
    // leaving just the padding.
    const Case toHex[] = {
        {Decimal(0), 0, "0"},       {Decimal(0), 1, "00"},   {Decimal(255), 0, "FF"},
        {Decimal(255), 2, "00FF"},  {D("10.9"), 0, "A"},     {Decimal(-1), 0, ""},
        {Decimal(-1), 2, "0000"},   {Decimal(4096), 1, "1000"},
        {D("18446744073709551615"), 0, "FFFFFFFFFFFFFFFF"},
    };
    for (const Case &c : toHex)
        EXPECT_EQ(DECTOHEX(c.number, c.bytes), c.hex) << NTRIM(c.number) << "/" << c.bytes;

    struct Back { const char *hex; const char *number; };
    // Lower-case letters count as the digit 0 but keep their place: 1a is 1 * 16 + 0 = 16, and ff
    // is 0.
    const Back fromHex[] = {
        {"1A", "26"}, {"1a", "16"}, {"ff", "0"}, {"FF", "255"}, {"", "0"},
        {"00FF", "255"}, {"FFFFFFFFFFFFFFFF", "18446744073709551615"},
    };
    for (const Back &c : fromHex)
        EXPECT_EQ(NTRIM(HEXTODEC(c.hex)), c.number) << c.hex;

    EXPECT_EQ(HEXTOSTR("100"), "256");
    EXPECT_EQ(STRTOHEX("255", 2), "00FF");
    // Text that is no number reads as 0, which is then padded to one byte.
    EXPECT_EQ(STRTOHEX("x", 1), "00");
}

TEST(Radix, BinaryBothWays)
{
    EXPECT_EQ(DECTOBIN(Decimal(0)), "0");
    EXPECT_EQ(DECTOBIN(Decimal(5)), "101");
    EXPECT_EQ(DECTOBIN(Decimal(8)), "1000");
    EXPECT_EQ(DECTOBIN(Decimal(-3)), "");
    EXPECT_EQ(DECTOBIN(D("4294967295")), std::string(32, '1'));
    EXPECT_EQ(BINTODEC("101"), Decimal(5));
    EXPECT_EQ(BINTODEC("1000"), Decimal(8));
    EXPECT_EQ(BINTODEC(""), Decimal(0));
    // A character that is no binary digit counts as 0 in its place: 4 + 0 + 1 = 5.
    EXPECT_EQ(BINTODEC("1x1"), Decimal(5));
}

TEST(Radix, LittleEndianBytes)
{
    // The lowest byte comes first: 258 is 1 * 256 + 2, so 02 stands before 01.
    EXPECT_EQ(NUMTOBYTE(Decimal(258), 2), bytes({0x02, 0x01}));
    EXPECT_EQ(NUMTOBYTE(Decimal(1), 4), bytes({0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(NUMTOBYTE(Decimal(0), 1), bytes({0x00}));
    EXPECT_EQ(NUMTOBYTE(D("4294967295"), 4), bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    // Too few bytes drop the high part without an error: 258 in one byte leaves 2.
    EXPECT_EQ(NUMTOBYTE(Decimal(258), 1), bytes({0x02}));
    EXPECT_EQ(BYTETONUM(bytes({0x02, 0x01})), Decimal(258));
    EXPECT_EQ(BYTETONUM(bytes({0x00})), Decimal(0));
    EXPECT_EQ(BYTETONUM(""), Decimal(0));
    EXPECT_EQ(BYTETONUM(bytes({0xFF, 0xFF, 0xFF, 0xFF})), D("4294967295"));
    // The values sit on byte borders up to the largest that four bytes hold, so a lost carry or a
    // swapped byte would show.
    for (long long v : {0LL, 1LL, 255LL, 256LL, 65535LL, 16777216LL, 4294967295LL})
        EXPECT_EQ(BYTETONUM(NUMTOBYTE(Decimal(v), 4)), Decimal(v)) << v;
}

TEST(Splitting, FileToArray)
{
    struct Case { std::string text; std::vector<std::string> lines; };
    // A carriage return ends a line and a line feed directly after it is swallowed; any other line
    // feed is content. Tabs vanish, yet one between the two still separates them, so the line feed
    // stays in the second line. A final carriage return opens no further line.
    const Case cases[] = {
        {"a\r\nb\r", {"a", "b"}},
        {"a\rbc", {"a", "bc"}},
        // A one-character last line is a line like any other.
        {"a\rb", {"a", "b"}},
        {"x", {"x"}},
        {"x\ty", {"xy"}},
        {"a\r\rbb", {"a", "", "bb"}},
        {"", {}},
        {"\r", {""}},
        {"a\nb\rc", {"a\nb", "c"}},
        {"a\r\t\nb", {"a", "\nb"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FILETOARRAY(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(Splitting, ReadDefFromString)
{
    struct Case { const char *text; const char *separator; const char *conversion;
                  std::vector<std::string> fields; };
    // Empty, blank or DA as conversion turns fields that start with a digit into numbers; NE and
    // the lower-case da leave text. A field closed by a separator is trimmed, the open last one
    // keeps its leading blank. A separator at the end adds no empty field, but empty input still
    // gives one.
    const Case cases[] = {
        {"1;2;abc", ";", "", {"N:1", "N:2", "C:abc"}},
        {"1;2;abc", ";", "  ", {"N:1", "N:2", "C:abc"}},
        {"1;2;abc", ";", "NE", {"C:1", "C:2", "C:abc"}},
        {"1;2", ";", "da", {"C:1", "C:2"}},
        {"a ; b;", ";", "NE", {"C:a", "C:b"}},
        {"a ; b;  \r\n", ";", "NE", {"C:a", "C:b"}},
        {"a; b", ";", "NE", {"C:a", "C: b"}},
        {"x;;y", ";", "NE", {"C:x", "C:", "C:y"}},
        {"-5;7", ";", "", {"C:-5", "N:7"}},
        {" 12 ;3.50kg", ";", "DA", {"N:12", "N:3.50"}},
        {"", ";", "", {"C:"}},
        {";", ";", "NE", {"C:"}},
        {"a,b;c", ",", "NE", {"C:a", "C:b;c"}},
        {"P@12@x", "@", "", {"C:P", "N:12", "C:x"}},
        {"a b  c", " ", "NE", {"C:a", "C:b", "C:", "C:c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(READDEFFROMSTRING(c.text, c.separator, c.conversion)), c.fields)
            << '"' << c.text << "\" " << c.conversion;
}

class FileTest : public testing::Test
{
protected:
    std::string file(const char *name) const { return m_folder.file(name); }

    // Must stay declared before m_dir: members are initialised in order of declaration, and m_dir
    // refers to the path inside this object.
    kelvora::test::ScratchFolder m_folder;
    const std::filesystem::path &m_dir = m_folder.path();
};

TEST_F(FileTest, SaveLoadAndDelete)
{
    // All 256 byte values plus a line end go through the file, so a text conversion or a stop at
    // the zero byte would be noticed.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    all += "\r\n";
    const std::string name = file("a.bin");
    EXPECT_TRUE(FILESAVE(name, all));
    EXPECT_EQ(FILELOAD(name), all);
    // Saving again replaces the content, it does not append.
    EXPECT_TRUE(FILESAVE(name, "short"));
    EXPECT_EQ(FILELOAD(name), "short");
    EXPECT_TRUE(FILESAVE(name, ""));
    EXPECT_EQ(FILELOAD(name), "");
    EXPECT_TRUE(FILEDELETE(name));
    EXPECT_FALSE(FILEDELETE(name));
    // A missing file and an empty one both load as empty text; FILEEXISTS is what tells them
    // apart.
    EXPECT_EQ(FILELOAD(name), "");
    // A folder is neither a file to read nor one to delete.
    EXPECT_EQ(FILELOAD(m_dir.string()), "");
    EXPECT_FALSE(FILEDELETE(m_dir.string()));
    EXPECT_FALSE(FILESAVE(file("missing/x.txt"), "x"));
}

TEST_F(FileTest, CopyExistenceFoldersAndBackslashPaths)
{
    const std::string source = file("a.bin");
    // The length 5 is given because the literal contains a zero byte; without it the string would
    // be just x.
    ASSERT_TRUE(FILESAVE(source, std::string("x\0y\r\n", 5)));
    ASSERT_TRUE(MAKEDIR(file("Odgovor")));
    EXPECT_TRUE(MAKEDIR(file("Odgovor"))); // already there
    EXPECT_FALSE(MAKEDIR(file("no/such/parent")));
    const std::string target = file("Odgovor") + "/B.DAT";
    // The target starts out longer than the source, so leftovers of the old content would show
    // after the copy.
    ASSERT_TRUE(FILESAVE(target, "older and longer"));
    EXPECT_TRUE(FILECOPY(source, target));
    EXPECT_EQ(FILELOAD(target), std::string("x\0y\r\n", 5));
    // Nothing but the target is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file("Odgovor")), {}), 1);
    EXPECT_FALSE(FILECOPY(file("missing.bin"), target));
    EXPECT_FALSE(FILECOPY(source, file("missing") + "/B.DAT"));
    EXPECT_FALSE(FILECOPY(m_dir.string(), target));

    EXPECT_TRUE(FILEEXISTS(target));
    EXPECT_FALSE(FILEEXISTS(file("Odgovor")));
    EXPECT_FALSE(FILEEXISTS(file("missing.bin")));

    EXPECT_EQ(osPath("\\\\srv\\Kasa\\UKasu\\of.sys"), "//srv/Kasa/UKasu/of.sys");
    EXPECT_EQ(osPath("/var/Fiskal"), "/var/Fiskal");
}

TEST_F(FileTest, TemporaryFilesArePrivateAndUnique)
{
    // With the runtime folder variable unset, the temporary folder falls under TMPDIR, which
    // points into the scratch folder. The test therefore leaves the real temporary folder alone.
    kelvora::test::EnvOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
    kelvora::test::EnvOverride tmp("TMPDIR", m_dir.string());

    const std::string folder = privateTempFolder();
    EXPECT_EQ(folder, (m_dir / ("kelvora-" + std::to_string(::geteuid()))).string());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask strips the file type bits, leaving the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string a = createTempFile("report", ".rep");
    const std::string b = createTempFile("report", ".rep");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for a prefix.
    EXPECT_EQ(a.rfind(folder + "/report", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".rep");
    ASSERT_EQ(::stat(a.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(FILESAVE(a, "def"));
    EXPECT_EQ(FILELOAD(a), "def");
    // A name that would lead out of the private folder is refused, with empty text as the sign of
    // failure.
    EXPECT_EQ(createTempFile("../x", ""), "");

    // A folder others may enter is not used.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(privateTempFolder(), "");
    EXPECT_EQ(createTempFile("x", ""), "");
    ::chmod(folder.c_str(), 0700);
    // Neither is a link put where the folder should be.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(m_dir / "elsewhere");
    std::filesystem::create_directory_symlink(m_dir / "elsewhere", folder);
    EXPECT_EQ(privateTempFolder(), "");
}
