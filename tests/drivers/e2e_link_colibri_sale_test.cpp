// A waiter's sale in the built program on a real X display (Xvfb) with the two
// file-exchange drivers: with Link the folder peer answers the session's clock and
// receipt questions and takes the receipt file; with Colibri the receipt file
// lands in the register's receipt inbox. Both documents end up marked printed.

#include "e2e_waiter_sale.h"
#include "link_folder_peer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class FileDriverSale : public kelvora::test::WaiterSaleOnX
{
protected:
    void SetUp() override
    {
        WaiterSaleOnX::SetUp();
        // The till and the peer keep Belgrade's time, so that the clocks agree.
        ::tzset();
    }

    // The till, started in a folder of its own (its staging folder "Temp" goes there).
    void startTillInFolder()
    {
        std::filesystem::create_directories(folder.path() / "program");
        startCommand({"/bin/sh", "-c", "cd '" + (folder.path() / "program").string() + "' && exec '"
                                           + program.string() + "'"},
                     db.conninfo("tovik"),
                     {{"XDG_RUNTIME_DIR", folder.path().string()},
                      {"KELVORA_LPT1", folder.file("lpt1.txt")},
                      {"TZ", "Europe/Belgrade"}});
    }

    // The sale, from the log-in to the document marked printed.
    void sell()
    {
        ASSERT_NO_FATAL_FAILURE(openPanel());
        ASSERT_NO_FATAL_FAILURE(sellEspressoInCash());
        ASSERT_TRUE(waitForQuery("select fp_stanje from kasa_dok where vd='255';", "S")) << windowList() << log();
        ASSERT_TRUE(waitForFocus(panel)) << windowList();
    }

    std::string dokId() { return db.query("select dokid from kasa_dok where vd='255';"); }

    kelvora::test::EnvVar tz{"TZ", "Europe/Belgrade"};
};

} // namespace

TEST_F(FileDriverSale, AWaiterSaleReachesTheLinkDeviceProgram)
{
    KELVORA_REQUIRE_DB();
    ASSERT_TRUE(db.created());
    kelvora::test::LinkFolderPeer peer(folder.path() / "Link");
    std::atomic<bool> running{true};
    std::thread pump([&] {
        while (running) {
            peer.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(db.exec("update postavka set pos_driver='FpLink', pos_file='" + peer.folder().string()
                        + "', nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    startTillInFolder();
    sell();
    const std::string key = dokId();
    if (!HasFatalFailure())
        leaveAndExit();
    running = false;
    pump.join();

    ASSERT_EQ(key.size(), 12u);
    const std::vector<std::string> files = peer.received();
    const std::string receipt = "PF" + key.substr(6) + ".DAT INF;";
    const auto found = std::find_if(files.begin(), files.end(), [&](const std::string &f) { return f.starts_with(receipt); });
    ASSERT_NE(found, files.end()) << testing::PrintToString(files);
    EXPECT_NE(found->find(";" + key.substr(0, 3) + "." + key.substr(3, 3) + "." + key.substr(6)
                          + "\r\nPRO;000001;Espresso;3;1.000;150.00\r\nUPL;150"),
              std::string::npos)
        << *found;
    // The session asked the clock and the open receipt first.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string &f) { return f.ends_with(" FDT"); }));
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string &f) { return f.ends_with(" FTS"); }));
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
    EXPECT_EQ(db.query("select plu, cena, stt from fp_artikli;"), "1|150.00|f");
}

TEST_F(FileDriverSale, AWaiterSaleReachesTheColibriReceiptInbox)
{
    KELVORA_REQUIRE_DB();
    ASSERT_TRUE(db.created());
    const std::filesystem::path kasa = folder.path() / "Kasa";
    std::filesystem::create_directories(kasa / "Bon");
    std::filesystem::create_directories(kasa / "UKasu");
    ASSERT_TRUE(db.exec("update postavka set pos_driver='FpColibri', pos_file='" + kasa.string()
                        + "', nfp_driver='NFEPSON', nfp_type='LPT', nfp_port=1;"));
    startTillInFolder();
    sell();
    const std::string key = dokId();
    if (!HasFatalFailure())
        leaveAndExit();

    ASSERT_EQ(key.size(), 12u);
    std::ifstream in(kasa / "Bon" / (key.substr(7) + ".bon"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bon = text.str();
    ASSERT_EQ(bon.size(), 26u + 46 + 15) << bon;
    EXPECT_TRUE(bon.starts_with("100")) << bon;
    EXPECT_EQ(bon.substr(17, 9), key.substr(7) + "01\r\n");
    EXPECT_EQ(bon.substr(26), "200Espresso" "00015000" "00001000" "00" "0000000000001" "03\r\n"
                              "300" "00015000" "00\r\n");
    EXPECT_EQ(db.query("select plu, cena, stt from fp_artikli;"), "1|150.00|t");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "program" / "Temp"));
}
