#pragma once

// A till on a fresh test database, set up as the program sets up its own: the
// connection in oPg with the session's search path and date style, the type
// table loaded, SysApp filled, SysPos holding the demo till's settings, and
// every box of the database library recorded.

#include "dravlink/dravlink.h"
#include "app/appsys.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvora::test {

class FiscalDbSession
{
public:
    // Call from SetUp after KELVORA_REQUIRE_DB(); fails the test when the
    // database cannot be had.
    void open(const std::string &templateName = "kelvora_demo")
    {
        db = std::make_unique<TestDatabase>(templateName);
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije;"));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        // Data sets write only to the tables of the registered schemas.
        ASSERT_TRUE(dravlink::PGSCHEMAADD(pg, "public"));
        APPSYS();
        setOPg(pg);
        TTypePtr pos = SysPos();
        pos->set("Kli_Sifra", "001");
        pos->set("Pos_Sifra", "001");
        pos->set("Obj_Sifra", "001");
        pos->set("Master_Persist", false);
        execBoxes = std::make_unique<dravlink::host::MessageRecorder>();
    }

    ~FiscalDbSession()
    {
        execBoxes.reset();
        setOPg(nullptr);
        if (pg)
            pg->disconnect();
    }

    // The first column of the query's rows, joined by '\n' ('|' between columns).
    std::string query(const std::string &sql) const { return db->query(sql); }
    bool exec(const std::string &sql) const { return db->exec(sql); }

    // From now on the database refuses to record that a payment is being sent
    // (kasa_dok.fp_placanje), as a session lost at that moment would.
    bool refusePayingRecord() const
    {
        return exec("create function refuse_paying() returns trigger language plpgsql as $$ begin"
                    " if new.fp_placanje is distinct from old.fp_placanje then raise exception 'fp_placanje';"
                    " end if; return new; end $$;"
                    " create trigger refuse_paying before update on kasa_dok for each row"
                    " execute function refuse_paying();");
    }

    std::unique_ptr<TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> execBoxes;
};

} // namespace kelvora::test
