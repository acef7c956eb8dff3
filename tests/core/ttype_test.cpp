/*
 * Checks TType, a record whose members come into being when a value is assigned to them. Names are
 * stored in upper case and found in any case, and the members stay in the order they first
 * arrived. SetData replaces the whole content and GetData gives it back as name and value pairs.
 * Member syntax through get and set keeps away from the class's own names, while GetNoIVar and
 * SetNoIVar reach members of such names.
 */
#include "core/ttype.h"

#include <gtest/gtest.h>

using dravlink::NamedValues;
using dravlink::Value;
using kelvora::TType;

namespace {

// Reduces pairs to their names in order, so that one comparison checks spelling, sequence and
// count together.
std::vector<std::string> names(const NamedValues &pairs)
{
    std::vector<std::string> result;
    for (const auto &pair : pairs)
        result.push_back(pair.first);
    return result;
}

} // namespace

TEST(TType, NamesIgnoreCaseAndAreStoredUpperCase)
{
    auto rec = TType::New();
    EXPECT_EQ(rec->className(), "TType");
    rec->set("naziv", 1);
    EXPECT_EQ(rec->get("NAZIV"), Value(1));
    EXPECT_EQ(rec->get("Naziv"), Value(1));
    EXPECT_EQ(rec->GetNoIVar("naziv"), Value(1));
    NamedValues pairs = rec->GetData();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, "NAZIV");
    EXPECT_EQ(pairs[0].second, Value(1));

    // The prefix goes in front of the stored upper-case name and keeps its own case.
    NamedValues prefixed = rec->GetData("P_");
    ASSERT_EQ(prefixed.size(), 1u);
    EXPECT_EQ(prefixed[0].first, "P_NAZIV");
    EXPECT_EQ(prefixed[0].second, Value(1));
    // The prefixed copy is new: the record keeps its own names.
    EXPECT_EQ(names(rec->GetData()), std::vector<std::string>{"NAZIV"});
}

TEST(TType, ReadingDoesNotCreateButAssigningNilDoes)
{
    TType rec;
    EXPECT_TRUE(rec.get("Sifra").isNil());
    // Reading an unknown name gives nil, the same as a member holding nil, so the pair list is
    // what tells the two apart.
    EXPECT_TRUE(rec.GetData().empty());

    rec.set("Sifra", Value());
    NamedValues pairs = rec.GetData();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, "SIFRA");
    EXPECT_TRUE(pairs[0].second.isNil());
}

TEST(TType, MembersKeepTheirFirstPlace)
{
    TType rec;
    rec.set("a", 1);
    rec.set("b", 2);
    // Finds the member a and changes it in place: the value becomes 3, but A stays before B.
    rec.set("A", 3);
    NamedValues pairs = rec.GetData();
    EXPECT_EQ(names(pairs), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(pairs[0].second, Value(3));
}

TEST(TType, SetDataReplacesEverything)
{
    TType rec;
    rec.set("x", 1);
    rec.SetData(NamedValues{{"sifra", Value("000123")}, {"Naziv", Value("Kafa")}});
    EXPECT_EQ(names(rec.GetData()), (std::vector<std::string>{"SIFRA", "NAZIV"}));
    EXPECT_TRUE(rec.get("x").isNil());
    EXPECT_EQ(rec.get("naziv"), Value("Kafa"));

    rec.SetData();
    EXPECT_TRUE(rec.GetData().empty());
    rec.set("x", 1);
    // An empty list, no argument and nil all clear the record. The member x is set again before
    // each call so that there is something to clear.
    rec.SetData(NamedValues{});
    EXPECT_TRUE(rec.GetData().empty());
    rec.set("x", 1);
    rec.SetData(Value());
    EXPECT_TRUE(rec.GetData().empty());
}

TEST(TType, SetDataKeepsDuplicateNamesAndLookupsFindTheFirst)
{
    TType rec;
    rec.SetData(NamedValues{{"a", 1}, {"A", 2}});
    // The two names fall together in upper case, yet both pairs are kept. Reading and writing stop
    // at the first, so the 2 in the second is reachable through GetData alone.
    EXPECT_EQ(rec.get("a"), Value(1));
    rec.set("a", 3);
    NamedValues pairs = rec.GetData();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, Value>{"A", 3}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, Value>{"A", 2}));
}

TEST(TType, NamesAreNotTrimmed)
{
    TType rec;
    // The trailing blank is part of the name, which makes this a member separate from the next
    // one.
    rec.set("naziv ", 1);
    rec.set("naziv", 2);
    EXPECT_EQ(rec.GetData().size(), 2u);
    EXPECT_EQ(rec.get("NAZIV "), Value(1));
    EXPECT_EQ(rec.get("NAZIV"), Value(2));
}

TEST(TType, OwnNamesAreOutOfReachOfMemberSyntaxOnly)
{
    TType rec;
    for (const char *own : {"Data", "init", "SETDATA", "GetData", "GetNoIVar", "SetNoIVar"}) {
        EXPECT_FALSE(rec.set(own, 1)) << own;
        EXPECT_TRUE(rec.get(own).isNil()) << own;
    }
    EXPECT_TRUE(rec.GetData().empty());
    // Bypasses the guard that refused Data above. The value is then stored, but get still answers
    // nil for that name.
    rec.SetNoIVar("Data", 5);
    EXPECT_EQ(rec.GetNoIVar("DATA"), Value(5));
    EXPECT_TRUE(rec.get("Data").isNil());
}

TEST(TType, ValuesAreSharedNotCopied)
{
    Value list = Value::array({Value(1)});
    TType rec;
    rec.SetData(NamedValues{{"lista", list}});
    const Value two(2);
    // The array is extended after it went into the record. The record sees two elements, so a
    // caller who goes on changing a list changes the member too.
    list.toArray()->push_back(two);
    EXPECT_EQ(rec.get("LISTA").size(), 2u);
}

TEST(TType, ResultRowBecomesARecordWithTypedMembers)
{
    // The pairs of a result row: names as the server gives them, values typed.
    NamedValues row{{"sifra", Value("000123")}, {"naziv", Value("Espresso")},
                    {"cena", Value(dravlink::Decimal::parse("120.00"))}};
    TType rec;
    rec.SetData(row);
    EXPECT_EQ(names(rec.GetData()), (std::vector<std::string>{"SIFRA", "NAZIV", "CENA"}));
    // The scale survives the way through the record: 120.00 keeps its two decimals.
    EXPECT_EQ(rec.get("Cena").toNumber().toString(), "120.00");
}

TEST(TType, DynamicCallsUsePairArrays)
{
    auto rec = TType::New();
    dravlink::ObjectPtr obj = rec;
    // Pairs that are not well formed are tolerated: one whose name is the number 7 is skipped, and
    // one without a value becomes a member holding nil. Three pairs thus leave two members.
    obj->call("SetData", {Value::array({Value::array({Value("kol"), Value(2)}),
                                        Value::array({Value(7), Value(1)}), // no text name
                                        Value::array({Value("cena")})})});
    EXPECT_EQ(names(rec->GetData()), (std::vector<std::string>{"KOL", "CENA"}));
    EXPECT_TRUE(rec->get("cena").isNil());

    Value data = obj->call("getdata", {Value("X_")});
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data.at(0).at(0), Value("X_KOL"));
    EXPECT_EQ(data.at(0).at(1), Value(2));

    obj->call("SetNoIVar", {Value("Data"), Value(9)});
    EXPECT_EQ(obj->call("GetNoIVar", {Value("data")}), Value(9));
    EXPECT_EQ(obj->call("ClassName", {}), Value("TType"));
    // Init hands back the same object, now without members, so the Data member set above is gone
    // as well.
    EXPECT_EQ(obj->call("Init", {}).toObject(), obj);
    EXPECT_TRUE(rec->GetData().empty());
}
