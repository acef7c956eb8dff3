/*
 * Checks how a TQuery turns statement text with markers into a finished statement. Parameters are
 * set by name and kept in order, the text stays in Query, and reading Result fills the markers
 * anew without changing that text. A $ marker puts in a converted value, an @ marker puts in raw
 * text, and #OID becomes a row filter when OID is above zero. The large table tests the filling
 * alone through QueryTemplate; the other tests cover the object around it.
 */
#include "core/tquery.h"

#include <gtest/gtest.h>

using dravlink::Date;
using dravlink::Decimal;
using dravlink::NamedValues;
using dravlink::Value;
using kelvora::QueryTemplate;
using kelvora::TQuery;

TEST(TQuery, NewTemplateAndParameterNames)
{
    auto q = TQuery::New();
    EXPECT_EQ(q->className(), "TQuery");
    EXPECT_EQ(q->get("Result"), Value(""));
    ASSERT_EQ(q->GetData().size(), 1u);
    // A new template is not empty: it already holds OID with 0, which is why the sizes below are
    // one more than the parameters set.
    EXPECT_EQ(q->GetData()[0], (std::pair<std::string, Value>{"OID", 0}));
    EXPECT_TRUE(q->get("Klijent").isNil());

    q->set("klijent", Value("001"));
    // Names are stored in upper case, so this second spelling overwrites the first entry and the
    // list stays at two.
    q->set("KLIJENT", Value("002"));
    ASSERT_EQ(q->GetData().size(), 2u);
    EXPECT_EQ(q->GetData()[1], (std::pair<std::string, Value>{"KLIJENT", Value("002")}));
    EXPECT_EQ(q->get("Klijent"), Value("002"));

    // Query is the template itself; the class's own names are no parameters.
    EXPECT_TRUE(q->set("query", Value("select 1")));
    EXPECT_EQ(q->Query, "select 1");
    EXPECT_EQ(q->get("QUERY"), Value("select 1"));
    // Refused assignments return false and leave no parameter behind: Query takes text, and
    // ConvertData is a method name. The size checked below therefore stays at 2.
    EXPECT_FALSE(q->set("Query", Value(5)));
    EXPECT_FALSE(q->set("ConvertData", Value(1)));
    EXPECT_TRUE(q->get("Data").isNil());
    EXPECT_EQ(q->GetData().size(), 2u);
}

TEST(TQuery, ResultNamesReadTheStatement)
{
    TQuery q;
    q.Query = "select $A";
    q.set("A", 1);
    // Results, with its additional letter, reads the statement as well, which is why a parameter
    // of that name cannot be read back below.
    for (const char *name : {"Result", "RESULT", "result", "Results"})
        EXPECT_EQ(q.get(name), Value("select 1")) << name;
    // A parameter of such a name can be set but never read back.
    EXPECT_TRUE(q.set("Results", 5));
    EXPECT_EQ(q.get("Results"), Value("select 1"));
    EXPECT_EQ(q.GetData().back().first, "RESULTS");
    EXPECT_EQ(q.Query, "select $A");
}

TEST(TQuery, QueryTemplateTable)
{
    // Parameters are an ordered list because the order changes the outcome, as the DATUM and
    // DATUMOD cases show. Expected texts are exact, down to the blank that stays where #OID is
    // dropped.
    struct Case { const char *query; NamedValues parameters; const char *result; };
    // In the first case $A doubles the quote in O'Brien and puts quotes around it, while @B
    // inserts x+1 untouched. OID differs by marker: with 0 the filter #OID vanishes, but $OID
    // still prints 0.
    const Case cases[] = {
        {"select * from t where a=$A and b=@B",
         {{"A", Value("O'Brien")}, {"B", Value("x+1")}},
         "select * from t where a='O''Brien' and b=x+1"},
        // Markers are case-sensitive.
        {"where kid=$klijent", {{"KLIJENT", Value("001")}}, "where kid=$klijent"},
        {"where sifra=$SIFRA #OID", {{"OID", 0}, {"SIFRA", Value("000123")}},
         "where sifra='000123' "},
        {"where sifra=$SIFRA #OID", {{"OID", 4711}, {"SIFRA", Value("000123")}},
         "where sifra='000123' and oid=4711"},
        {"#OID|#OID", {{"OID", 15}}, "and oid=15|and oid=15"},
        {"x #OID", {{"OID", -3}}, "x "},
        // A value holding a marker of a later parameter keeps its text.
        {"a=$A and b=$B", {{"A", Value("$B")}, {"B", Value("z")}}, "a='$B' and b='z'"},
        {"a=$A", {{"A", Value("$A")}}, "a='$A'"},
        // Shorter name set first spoils the longer open marker; longer first fills both.
        {"$DATUM..$DATUMOD", {{"DATUM", Value("a")}, {"DATUMOD", Value("b")}}, "'a'..'a'OD"},
        {"$DATUM..$DATUMOD", {{"DATUMOD", Value("b")}, {"DATUM", Value("a")}}, "'a'..'b'"},
        // The closed form stands right before letters.
        {"$DATUM$OD", {{"DATUM", Value("a")}, {"DATUMOD", Value("b")}}, "'a'OD"},
        {"@T@x and @T", {{"T", Value("kasa")}}, "kasax and kasa"},
        // Raw fragments may carry literal markers, filled afterwards.
        {"where @USLOV", {{"USLOV", Value("kid=$KID")}, {"KID", Value("003")}}, "where kid='003'"},
        // A raw fragment holding #OID is not the row filter.
        {"@F", {{"OID", 9}, {"F", Value("#OID")}}, "#OID"},
        {"limit @N offset $OID", {{"OID", 0}, {"N", Value(Decimal::parse("10"))}},
         "limit 10 offset 0"},
        {"$N,$D,$E,$L,$X,$Z", {{"N", Value()}, {"D", Value(Date::fromYmd(2024, 3, 5))},
                               {"E", Value(Date())}, {"L", Value(true)},
                               {"X", Value::array({Value(1), Value("a"), Value()})},
                               {"Z", Value(Decimal::parse("12.50"))}},
         "null,'2024-03-05',null,true,array[1,'a',null],12.50"},
        // A marker without a parameter stays for the server to reject.
        {"where a=$NEMA and b=@NEMA", {{"OID", 0}}, "where a=$NEMA and b=@NEMA"},
        {"", {{"A", 1}}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QueryTemplate(c.query, c.parameters), c.result) << c.query;
}

TEST(TQuery, OidReReadsOneRowAndSetDataResets)
{
    TQuery q;
    q.Query = "select * from artikli where kid=$KID #OID";
    // Kid is stored as KID and therefore matches $KID; marker matching itself heeds case, so a
    // marker written $Kid would stay unfilled.
    q.set("Kid", Value("001"));
    EXPECT_EQ(q.Result(), "select * from artikli where kid='001' ");
    q.set("Oid", 15);
    EXPECT_EQ(q.Result(), "select * from artikli where kid='001' and oid=15");
    q.set("Oid", 0);
    EXPECT_EQ(q.Result(), "select * from artikli where kid='001' ");

    q.set("Oid", 15);
    q.SetData(NamedValues{{"kid", Value("002")}});
    // SetData drops OID 15 and starts again with OID 0, so two entries are left and the row filter
    // is gone from the result.
    EXPECT_EQ(q.GetData().size(), 2u);
    EXPECT_EQ(q.Result(), "select * from artikli where kid='002' ");
    // Its own parameters given back: read whole before they are replaced.
    q.SetData(q.GetData());
    // The list given back already contains OID, and SetData puts its own OID in front: OID, OID
    // and KID make three. Both are 0, so the statement is the same.
    EXPECT_EQ(q.GetData().size(), 3u);
    EXPECT_EQ(q.Result(), "select * from artikli where kid='002' ");
    q.SetData(Value());
    ASSERT_EQ(q.GetData().size(), 1u);
    EXPECT_EQ(q.GetData()[0].first, "OID");
    EXPECT_EQ(q.GetData()[0].second, Value(0));
    // The template itself survives SetData.
    EXPECT_EQ(q.Query, "select * from artikli where kid=$KID #OID");
}

TEST(TQuery, DynamicCallsAsTheLibraryMakesThem)
{
    auto q = TQuery::New();
    dravlink::ObjectPtr obj = q;
    obj->set("Query", Value("delete from t where oid=$OID"));
    obj->set("Oid", 7);
    EXPECT_EQ(obj->get("Result"), Value("delete from t where oid=7"));
    EXPECT_EQ(obj->call("ConvertData", {Value()}), Value("null"));
    EXPECT_EQ(obj->call("ConvertData", {Value("it's")}), Value("'it''s'"));
    // Through a call by name the parameters come as an array of name and value pairs; the name a
    // is stored as A behind the renewed OID.
    obj->call("SetData", {Value::array({Value::array({Value("a"), Value(1)})})});
    Value data = obj->call("GetData", {});
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data.at(0).at(0), Value("OID"));
    EXPECT_EQ(data.at(1).at(0), Value("A"));
    obj->call("SetNoIVar", {Value("b"), Value(2)});
    EXPECT_EQ(obj->call("GetNoIVar", {Value("B")}), Value(2));
    // Init returns the object itself and goes further than SetData: it also empties Query, and
    // leaves the single OID parameter.
    EXPECT_EQ(obj->call("Init", {}).toObject(), obj);
    EXPECT_EQ(q->Query, "");
    EXPECT_EQ(q->GetData().size(), 1u);
}
