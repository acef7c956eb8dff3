#include "core/registry.h"
#include "platform/registry_store.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using dravlink::Decimal;
using dravlink::NamedValues;
using dravlink::Value;
using kelvora::ATNUM;
using kelvora::REGDELETEENTRY;
using kelvora::REGREADENTRY;
using kelvora::REGWRITEENTRY;
using kelvora::TRegistry;
using kelvora::platform::RegistryData;
using kelvora::platform::RegistryRoot;
using kelvora::platform::RegistryStore;
namespace RegistryResult = kelvora::platform::RegistryResult;
namespace RegistryType = kelvora::platform::RegistryType;

namespace {

const char *const Key = "HKEY_CURRENT_USER\\Software\\Kelvora\\Test";

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RegistryTest : public testing::Test
{
protected:
    RegistryStore store() const { return RegistryStore(m_folder.path().string()); }
    bool keyExists(RegistryRoot root, const char *path) const
    {
        return store().openKey(root, path) == RegistryResult::Success;
    }
    std::vector<std::string> folderFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kelvora::test::ScratchFolder m_folder;
    kelvora::test::EnvOverride m_env{"KELVORA_REGISTRY_DIR", m_folder.path().string()};
};

} // namespace

TEST_F(RegistryTest, RootKeyAloneAndLeadingBackslash)
{
    TRegistry root("HKEY_CURRENT_USER");
    EXPECT_TRUE(root.Status());
    EXPECT_EQ(root.KeyName(), "\\HKEY_CURRENT_USER");

    EXPECT_TRUE(REGWRITEENTRY("\\HKEY_CURRENT_USER\\Software", "Ime", Value("Kelvora")));
    EXPECT_EQ(REGREADENTRY("HKEY_CURRENT_USER\\Software", "Ime"), Value("Kelvora"));
    TRegistry key("\\HKEY_CURRENT_USER\\Software");
    EXPECT_TRUE(key.Status());
    EXPECT_EQ(key.KeyName(), "\\HKEY_CURRENT_USER\\Software");
}

TEST_F(RegistryTest, PathsWithoutAKnownRootOpenNothing)
{
    for (const char *path : {"hkey_current_user\\Software", "HKCU\\Software", "Software"}) {
        TRegistry key(path, true);
        EXPECT_FALSE(key.Status()) << path;
        EXPECT_EQ(REGREADENTRY(path, "x"), Value("")) << path;
        EXPECT_FALSE(REGWRITEENTRY(path, "x", Value("y"))) << path;
        EXPECT_FALSE(REGDELETEENTRY(path, "x")) << path;
    }
    EXPECT_TRUE(folderFiles().empty());
}

TEST_F(RegistryTest, FirstRootNameInTableOrderWins)
{
    const char *path = "HKEY_CURRENT_USER\\Software\\HKEY_LOCAL_MACHINE";
    ASSERT_TRUE(REGWRITEENTRY(path, "v", Value(1)));
    TRegistry key(path);
    EXPECT_EQ(key.KeyName(), "\\HKEY_LOCAL_MACHINE\\Software\\HKEY_LOCAL_MACHINE");
    EXPECT_TRUE(keyExists(RegistryRoot::LocalMachine, "Software\\HKEY_LOCAL_MACHINE"));
    EXPECT_FALSE(keyExists(RegistryRoot::CurrentUser, "Software"));
}

TEST_F(RegistryTest, EntryFunctionsMakeMissingKeys)
{
    EXPECT_EQ(REGREADENTRY(Key, "Sirina"), Value(""));
    EXPECT_TRUE(keyExists(RegistryRoot::CurrentUser, "Software\\Kelvora\\Test"));

    const char *other = "HKEY_CURRENT_USER\\Software\\Kelvora\\Other";
    EXPECT_FALSE(REGDELETEENTRY(other, "Sirina"));
    EXPECT_TRUE(keyExists(RegistryRoot::CurrentUser, "Software\\Kelvora\\Other"));

    EXPECT_TRUE(REGWRITEENTRY(Key, "Sirina", Value(640)));
    EXPECT_EQ(REGREADENTRY(Key, "sirina"), Value(640));
    EXPECT_TRUE(REGDELETEENTRY(Key, "SIRINA"));
    EXPECT_EQ(REGREADENTRY(Key, "Sirina"), Value(""));
}

TEST_F(RegistryTest, ValueTypesWrittenAndRead)
{
    TRegistry key(Key, true);
    ASSERT_TRUE(key.Status());
    EXPECT_TRUE(key.GetValue("missing").isNil());

    // Numbers are REG_DWORD, signed on reading.
    struct Number { Value written; Value read; };
    const Number numbers[] = {
        {Value(7), Value(7)},
        {Value(-1), Value(-1)},
        {Value(0), Value(0)},
        {Value(Decimal::parse("4294967295")), Value(-1)},
        {Value(Decimal::parse("12.9")), Value(12)},
    };
    for (const Number &n : numbers) {
        ASSERT_TRUE(key.SetValue("Broj", n.written));
        RegistryData data;
        ASSERT_EQ(store().queryValue(RegistryRoot::CurrentUser, "Software\\Kelvora\\Test", "Broj", data),
                  RegistryResult::Success);
        EXPECT_EQ(data.type, RegistryType::Dword);
        EXPECT_EQ(data.bytes.size(), 4u);
        EXPECT_EQ(key.GetValue("Broj"), n.read) << n.written.toDisplay();
    }

    // Texts are REG_SZ with their terminating zero, read back without it.
    ASSERT_TRUE(key.SetValue("sDecimal", Value(".")));
    RegistryData data;
    store().queryValue(RegistryRoot::CurrentUser, "Software\\Kelvora\\Test", "sDecimal", data);
    EXPECT_EQ(data.type, RegistryType::String);
    EXPECT_EQ(data.bytes, std::string(".\0", 2));
    EXPECT_EQ(key.GetValue("SDECIMAL"), Value("."));

    // Values of other kinds are written as REG_NONE and read as no value.
    ASSERT_TRUE(key.SetValue("Logicki", Value(true)));
    store().queryValue(RegistryRoot::CurrentUser, "Software\\Kelvora\\Test", "Logicki", data);
    EXPECT_EQ(data.type, RegistryType::None);
    EXPECT_TRUE(key.GetValue("Logicki").isNil());
}

TEST_F(RegistryTest, BinaryTextsAndArrays)
{
    TRegistry key(Key, true);
    key.SetValue("Dugacka", Value(std::string(200, 'x')));
    const std::string bytes("a\0b'c", 5);
    EXPECT_EQ(key.SaveStringType(Value("B")), "B");
    ASSERT_TRUE(key.SetValue("Bajtovi", Value(bytes)));
    EXPECT_EQ(key.ReadBinType(Value("C")), "C");
    EXPECT_EQ(key.GetValue("Bajtovi"), Value(bytes));
    EXPECT_EQ(key.ReadBinType(Value("N")), "N");
    EXPECT_EQ(key.GetValue("Bajtovi"), Value(0x27620061));
    key.ReadBinType(Value("X"));
    EXPECT_TRUE(key.GetValue("Bajtovi").isNil());
    key.ReadBinType(Value(5)); // not a text: ignored
    EXPECT_EQ(key.ReadBinType(), "X");

    // An array comes back as an equal array with "A".
    key.ReadBinType(Value("A"));
    const Value nested = Value::array({Value("a'b"), Value(Decimal::parse("12.50")), Value(),
                                       Value(true), Value(dravlink::Date::fromYmd(2024, 3, 5)),
                                       Value(dravlink::Date()), Value::array({Value(1)})});
    ASSERT_TRUE(key.SetValue("Niz", nested));
    const Value back = key.GetValue("Niz");
    ASSERT_TRUE(back.isArray());
    ASSERT_EQ(back.size(), nested.size());
    for (size_t i = 0; i + 1 < nested.size(); ++i)
        EXPECT_EQ(back.at(i), nested.at(i)) << i;
    EXPECT_EQ(back.at(1).toNumber().toString(), "12.50");
    EXPECT_EQ(back.at(6).at(0), Value(1));
    // Bytes that are no stored array read as no value with "A".
    EXPECT_TRUE(key.GetValue("Bajtovi").isNil());

    // Re-initialising resets the settings unless asked to keep them.
    key.Init(Key);
    EXPECT_EQ(key.ReadBinType(), "A");
    EXPECT_EQ(key.SaveStringType(), "C");
}

TEST_F(RegistryTest, StringsWithoutDataMultiStringsAndExpansion)
{
    TRegistry key(Key, true);
    RegistryStore s = store();
    const char *path = "Software\\Kelvora\\Test";
    s.setValue(RegistryRoot::CurrentUser, path, "Prazno", {RegistryType::String, ""});
    EXPECT_EQ(key.GetValue("Prazno"), Value(""));
    s.setValue(RegistryRoot::CurrentUser, path, "Vise", {RegistryType::MultiString, std::string("a\0b\0\0", 5)});
    EXPECT_EQ(key.GetValue("Vise"), Value("a\r\nb"));

    kelvora::test::EnvOverride temp("TEMP", std::string("/var/tmp"));
    kelvora::test::EnvOverride unset("KELVORA_NOT_SET", std::nullopt);
    kelvora::test::EnvOverride loop("KELVORA_LOOP", std::string("%KELVORA_LOOP%"));
    struct Case { const char *stored; const char *read; };
    const Case cases[] = {
        {"%TEMP%\\x", "/var/tmp\\x"},
        {"50% off", "50% off"},
        {"a%%b", "ab"},
        {"[%KELVORA_NOT_SET%]", "[]"},
        {"%TEMP%%TEMP%", "/var/tmp/var/tmp"},
        {"%KELVORA_LOOP%", "%KELVORA_LOOP%"}, // stops instead of running for ever
    };
    for (const Case &c : cases) {
        s.setValue(RegistryRoot::CurrentUser, path, "Put",
                   {RegistryType::ExpandString, std::string(c.stored) + '\0'});
        EXPECT_EQ(key.GetValue("Put"), Value(c.read)) << c.stored;
    }
    // The value list knows no expansion: such a value lists as no value.
    for (const auto &[name, value] : key.ValueList()) {
        if (name == "Put") {
            EXPECT_TRUE(value.isNil());
        }
    }
}

TEST_F(RegistryTest, KeyAndValueListsAreSortedWithoutRegardToCase)
{
    TRegistry key(Key, true);
    EXPECT_TRUE(key.KeyList().empty());
    EXPECT_TRUE(key.ValueList().empty());
    for (const char *name : {"b", "A", "c"})
        ASSERT_TRUE(key.NewKey(name));
    EXPECT_EQ(key.KeyList(), (std::vector<std::string>{"A", "b", "c"}));

    key.SetValue("zeta", Value(1));
    key.SetValue("Alfa", Value("x"));
    NamedValues values = key.ValueList();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], (std::pair<std::string, Value>{"Alfa", Value("x")}));
    EXPECT_EQ(values[1], (std::pair<std::string, Value>{"zeta", Value(1)}));
    for (const auto &[name, value] : key.ValueList(false))
        EXPECT_TRUE(value.isNil()) << name;

    // A key with subkeys cannot be deleted; an empty one can.
    ASSERT_TRUE(key.MoveDown("A"));
    key.NewKey("Inner");
    key.MoveUp();
    EXPECT_FALSE(key.DelKey("a"));
    EXPECT_TRUE(key.DelKey("b"));
    EXPECT_FALSE(key.DelKey("b"));
    EXPECT_FALSE(key.DelKey(""));
    EXPECT_EQ(key.KeyList(), (std::vector<std::string>{"A", "c"}));
}

TEST_F(RegistryTest, MovingBetweenKeys)
{
    TRegistry key("HKEY_CURRENT_USER");
    EXPECT_FALSE(key.MoveUp());
    EXPECT_EQ(key.KeyName(), "\\HKEY_CURRENT_USER");

    key.Init("HKEY_CURRENT_USER\\Software\\Kelvora", true);
    ASSERT_TRUE(key.Status());
    EXPECT_TRUE(key.MoveUp());
    EXPECT_EQ(key.KeyName(), "\\HKEY_CURRENT_USER\\Software");

    EXPECT_FALSE(key.MoveDown("Nema"));
    EXPECT_EQ(key.KeyName(), "\\HKEY_CURRENT_USER\\Software");
    EXPECT_TRUE(key.Status());
    EXPECT_FALSE(keyExists(RegistryRoot::CurrentUser, "Software\\Nema"));
    EXPECT_FALSE(key.MoveDown(""));

    EXPECT_FALSE(key.NewKey(""));
    EXPECT_EQ(key.KeyList(), std::vector<std::string>{"Kelvora"});
    EXPECT_TRUE(key.NewKey("X"));
    EXPECT_EQ(key.KeyName(), "\\HKEY_CURRENT_USER\\Software");
    EXPECT_TRUE(keyExists(RegistryRoot::CurrentUser, "Software\\X"));
    EXPECT_TRUE(key.NewKey("Y", false));
    EXPECT_EQ(key.KeyName(), "\\HKEY_CURRENT_USER\\Software\\Y");

    // Settings survive moving.
    key.SaveStringType(Value("B"));
    key.MoveUp();
    EXPECT_EQ(key.SaveStringType(), "B");

    // Keys under the two roots that KeyName does not name still move.
    TRegistry config("HKEY_CURRENT_CONFIG\\A\\B", true);
    EXPECT_EQ(config.KeyName(), "\\A\\B");
    EXPECT_TRUE(config.MoveUp());
    EXPECT_EQ(config.KeyName(), "\\A");
}

TEST_F(RegistryTest, StandardValueAndDestroy)
{
    TRegistry key(Key, true);
    EXPECT_TRUE(key.Standard().isNil());
    EXPECT_EQ(key.Standard(Value("osnovna")), Value("osnovna"));
    EXPECT_EQ(key.Standard(Value()), Value("osnovna"));
    EXPECT_EQ(REGREADENTRY(Key, ""), Value("osnovna"));

    key.Destroy();
    EXPECT_TRUE(key.GetValue("").isNil());
    EXPECT_FALSE(key.SetValue("x", Value(1)));
    EXPECT_TRUE(key.KeyList().empty());
}

TEST_F(RegistryTest, StoreKeepsItsFileWholeAndRefusesToOverwriteABrokenOne)
{
    ASSERT_TRUE(REGWRITEENTRY(Key, "Ime", Value("Kasa 1")));
    // A second object, as a later run of the program, reads what the first wrote.
    EXPECT_EQ(REGREADENTRY("HKEY_CURRENT_USER\\SOFTWARE\\kelvora\\TEST", "IME"), Value("Kasa 1"));
    // Only the root's file and its lock are left: no temporary files.
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));

    // Names with blanks, percent signs and bytes above 127 survive the file.
    const std::string odd = "a b%c@\x9f\\";
    TRegistry key("HKEY_CURRENT_USER\\Control Panel\\International", true);
    ASSERT_TRUE(key.SetValue(odd, Value("v")));
    ASSERT_TRUE(key.SetValue("", Value("default")));
    TRegistry again("HKEY_CURRENT_USER\\Control Panel\\International");
    EXPECT_EQ(again.GetValue(odd), Value("v"));
    EXPECT_EQ(again.GetValue(""), Value("default"));

    const std::string file = m_folder.file("HKEY_CURRENT_USER.reg");
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a registry\n";
    }
    EXPECT_EQ(REGREADENTRY(Key, "Ime"), Value(""));
    EXPECT_FALSE(REGWRITEENTRY(Key, "Ime", Value("x")));
    EXPECT_EQ(readFile(file), "not a registry\n");
}

TEST_F(RegistryTest, StoreFolderComesFromTheEnvironment)
{
    EXPECT_EQ(RegistryStore::defaultFolder(), m_folder.path().string());
    kelvora::test::EnvOverride own("KELVORA_REGISTRY_DIR", std::nullopt);
    {
        kelvora::test::EnvOverride config("XDG_CONFIG_HOME", std::string("/home/x/.cfg"));
        EXPECT_EQ(RegistryStore::defaultFolder(), "/home/x/.cfg/kelvora/registry");
    }
    kelvora::test::EnvOverride config("XDG_CONFIG_HOME", std::nullopt);
    kelvora::test::EnvOverride home("HOME", std::string("/home/y"));
    EXPECT_EQ(RegistryStore::defaultFolder(), "/home/y/.config/kelvora/registry");
}

TEST(Atnum, OverlappingOccurrences)
{
    EXPECT_EQ(ATNUM("%", "a%b%c", 2), 4u);
    EXPECT_EQ(ATNUM("%", "a%b%c", 1), 2u);
    EXPECT_EQ(ATNUM("aa", "aaa", 2), 2u);
    EXPECT_EQ(ATNUM("%", "abc", 1), 0u);
    EXPECT_EQ(ATNUM("%", "a%b%c", 3), 0u);
    EXPECT_EQ(ATNUM("%", "a%b%c", 0), 0u);
    EXPECT_EQ(ATNUM("%", "a%b%c", -1), std::nullopt);
}
