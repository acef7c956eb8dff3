// The regional-settings check over a registry of the test's own.

#include "shell/regional_settings.h"

#include "core/registry.h"
#include "gui/scripted_prompt.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace kelvora;
using dravlink::Value;

namespace {

using Values = std::map<std::string, std::string>;

// The baseline the other tests start from: each name mapped to its wanted text, taken from
// regionalSettings() itself. The literal values are pinned only in TheEightValuesInTheirOrder.
Values wanted()
{
    Values v;
    for (const RegionalSetting &s : regionalSettings())
        v[s.name] = s.wanted;
    return v;
}

// Writes just the names present in the map and removes nothing, so a name left out keeps whatever
// the registry already holds. A test that needs a missing value must start from a registry that
// never had it.
void store(const Values &values)
{
    TRegistry key(RegionalSettingsKey, true);
    for (const auto &[name, value] : values)
        key.SetValue(name, Value(value));
}

Values stored()
{
    Values v;
    TRegistry key(RegionalSettingsKey);
    for (const RegionalSetting &s : regionalSettings()) {
        const Value value = key.GetValue(s.name);
        v[s.name] = value.isNil() ? "<none>" : value.toText();
    }
    return v;
}

class RegionalSettingsTest : public ::testing::Test
{
protected:
    test::PrivateRegistry registry;
    gui::ScriptedPrompt prompts;
    // Declared after prompts because it holds on to it: members are destroyed in reverse order, so
    // the scope ends before the prompt object goes.
    gui::ScopedPrompt use{prompts};
};

} // namespace

TEST_F(RegionalSettingsTest, TheEightValuesInTheirOrder)
{
    const char *const names[] = {"sDate", "sTime", "sDecimal", "sThousand", "sList", "sShortDate", "sLongDate",
                                 "sTimeFormat"};
    const char *const texts[] = {".", ":", ".", ",", ";", "dd.MM.yyyy", "dd.MM.yyyy", "HH:mm:ss"};
    // An assertion, not an expectation, because the loop below indexes eight entries and must not
    // run on a shorter list.
    ASSERT_EQ(regionalSettings().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(regionalSettings()[i].name, names[i]);
        EXPECT_STREQ(regionalSettings()[i].wanted, texts[i]);
    }
}

TEST_F(RegionalSettingsTest, RightValuesAskNothing)
{
    Values values = wanted();
    values["sShortDate"] = "dd.MM.yyyy ddd"; // only the wanted text's length is compared
    values["sTimeFormat"] = "HH:mm:ss tt";
    store(values);
    APPINIT();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(stored(), values);
}

TEST_F(RegionalSettingsTest, ValuesThatDifferAreCounted)
{
    struct Case
    {
        const char *name;
        const char *value; // nullptr: the value is missing
    };
    // Each case spoils one setting: another text, a missing value, a shorter text, an empty one.
    // "d.M.yyyy" has 8 characters against the 10 of "dd.MM.yyyy", so it cannot match over the
    // wanted length.
    const Case cases[] = {{"sList", ","}, {"sThousand", nullptr}, {"sShortDate", "d.M.yyyy"}, {"sDate", ""},
                          {"sTimeFormat", "H:mm:ss"}};
    for (const Case &c : cases) {
        // A new registry for each case, since store() would leave the previous case's wrong or
        // extra values in place.
        test::PrivateRegistry fresh;
        Values values = wanted();
        if (c.value)
            values[c.name] = c.value;
        else
            values.erase(c.name);
        store(values);
        EXPECT_EQ(differingRegionalSettings(), 1) << c.name;
    }
    test::PrivateRegistry empty;
    EXPECT_EQ(differingRegionalSettings(), 8) << "a workstation without the key";
}

TEST_F(RegionalSettingsTest, OneWrongValueAsksAndDaWritesAllEight)
{
    Values values = wanted();
    values["sList"] = ",";
    values["sDecimal"] = ".x"; // right: it begins with "."
    store(values);
    prompts.answer("Da");
    APPINIT();

    ASSERT_EQ(prompts.calls().size(), 1u);
    const auto &asked = prompts.last();
    EXPECT_EQ(asked.kind, gui::ScriptedPrompt::Kind::Question);
    EXPECT_EQ(asked.title, "Paznja");
    EXPECT_EQ(asked.text, "Vasa regionalna podesavanja ne odgovaraju zahtevima aplikacije.;"
                          "Zelite li da aplikacija podesi paramere?");
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Da", "Ne"}));
    EXPECT_EQ(asked.sysIcon, 12);
    EXPECT_EQ(asked.owner, nullptr);
    // sDecimal shows it: ".x" passed the check, yet it comes back as the plain ".".
    EXPECT_EQ(stored(), wanted()) << "all eight are written, not only the wrong one";
}

TEST_F(RegionalSettingsTest, DaMakesTheKeyOnAWorkstationThatHadNone)
{
    prompts.answer("Da");
    APPINIT();
    EXPECT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(stored(), wanted());
    prompts.clear();
    APPINIT();
    EXPECT_TRUE(prompts.empty()) << "the next start asks nothing";
}

TEST_F(RegionalSettingsTest, NeOrClosingTheBoxWritesNothing)
{
    Values values = wanted();
    values.erase("sThousand");
    values["sList"] = ",";
    // 2 is the second button, "Ne"; 0 stands for the box closed without a button.
    for (int answer : {2, 0}) {
        store(values);
        prompts.answer(answer);
        APPINIT();
        Values expected = values;
        expected["sThousand"] = "<none>";
        EXPECT_EQ(stored(), expected) << answer;
    }
    EXPECT_EQ(prompts.calls().size(), 2u) << "asked again at every start";
}
