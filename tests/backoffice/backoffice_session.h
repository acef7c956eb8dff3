#pragma once

// The back office on a fresh copy of the demo database (or of templateName): the program's role,
// search path and date style, the type table, the connection in oPg, client
// 001, every library box recorded and every program box answered by a script.

#include "core/codepage.h"
#include "dravlink/dravlink.h"
#include "gui/gui_harness.h"
#include "gui/scripted_prompt.h"
#include "app/appsys.h"
#include "support/test_database.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvora::test {

class BackOfficeSession : public ::testing::Test
{
protected:
    std::string templateName = "kelvora_demo";

    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>(templateName);
        ASSERT_TRUE(db->created());
        APPSYS();
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo("tovik")));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije;"));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        ASSERT_TRUE(dravlink::PGSCHEMAADD(pg, "public"));
        setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        prompts = std::make_unique<gui::ScriptedPrompt>();
        usePrompts = std::make_unique<gui::ScopedPrompt>(*prompts);
        SysPos()->set("Kli_Sifra", "001");
        // The station's till: its fiscal device's reports are this till's.
        SysPos()->set("Pos_Sifra", "001");
        SysPos()->set("Kli_Obveznik", true);
    }

    void TearDown() override
    {
        usePrompts.reset();
        prompts.reset();
        boxes.reset();
        setOPg(nullptr);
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

    // The texts of the program's boxes so far, one a line (for failure output).
    std::string shownPrompts() const
    {
        std::string all;
        for (const auto &c : prompts->calls())
            all += c.title + ": " + c.text + "\n";
        for (const auto &m : boxes->messages())
            all += m.title + ": " + m.text + "\n";
        return all;
    }

    std::unique_ptr<TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
    std::unique_ptr<gui::ScriptedPrompt> prompts;
    std::unique_ptr<gui::ScopedPrompt> usePrompts;
};

inline void typeText(const std::string &text)
{
    for (char c : text)
        pressKeyOnFocus(static_cast<unsigned char>(c));
}

// Runs a screen's modal loop while `act` works on it; its result. A watchdog ends
// a screen that hangs.
template <typename Screen, typename Act>
int runModal(Screen &screen, QWidget *focus, Act act)
{
    ModalWatchdog watchdog(20);
    whenModal([&screen, act](QWidget *) { act(screen); });
    return screen.ShowModal(focus);
}

} // namespace kelvora::test
