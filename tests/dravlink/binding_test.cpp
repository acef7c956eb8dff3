/*
 * Checks what can be tried without a server: the client library's entry points called with a null
 * or a freshly loaded library, password masking, an object that never connects, the message box
 * recorder, and the turning of server text into typed values. The two escaping tests hold the
 * library in a local handle, which must outlive every pointer the library hands back. The message
 * box hook and the date order belong to the whole process, so a test that changes one puts it back
 * before it ends.
 */
#include "dravlink/dravlink.h"

#include <gtest/gtest.h>

using namespace dravlink;

TEST(Binding, DerefCopiesUpToTheZeroByte)
{
    EXPECT_EQ(_XBPPGDEREF(nullptr), "");
    // The copy stops at index 2 and drops "cd", so data that may hold zero bytes needs its length
    // beside it.
    const char text[] = "ab\0cd";
    EXPECT_EQ(_XBPPGDEREF(text), "ab");
}

TEST(Binding, EntryPointsWithoutALibraryDoNothing)
{
    // With no library each call gives the failure value of its kind: a null pointer, 1 for a bad
    // connection, 7 for a fatal error, -1 for a descriptor, 0 for a length.
    EXPECT_EQ(PQCONNECTDB(nullptr, "dbname=x"), nullptr);
    EXPECT_EQ(PQSTATUS(nullptr, nullptr), 1);
    EXPECT_EQ(PQRESULTSTATUS(nullptr, nullptr), 7);
    EXPECT_EQ(PQEXEC(nullptr, nullptr, "select 1"), nullptr);
    EXPECT_EQ(LO_OPEN(nullptr, nullptr, 1, 0), -1);
    std::string buffer;
    EXPECT_EQ(PQESCAPESTRING(nullptr, buffer, "a", 1), 0u);
}

TEST(Binding, EscapeStringFillsTheCallersBuffer)
{
    PqHandle lib = PqLibrary::load();
    ASSERT_NE(lib, nullptr);
    // Escaping can double every character and adds a zero byte, so 8 characters need 2 * 8 + 1 =
    // 17 bytes.
    std::string buffer(17, ' ');
    size_t n = PQESCAPESTRING(lib.get(), buffer, "it's ok!", 8);
    EXPECT_EQ(n, 9u);
    EXPECT_EQ(buffer.size(), 17u);
    // The buffer is not cut to the result: 9 characters, the zero byte and 7 untouched spaces make
    // 17. Callers must take the length from the return value.
    EXPECT_EQ(buffer, std::string("it''s ok!") + std::string(1, '\0') + std::string(7, ' '));
}

TEST(Binding, ByteaEscapingReportsSizes)
{
    PqHandle lib = PqLibrary::load();
    ASSERT_NE(lib, nullptr);
    const unsigned char bytes[] = {'a', 0, '\'', '\\'};
    size_t size = 0;
    unsigned char *escaped = PQESCAPEBYTEA(lib.get(), bytes, sizeof bytes, size);
    ASSERT_NE(escaped, nullptr);
    std::string text = _XBPPGDEREF(escaped);
    // The reported size counts the closing zero byte, which the copied text lacks.
    EXPECT_EQ(text.size() + 1, size);
    // The client library allocated this memory, so it goes back through the same library while the
    // handle is still held.
    PQFREEMEM(lib.get(), escaped);

    size_t count = 0;
    unsigned char *raw = PQUNESCAPEBYTEA(lib.get(), reinterpret_cast<const unsigned char *>("\\x610027"), count);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(count, 3u);
    // The decoded bytes 61 00 27 have a zero in the middle, so only the count tells where they
    // end.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(raw), count), std::string("a\0'", 3));
    PQFREEMEM(lib.get(), raw);
}

TEST(Connection, ClientAddressStatementByServerVersion)
{
    // The process id column is procpid for version 8 and pid from 9 on.
    EXPECT_EQ(clientAddressStatement(8),
              "select host(client_addr)::bpchar from pg_stat_activity where procpid=pg_backend_pid();");
    EXPECT_EQ(clientAddressStatement(9),
              "select host(client_addr)::bpchar from pg_stat_activity where pid=pg_backend_pid();");
    EXPECT_EQ(clientAddressStatement(15),
              "select host(client_addr)::bpchar from pg_stat_activity where pid=pg_backend_pid();");
}

TEST(Connection, PasswordsAreMasked)
{
    // The mask has five stars whatever the length of the value. A doubled quote belongs to the
    // value, so 'it''s' is masked whole, and the word password with no value after it stays as it
    // is.
    const std::pair<const char *, const char *> cases[] = {
        {"host=a password=tajna dbname=b", "host=a password=***** dbname=b"},
        {"dblink_connect('m', 'host=a PASSWORD = tajna')", "dblink_connect('m', 'host=a PASSWORD = *****')"},
        {"host=a password='taj na' user=b", "host=a password='*****' user=b"},
        {"alter role x password 'tajna';", "alter role x password '*****';"},
        {"select password from korisnik", "select password from korisnik"},
        {"master_user='tovik', master_pass='it''s', stamp=now();", "master_user='tovik', master_pass='*****', stamp=now();"},
        {"dblink_connect('password=''ta''''j'' user=x')", "dblink_connect('password=''*****'' user=x')"},
        {"no secrets here", "no secrets here"},
    };
    for (const auto &[text, masked] : cases)
        EXPECT_EQ(maskPasswords(text), masked) << text;
}

TEST(Connection, NeverConnectedObjectAnswersEmpty)
{
    host::MessageRecorder boxes;
    TDravlinkPtr pg = TDravlink::New();
    EXPECT_EQ(pg->className(), "TDravlink");
    EXPECT_FALSE(pg->Connected());
    EXPECT_EQ(pg->db(), "");
    EXPECT_EQ(pg->status(), 1);
    EXPECT_FALSE(pg->reset());
    EXPECT_FALSE(pg->execParams("select 1", 0, {}, {}, {}, {}, 0));
    EXPECT_EQ(boxes.count(), 0u);
    pg->disconnect();
    EXPECT_EQ(pg->Handle(), nullptr);
}

TEST(Host, RecorderSeesTheBoxAndRestoresTheHook)
{
    std::vector<std::string> outer;
    host::MessageBoxHook previous = host::setMessageBoxHook(
        [&](const std::string &title, const std::string &) { outer.push_back(title); });
    {
        // While this recorder lives it takes the boxes, and the outer hook gets none of them.
        host::MessageRecorder boxes;
        host::messageBox("Paznja", "tekst");
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.messages()[0].title, "Paznja");
        EXPECT_EQ(boxes.messages()[0].text, "tekst");
    }
    host::messageBox("Greska", "x");
    EXPECT_EQ(outer, std::vector<std::string>{"Greska"});
    // The hook refers to the local vector, so it must be gone before the vector is.
    host::setMessageBoxHook(previous);
}

TEST(TypeGroups, GroupsAndTypedValues)
{
    const std::pair<const char *, TypeGroup> groups[] = {
        {"_numeric", TypeGroup::Numeric}, {"_int2", TypeGroup::Numeric}, {"_int4", TypeGroup::Numeric},
        {"_int8", TypeGroup::Numeric},    {"_float4", TypeGroup::Numeric}, {"_float8", TypeGroup::Numeric},
        {"_oid", TypeGroup::Numeric},     {"_date", TypeGroup::Date},      {"_bool", TypeGroup::Logical},
        {"_bpchar", TypeGroup::Text},     {"_char", TypeGroup::Text},      {"_name", TypeGroup::Text},
        {"_text", TypeGroup::Text},       {"_time", TypeGroup::Text},      {"_timestamp", TypeGroup::None},
        {"", TypeGroup::None},            {"_varchar", TypeGroup::None},
    };
    for (const auto &[name, group] : groups)
        EXPECT_EQ(typeGroup(name), group) << name;

    // Trailing zeros do not matter when decimals are compared.
    EXPECT_EQ(typedValue("_numeric", "-12.50"), Value(Decimal::parse("-12.5")));
    // Empty text depends on the type: 0 for a number, an empty date for a date, but nil for a
    // logical.
    EXPECT_EQ(typedValue("_int4", ""), Value(0));
    EXPECT_EQ(typedValue("_date", "01/02/2009"), Value(Date::fromYmd(2009, 2, 1)));
    EXPECT_EQ(typedValue("_date", ""), Value(Date()));
    EXPECT_EQ(typedValue("_bool", "t"), Value(true));
    EXPECT_EQ(typedValue("_bool", "f"), Value(false));
    EXPECT_TRUE(typedValue("_bool", "").isNil());
    EXPECT_EQ(typedValue("_bpchar", "ab  "), Value("ab  "));
    // A timestamp has no group, yet it still converts: to text with dots in the date and the
    // fraction cut off.
    EXPECT_EQ(typedValue("_timestamp", "17/05/2009 14:23:45.123456"), Value("17.05.2009 14:23:45"));
    EXPECT_TRUE(typedValue("", "x").isNil());

    // The same day, 1 February, is now written month first.
    host::setDateOrder(DateOrder::MDY);
    EXPECT_EQ(typedValue("_date", "02/01/2009"), Value(Date::fromYmd(2009, 2, 1)));
    host::setDateOrder(DateOrder::DMY);
}
