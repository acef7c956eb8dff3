/*
 * Checks that a new test database holds the schemas public, root, funkcije and posl followed by
 * the current four-digit year, and that its encoding is WIN1250.
 */
#include "support/test_database.h"

#include <gtest/gtest.h>

using kelvora::test::TestDatabase;

TEST(Schema, LoadsWithTheSchemasOfTheYear)
{
    KELVORA_REQUIRE_DB();
    TestDatabase db;
    ASSERT_TRUE(db.created());
    EXPECT_EQ(db.query("select count(*) from pg_namespace where nspname in "
                       "('public','root','funkcije','posl' || to_char(current_date,'YYYY'))"),
              "4");
    EXPECT_EQ(db.query("select pg_encoding_to_char(encoding) from pg_database "
                       "where datname = current_database()"),
              "WIN1250");
}
