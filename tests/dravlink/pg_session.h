#pragma once

// A connected session on a fresh test database, set up the way the program sets up its
// own: date style "sql, dmy", the type table loaded, the connection in oPg, and every
// message box recorded.

#include "dravlink/dravlink.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>

class PgSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<kelvora::test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
    }

    void TearDown() override
    {
        boxes.reset();
        dravlink::host::setOPg(nullptr);
        if (pg)
            pg->disconnect();
        pg.reset();
        db.reset();
    }

    std::unique_ptr<kelvora::test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
};
