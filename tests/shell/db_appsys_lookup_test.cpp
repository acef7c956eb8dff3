// The partner and article lookups of SysApp against a real database: whatever the
// user types is searched as that very text, and the statement stays valid.

#include "app/appsys.h"

#include "core/tquery.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kelvora;
using kelvora::test::TestDatabase;

namespace {

const char *const Session = "set role tovik;\nset search_path to public, root, funkcije;\n";

// The statement as the lookup editor builds it: the template with BUFFER set to the typed text.
std::string bind(const std::string &sql, const std::string &typed)
{
    TQueryPtr query = TQuery::New();
    query->Query = sql;
    query->set("BUFFER", typed);
    return query->Result();
}

class LookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        ASSERT_TRUE(db->exec(
            "insert into partneri (sifra, pib, naziv, adresa, mesto, mb) values"
            " ('00001', '100200300', 'O''Brien d.o.o.', 'Glavna 1', 'Novi Sad', '123'),"
            " ('00002', '123456789', 'Kafana Sloga', 'Trg 2', 'Beograd', '456');"
            "insert into tarife (sifra, naziv, stopa) values (1, 'Opsta', 20);"
            "insert into artikli (sifra, orgsifra, naziv, jm, tarifa, cena) values"
            " ('000001', 'A1', 'Espreso', 'KOM', 1, 120.00),"
            " ('000002', 'B7', 'Kisela voda', 'KOM', 1, 150.00);"
            "insert into artikli_barkod (sifra, barkod) values ('000002', '8600000000017');"));
        APPSYS();
    }

    // The first column of every row the template finds for the typed text.
    std::string search(const char *structure, const char *member, const std::string &typed)
    {
        const std::string sql = bind(SysApp()->get(structure).get(member).toText(), typed);
        return db->query(std::string(Session) + sql);
    }

    std::unique_ptr<TestDatabase> db;
};

} // namespace

TEST_F(LookupTest, PartnersAreFoundByKeyCodeTaxNumberOrName)
{
    const struct
    {
        std::string typed;
        std::string ids;
    } cases[] = {
        {"ID:00001", "ID:00001"},
        {"00002", "ID:00002"},
        {"123456789", "ID:00002"},
        {"sloga", "ID:00002"},
        {"O'Brien", "ID:00001"},             // a quote is searched as itself
        {"x' or '1'='1", ""},                // and never changes the statement
        {"o", "ID:00001\nID:00002"},         // ordered by code
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string rows = search("ParStruct", "QuerySearch", c.typed);
        std::string ids;
        for (size_t start = 0; start < rows.size();) {
            size_t end = rows.find('\n', start);
            if (end == std::string::npos)
                end = rows.size();
            const std::string row = rows.substr(start, end - start);
            ids += (ids.empty() ? "" : "\n") + row.substr(0, row.find('|'));
            start = end + 1;
        }
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(search("ParStruct", "QueryReturn", "ID:00001"),
              "ID:00001|O'Brien d.o.o.                                              |100200300    |"
              "Glavna 1                                |Novi Sad                                ");
}

TEST_F(LookupTest, ArticlesAreFoundByBarcodeEvenWhenNothingElseMatches)
{
    EXPECT_EQ(search("ArtStruct", "QuerySearch", "8600000000017"), "ID:000002|B7    |Kisela voda           |KOM|1|150.00");
    EXPECT_EQ(search("ArtStruct", "QuerySearch", "a1"), "");   // orgsifra is compared exactly
    EXPECT_EQ(search("ArtStruct", "QuerySearch", "A1"), "ID:000001|A1    |Espreso               |KOM|1|120.00");
    EXPECT_EQ(search("ArtStruct", "QuerySearch", "ESP'"), "");
    EXPECT_EQ(search("ArtStruct", "QueryReturn", "ID:000002"), "ID:000002|B7    |Kisela voda           |KOM|1|150.00");
}

TEST_F(LookupTest, TaxRatesListCodeRateAndName)
{
    const std::string sql = SysApp()->get("TarStruct").get("Query").toText();
    EXPECT_EQ(db->query(std::string(Session) + sql), "1 20.00% Opsta|1|20.00");
}
