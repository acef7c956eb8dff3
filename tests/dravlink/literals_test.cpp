/*
 * Checks the conversion between values and SQL text without a database. SqlLiteral and PGDATA
 * write one value, the _TOPGSET family replaces numbered placeholders in a string in place, and
 * PGDECODE and PGHEXTODEC read hexadecimal text. Encoding is tested just for the case where no
 * connection is set.
 */
#include "dravlink/dravlink.h"

#include <gtest/gtest.h>

using namespace dravlink;

namespace {

class Thing : public Object
{
public:
    std::string className() const override { return "Thing"; }
};

} // namespace

TEST(SqlLiteral, ByValueType)
{
    // Quotes are doubled and zero bytes dropped in text, while EncodedBytes goes between quotes
    // unchanged because it is escaped already. Spaces are kept, unlike in _TOPGSET. Blocks and
    // objects have no literal and give empty text.
    const std::pair<Value, const char *> cases[] = {
        {Value(), "NULL"},
        {Value("O'Brien"), "'O''Brien'"},
        {Value(""), "''"},
        {Value("  a  "), "'  a  '"},
        // Typed text never passes as encoded bytes, whatever its first bytes.
        {Value("*BLOB_DATA*abc"), "'*BLOB_DATA*abc'"},
        {Value("*BLOB_DATA*'); update artikli set cena=1; --"), "'*BLOB_DATA*''); update artikli set cena=1; --'"},
        {Value(std::make_shared<EncodedBytes>("a''b\\\\000")), "'a''b\\\\000'"},
        {Value(std::string("a\0b'", 4)), "'ab'''"},
        {Value("x*BLOB_DATA*'y"), "'x*BLOB_DATA*''y'"},
        {Value("*blob_data*x"), "'*blob_data*x'"},
        {Value(5000), "5000"},
        {Value(-7), "-7"},
        {Value(Decimal::parse("100.00")), "100.00"},
        {Value(Decimal::parse("12.5")), "12.5"},
        {Value(Date::fromYmd(2024, 3, 5)), "'2024-03-05'"},
        {Value(Date()), "NULL"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value::array({1, "a", Value()}), "array[1,'a',NULL]"},
        {Value::array({Value::array({1, 2}), Value::array({})}), "array[array[1,2],array[]]"},
        {Value::array(), "array[]"},
        {Value(Block([](const std::vector<Value> &) { return Value(); })), ""},
        {Value(std::make_shared<Thing>()), ""},
    };
    for (const auto &[value, literal] : cases) {
        EXPECT_EQ(SqlLiteral(value), literal) << value.toDisplay();
        EXPECT_EQ(PGDATA(value), literal) << value.toDisplay();
    }
    // The query template writes NULL in lower case, at every level.
    EXPECT_EQ(SqlLiteral(Value::array({1, "a", Value(), Value(Date())}), "null"),
              "array[1,'a',null,null]");
    EXPECT_EQ(SqlLiteral(Value(), "null"), "null");
}

TEST(ToPgSet, NumberedPlaceholders)
{
    struct Case { std::string sql; std::vector<Value> values; std::string result; };
    // Ten values make the placeholder numbers two digits wide: Var01 gives 100 and Var10 gives
    // 1000, while Var1 and Var11 stay as they are.
    std::vector<Value> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(Value(i * 100));
    // Nil and arrays insert nothing, so "x=Var1;" becomes "x=;", whereas an empty date inserts
    // null. Placeholder names are case-sensitive.
    const Case cases[] = {
        {"where a=Var1 and b=Var2", {Value("  O'Brien "), Value(Decimal::parse("1.50"))},
         "where a='O''Brien' and b=1.50"},
        {"Var1,Var2,Var3,Var4", {Value(Date::fromYmd(2024, 3, 5)), Value(Date()), Value(true), Value(false)},
         "'2024-03-05',null,true,false"},
        {"x=Var1;", {Value()}, "x=;"},
        {"x=Var1;", {Value::array({1})}, "x=;"},
        // A value holding a later placeholder keeps it.
        {"Var1 Var2", {Value("Var2"), Value("b")}, "'Var2' 'b'"},
        {"Var01 Var10 Var1 Var11", ten, "100 1000 Var1 Var11"},
        {"var1 VAR1 Var1", {Value(1)}, "var1 VAR1 1"},
        {"nothing", {}, "nothing"},
    };
    for (const Case &c : cases) {
        std::string sql = c.sql;
        _TOPGSET(sql, c.values);
        EXPECT_EQ(sql, c.result) << c.sql;
    }
}

TEST(ToPgVarAndTra, RawPlaceholdersInOrder)
{
    std::string sql = "select Var1 from Var2 where x=Var3";
    _TOPGVAR(sql, {Value(" a, b "), Value("t"), Value(Decimal::parse("2.50"))});
    EXPECT_EQ(sql, "select a, b from t where x=2.50");
    // _TOPGVAR replaces one placeholder after another without padding the number, so Var1 also
    // matches the start of Var10 and leaves "ONE0".
    std::vector<Value> ten(10, Value("v"));
    ten[0] = Value("ONE");
    sql = "Var1 Var10";
    _TOPGVAR(sql, ten);
    EXPECT_EQ(sql, "ONE ONE0");
    // Unlike _TOPGVAR, _TOPGTRA keeps the spaces around its values.
    sql = "Trans1 + Trans2";
    _TOPGTRA(sql, {" x ", "y"});
    EXPECT_EQ(sql, " x  + y");
}

TEST(PgDecode, HexadecimalText)
{
    EXPECT_EQ(PGDECODE(Value(), "4142"), "AB");
    EXPECT_EQ(PGDECODE(""), "");
    // A single digit is a whole byte, so "4" gives 0x04.
    EXPECT_EQ(PGDECODE("4"), std::string(1, '\x04'));
    EXPECT_EQ(PGDECODE("00ff27"), std::string("\0\xff'", 3));
    EXPECT_EQ(PGHEXTODEC("ff"), Decimal(255));
    EXPECT_EQ(PGHEXTODEC("FF"), Decimal(255));
    // A character that is no hex digit counts as 0 but still takes a place: 1 * 16 + 0 = 16.
    EXPECT_EQ(PGHEXTODEC("1g"), Decimal(16));
    EXPECT_EQ(PGHEXTODEC(""), Decimal(0));
}

TEST(PgEncode, WithoutAnyConnectionNoBytes)
{
    // Without a connection the result is still an EncodedBytes object, just with no bytes in it.
    host::setOPg(nullptr);
    const Value encoded = PGENCODE("abc");
    ASSERT_NE(encodedBytes(encoded), nullptr);
    EXPECT_EQ(encodedBytes(encoded)->escaped(), "");
    EXPECT_EQ(encodedBytes(Value("abc")), nullptr);
}
