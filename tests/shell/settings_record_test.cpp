#include "shell/settings_record.h"

#include "core/tquery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace kelvora;
using dravlink::Value;

namespace {

using Row = std::map<std::string, Value>;

bool complete(const Row &row)
{
    return isCompleteSettingsRow([&](const char *name) {
        const auto it = row.find(name);
        return it == row.end() ? Value() : it->second;
    });
}

Row completeRow()
{
    return {{"kli_sifra", Value("001")}, {"obj_sifra", Value("002")}, {"pos_sifra", Value("003")},
            {"pos_driver", Value("FpTest              ")}, {"pos_type", Value("COM       ")},
            {"pos_ibfm", Value("TE000001")}};
}

} // namespace

TEST(SettingsRecord, CompletenessTest)
{
    EXPECT_TRUE(complete(completeRow()));

    const std::pair<const char *, Value> failing[] = {
        {"kli_sifra", Value("***")}, {"obj_sifra", Value("***")}, {"pos_sifra", Value("***")},
        {"pos_driver", Value()},     {"pos_driver", Value("     ")}, {"pos_type", Value("")},
        {"pos_ibfm", Value()},       {"pos_ibfm", Value("        ")},
    };
    for (const auto &[column, value] : failing) {
        Row row = completeRow();
        row[column] = value;
        EXPECT_FALSE(complete(row)) << column << " = [" << value.toText() << "]";
    }

    // Only the placeholder itself fails a code: blank codes and other texts pass.
    const Value passing[] = {Value("   "), Value(""), Value("** "), Value("*")};
    for (const Value &code : passing) {
        Row row = completeRow();
        row["kli_sifra"] = code;
        row["obj_sifra"] = code;
        row["pos_sifra"] = code;
        EXPECT_TRUE(complete(row)) << "[" << code.toText() << "]";
    }
}

TEST(SettingsRecord, TheVersionListHoldsFourTenCharacterValues)
{
    const auto entries = masterVersionEntries();
    ASSERT_EQ(entries.size(), 4u);
    const char *const texts[] = {"0.000 Glavna kasa", "1.000 2005,2006,2007,2008", "1.500 2009,2010", "2.000 2011"};
    const char *const values[] = {"0.000     ", "1.000     ", "1.500     ", "2.000     "};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].text, texts[i]);
        EXPECT_EQ(entries[i].value, Value(values[i]));
    }
    EXPECT_EQ(gui::findListValue(entries, Value("2.000")), 0) << "an unpadded version selects nothing";
}

TEST(SettingsRecord, TheSaveStatementBindsEveryValueAsALiteral)
{
    const std::string text = settingsSaveTemplate();
    EXPECT_EQ(text.substr(0, 17), "update postavka\r\n");
    EXPECT_EQ(text.substr(text.size() - 14), "stamp=now();\r\n");
    EXPECT_EQ(text.find("where"), std::string::npos);
    EXPECT_NE(text.find("pos_speed=$FPSPEED, \r\n"), std::string::npos);

    TQueryPtr query = TQuery::New();
    query->Query = text;
    const char *const names[] = {"KliSifra", "KliNaziv", "KliAdresa", "KliMesto", "KliPib",   "KliMb",
                                 "KliSd",    "KliPdv",   "KliTekuci", "ObjSifra", "ObjNaziv", "ObjAdresa",
                                 "ObjMesto", "ObjMaska", "PosSifra",  "PosIbfm",  "PosCp",    "FpDriver",
                                 "FpType",   "FpFile",   "FpIp",      "FpPort",   "FpSpeed",  "NfDriver",
                                 "NfType",   "NfPort",   "NfSpeed",   "Present",  "Persist",  "Host",
                                 "Db",       "User",     "Pass",      "Verzija"};
    for (const char *name : names)
        query->SetNoIVar(name, Value(std::string("<") + name + ">"));
    const std::string sql = query->Result();
    EXPECT_EQ(sql.find('$'), std::string::npos) << sql;
    for (const char *name : names)
        EXPECT_NE(sql.find(std::string("'<") + name + ">'"), std::string::npos) << name;
    EXPECT_NE(sql.find("master_db='<Db>'"), std::string::npos);
    EXPECT_NE(sql.find("pos_sifra='<PosSifra>', pos_ibfm='<PosIbfm>', pos_cp_latin='<PosCp>'"), std::string::npos);
}
