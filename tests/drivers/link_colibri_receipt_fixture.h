#pragma once

// What the receipt tests of the file-exchange drivers share: a Qt application for
// the progress window, a till on the demo database with an empty fp_artikli, the
// program folder in a scratch folder, and scripted boxes.

#include "device_test_support.h"

#include "core/core_test_support.h"
#include "fiscal/fiscal_db_session.h"
#include "gui/scripted_prompt.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvora::test {

class FileReceiptTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureQApplication(); }

    // Call from SetUp after KELVORA_REQUIRE_DB().
    void openTill()
    {
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        SysApp()->set("Path", dravlink::Value(root.path().string()));
    }

    // A fiscal receipt document 001255<broj> waiting for the device, with lines
    // {article code, quantity, price}.
    std::string receipt(const std::string &broj, const std::vector<std::vector<std::string>> &lines)
    {
        const std::string dokId = "001255" + broj;
        std::string sql = "insert into kasa_dok (kid, objekat, vd, broj, stt_fp, fp_stanje) values "
                          "('001', '001', '255', '" + broj + "', true, 'C');";
        for (const auto &l : lines)
            sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + l[0]
                   + "', " + l[1] + ", " + l[2] + ");";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    std::string state(const std::string &dokId) const
    {
        return till.query("select fp_stanje from kasa_dok where dokid='" + dokId + "'");
    }

    static std::string read(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::vector<std::string> shown() const { return shownBoxes(boxes); }

    FiscalDbSession till;
    ScratchFolder root;
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
    QWidget panel;
};

} // namespace kelvora::test
