/*
 * Checks which settings rows count as complete, the list of master versions and the statement that
 * saves the settings. The completeness functions read a row through a callback from column name to
 * value, so a map can stand in for the database row; the cases copy a good row and spoil it. The
 * save statement is tested as text: its variables are filled with recognisable marks, which are
 * then looked for in the result.
 */
#include "settings/settings_record.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "incomplete_settings_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace kelvora;
using dravlink::Value;

namespace {

using Row = std::map<std::string, Value>;

// Keeps a reference to the row, so the row must outlive the returned function. A column that is
// not in the map reads as Value(), the same as a null column.
std::function<Value(const char *)> reader(const Row &row)
{
    return [&row](const char *name) {
        const auto it = row.find(name);
        return it == row.end() ? Value() : it->second;
    };
}

bool complete(const Row &row)
{
    return isCompleteSettingsRow(reader(row));
}

std::string missing(const Row &row)
{
    return missingSettingsField(reader(row));
}

// Driver and type carry trailing blanks, so the good row also shows that padding after a real text
// does not make it count as blank.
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
    EXPECT_EQ(missing(completeRow()), "");

    for (const test::IncompleteSettingsRow &c : test::IncompleteSettingsRows) {
        Row row = completeRow();
        const std::string literal = c.sqlValue;
        // Cuts off the two quotes: '***' has five characters, so substr(1, 3) gives ***, and ''
        // gives substr(1, 0), the empty text. Doubled quotes are not undone, so the table must not
        // use them.
        row[c.column] = literal == "null" ? Value() : Value(literal.substr(1, literal.size() - 2));
        EXPECT_FALSE(complete(row)) << c.column << " = " << literal;
        // The table is in UTF-8 and the field's name comes back in code page 852, so the two
        // differ for a name such as Opšte unless the expected one is converted.
        EXPECT_EQ(missing(row), cp852(c.missing)) << c.column << " = " << literal;
    }
    // The first setting that fails is named.
    Row row = completeRow();
    row["pos_ibfm"] = Value();
    row["obj_sifra"] = Value("***");
    // The IBFM was spoilt first, yet the object's code is named: the order of the checks decides,
    // not the order of the changes.
    EXPECT_EQ(missing(row), "Objekat: ID");
    EXPECT_EQ(incompleteSettingsMessage("Objekat: ID"), "Konfiguracioni podaci nisu kompletni !\nNije popunjeno: Objekat: ID");
    EXPECT_EQ(incompleteSettingsMessage(""), "Konfiguracioni podaci nisu kompletni !");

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
    // Must stop here on a mismatch, since the loop indexes the two four-element arrays by the size
    // of entries.
    ASSERT_EQ(entries.size(), 4u);
    const char *const texts[] = {"0.000 Glavna kasa", "1.000 2005,2006,2007,2008", "1.500 2009,2010", "2.000 2011"};
    const char *const values[] = {"0.000     ", "1.000     ", "1.500     ", "2.000     "};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].text, texts[i]);
        EXPECT_EQ(entries[i].value, Value(values[i]));
    }
    // The padding counts in the comparison: 2.000 has five characters and the entry's value ten,
    // so nothing matches and 0 comes back.
    EXPECT_EQ(gui::findListValue(entries, Value("2.000")), 0) << "an unpadded version selects nothing";
}

TEST(SettingsRecord, TheSaveStatementTakesEveryValueAsALiteralAndBindsThePassword)
{
    const std::string text = settingsSaveTemplate();
    EXPECT_EQ(text.substr(0, 17), "update postavka\r\n");
    EXPECT_EQ(text.substr(text.size() - 14), "stamp=now();\r\n");
    EXPECT_EQ(text.find("where"), std::string::npos);
    // The template spells the variable FPSPEED while the loop below sets FpSpeed. The search for
    // '<FpSpeed>' at the end holds only if variable names match without regard to case.
    EXPECT_NE(text.find("pos_speed=$FPSPEED, \r\n"), std::string::npos);

    TQueryPtr query = TQuery::New();
    query->Query = text;
    const char *const names[] = {"KliSifra", "KliNaziv", "KliAdresa", "KliMesto", "KliPib",   "KliMb",
                                 "KliSd",    "KliPdv",   "KliTekuci", "ObjSifra", "ObjNaziv", "ObjAdresa",
                                 "ObjMesto", "ObjMaska", "PosSifra",  "PosIbfm",  "PosCp",    "FpDriver",
                                 "FpType",   "FpFile",   "FpIp",      "FpPort",   "FpSpeed",  "NfDriver",
                                 "NfType",   "NfPort",   "NfSpeed",   "Present",  "Persist",  "Host",
                                 "Db",       "User",     "Verzija"};
    // Each value is its own variable's name in angle brackets, so a value put into the wrong
    // column can be told from the right one.
    for (const char *name : names)
        query->SetNoIVar(name, Value(std::string("<") + name + ">"));
    query->SetNoIVar("Pass", Value("<Pass>"));
    const std::string sql = query->Result();
    // The master password alone is bound: it never becomes statement text.
    EXPECT_EQ(sql.find('$'), sql.find("master_pass=$1, ") + 12) << sql;
    // The check before this one ties the first dollar sign to $1, 12 being the length of
    // master_pass= in front of it. This search starts one past that sign, so a variable left
    // unfilled anywhere later would be found.
    EXPECT_EQ(sql.find('$', sql.find('$') + 1), std::string::npos) << sql;
    EXPECT_EQ(sql.find("<Pass>"), std::string::npos) << sql;
    // The quotes are part of the search: ports and speeds must go in as quoted text like the rest.
    for (const char *name : names)
        EXPECT_NE(sql.find(std::string("'<") + name + ">'"), std::string::npos) << name;
    EXPECT_NE(sql.find("master_db='<Db>'"), std::string::npos);
    EXPECT_NE(sql.find("pos_sifra='<PosSifra>', pos_ibfm='<PosIbfm>', pos_cp_latin='<PosCp>'"), std::string::npos);
}
