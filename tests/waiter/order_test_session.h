#pragma once

// A till session on a fresh copy of the demo database, set up the way the program
// sets up its own: the program's role, search path and date style, the type table,
// the public tables registered for writing, the connection in oPg, the settings of
// till 001 and waiter 01 logged in. Message boxes are recorded.

#include "core/codepage.h"
#include "dravlink/dravlink.h"
#include "app/appsys.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class OrderSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<kelvora::test::TestDatabase>("kelvora_demo");
        ASSERT_TRUE(db->created());
        kelvora::APPSYS();
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set role tovik;"));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije;"));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        ASSERT_TRUE(dravlink::PGSCHEMAADD(pg, "public"));
        kelvora::setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();

        const kelvora::TTypePtr pos = kelvora::SysPos();
        pos->set("Kli_Sifra", "001");
        pos->set("Pos_Sifra", "001");
        pos->set("Obj_Sifra", "001");
        pos->set("Nfp_Driver", "NfNoPrinter");
        pos->set("Nfp_Type", "LPT");
        pos->set("Nfp_Port", 1);
        pos->set("Nfp_Speed", 9600);
        const kelvora::TTypePtr usr = kelvora::SysUsr();
        usr->set("Sifra", "01");
        usr->set("Ime", "Marko ");
        usr->set("Prezime", kelvora::cp852("Petrović"));
    }

    void TearDown() override
    {
        boxes.reset();
        kelvora::setOPg(nullptr);
        if (pg)
            pg->disconnect();
        pg.reset();
        db.reset();
    }

    // One query's unaligned output through psql, as the program's role.
    std::string query(const std::string &sql) const
    {
        return db->query("set role tovik;\nset search_path to public, root, funkcije;\n" + sql);
    }
    bool exec(const std::string &sql) const
    {
        return db->exec("set role tovik;\nset search_path to public, root, funkcije;\n" + sql);
    }

    std::unique_ptr<kelvora::test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
};
