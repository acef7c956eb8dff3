// The database server restarts in the middle of an order: the statement that met the
// lost connection is reported, the connection is opened again as it was set up, and
// the order is finished and closed with nothing lost. The test runs its own cluster,
// since it stops and starts the server.

#include "waiter/order_lines.h"
#include "waiter/order_ticket.h"
#include "waiter/till_documents.h"

#include "core/codepage.h"
#include "dravlink/dravlink.h"
#include "app/appsys.h"
#include "support/test_database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace kelvora;
using dravlink::Value;

namespace {

// Runs a line of bash with the cluster functions of scripts/common.sh; true on success.
bool cluster(const std::string &commands)
{
    const char *source = std::getenv("KELVORA_SOURCE_DIR");
    if (!source)
        return false;
    const std::string line = "bash -c 'source \"" + std::string(source) + "/scripts/common.sh\" && " + commands
                             + "' >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

// A port no server listens on, as test.sh finds one for its own cluster.
std::string freePort()
{
    const char *source = std::getenv("KELVORA_SOURCE_DIR");
    if (!source)
        return {};
    const std::string line = "bash -c 'source \"" + std::string(source) + "/scripts/common.sh\" && free_port'";
    FILE *out = popen(line.c_str(), "r");
    if (!out)
        return {};
    char buffer[32] = {};
    const bool read = std::fgets(buffer, sizeof buffer, out) != nullptr;
    pclose(out);
    std::string port = read ? buffer : "";
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r'))
        port.pop_back();
    return port;
}

class ReconnectTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        char pattern[] = "/tmp/kv_reconnect_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::permissions(dir, std::filesystem::perms::all);
        data = dir + "/data";
        sock = dir + "/sock";
        port = freePort();
        ASSERT_FALSE(port.empty());
        ASSERT_TRUE(cluster("cluster_init " + data + " " + sock));
        ASSERT_TRUE(start());
        ASSERT_TRUE(cluster("PGHOST=" + sock + " PGPORT=" + port + " PGUSER=postgres db_create kasa demo"));

        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect("host=" + sock + " port=" + port + " dbname=kasa user=postgres"));
        ASSERT_TRUE(pg->exec("set role tovik;"));
        ASSERT_TRUE(pg->exec("set search_path to public, root, funkcije;"));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        ASSERT_TRUE(dravlink::PGSCHEMAADD(pg, "public"));
        setOPg(pg);
        boxes = std::make_unique<dravlink::host::MessageRecorder>();
        SysPos()->set("Kli_Sifra", "001");
        SysPos()->set("Pos_Sifra", "001");
        SysPos()->set("Obj_Sifra", "001");
        SysUsr()->set("Sifra", "01");
    }

    void TearDown() override
    {
        boxes.reset();
        setOPg(nullptr);
        if (pg)
            pg->disconnect();
        pg.reset();
        if (!dir.empty()) {
            cluster("cluster_stop " + data);
            std::filesystem::remove_all(dir);
        }
    }

    bool start() { return cluster("cluster_start " + data + " " + sock + " " + port + " " + dir + "/server.log"); }
    bool restart() { return cluster("cluster_stop " + data) && start(); }
    // The server stops at once, as on a power cut of its machine: sessions get no
    // orderly goodbye.
    bool restartImmediately()
    {
        return cluster("pg_as_owner \"$PG_BIN/pg_ctl\" -D " + data + " -m immediate -w stop") && start();
    }
    // Another backend dies: the server ends every session and recovers.
    bool crashAnotherBackend()
    {
        auto other = dravlink::TDravlink::New();
        if (!other->connect("host=" + sock + " port=" + port + " dbname=kasa user=postgres"))
            return false;
        const int victim = other->backendPID();
        if (victim <= 0 || ::kill(victim, SIGKILL) != 0)
            return false;
        // Judged only once the server has ended this session too.
        const pid_t ours = pg->backendPID();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::kill(ours, 0) == 0) {
            if (std::chrono::steady_clock::now() > bound)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    Value get(const std::string &sql) { return dravlink::PGGET(Value(sql)); }

    std::string dir, data, sock, port;
    dravlink::TDravlinkPtr pg;
    std::unique_ptr<dravlink::host::MessageRecorder> boxes;
};

} // namespace

// The box of a lost connection: one sentence for the waiter, no statement, no client
// library text.
void expectLostBox(const dravlink::host::MessageRecorder::Message &box, const char *says)
{
    EXPECT_EQ(box.title, "Paznja");
    EXPECT_NE(box.text.find(says), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("ponovite radnju"), std::string::npos) << box.text;
    for (const char *technical : {"QUERY", "select", "kasa_stav", "artikli", "closed", "connection", "FATAL"})
        EXPECT_EQ(box.text.find(technical), std::string::npos) << technical << " in " << box.text;
}

TEST_F(ReconnectTest, AnOrderIsFinishedAfterTheServerRestarts)
{
    const NewOrderKey key = openOrderKey(1, 2);
    ASSERT_TRUE(key.ok()) << key.message;
    OrderLines lines(key.key);
    lines.Create();
    ASSERT_EQ(lines.TakeSearchLine("2*1", nullptr), SearchLineResult::Appended);
    ASSERT_EQ(lines.TakeSearchLine("5", nullptr), SearchLineResult::Appended);
    const int pid = pg->backendPID();
    ASSERT_EQ(boxes->count(), 0u);

    ASSERT_TRUE(restart());

    // The next action meets the lost connection: the program reconnects before it says
    // anything, one box asks to repeat the action, and the search raises no alarm.
    EXPECT_EQ(lines.TakeSearchLine("3", nullptr), SearchLineResult::Failed);
    ASSERT_EQ(boxes->count(), 1u);
    expectLostBox(boxes->messages()[0], "ponovo je uspostavljena");
    EXPECT_NE(pg->backendPID(), pid);

    // Repeated, it works, and so does the rest of the order, without another box.
    EXPECT_EQ(lines.TakeSearchLine("3", nullptr), SearchLineResult::Appended);
    // The new session is set up as the old one was.
    EXPECT_EQ(get("select current_user::text;"), Value("tovik"));
    EXPECT_EQ(get("select (date '2024-03-05')::text;"), Value("05/03/2024"));
    EXPECT_TRUE(lines.IncrPlus());
    ASSERT_TRUE(dravlink::PGEXEC(Value(orderHeaderQuery(key.key, 1, 2, lines.GetIznos()))));
    EXPECT_EQ(boxes->count(), 1u);
    EXPECT_EQ(get("select count(*) from kasa_stav where dokid='" + key.key + "';"), Value(3));
    EXPECT_EQ(get("select iznos = (select sum(iznos) from kasa_stav where dokid='" + key.key
                  + "') from kasa_dok where dokid='" + key.key + "';"),
              Value(true));
    EXPECT_EQ(get("select porudzbina from stolovi where reon=1 and sifra=2;"), Value(1));
}

TEST_F(ReconnectTest, WhileTheServerIsAwayStatementsFailAndThenWorkAgain)
{
    ASSERT_TRUE(cluster("cluster_stop " + data));
    const size_t before = boxes->count();
    EXPECT_TRUE(get("select 1;").isNil());
    EXPECT_TRUE(get("select 1;").isNil());
    // One box for each lost action.
    ASSERT_EQ(boxes->count(), before + 2);
    expectLostBox(boxes->messages().back(), "kada server ponovo proradi");
    ASSERT_TRUE(start());
    EXPECT_EQ(get("select count(*) from artikli where naziv like 'Espresso%';"), Value(1));
    EXPECT_EQ(boxes->count(), before + 2);
}

// A stop without goodbye and a crash of another backend end the session as a restart
// does: the server only warns and closes the socket, and the statement fails without a
// state of its own. The next action shows one box and no statement; its repeat works.
TEST_F(ReconnectTest, AnAbruptEndOfTheSessionIsALostConnection)
{
    const NewOrderKey key = openOrderKey(1, 2);
    ASSERT_TRUE(key.ok()) << key.message;
    OrderLines lines(key.key);
    lines.Create();
    ASSERT_EQ(lines.TakeSearchLine("5", nullptr), SearchLineResult::Appended);

    struct Ending
    {
        const char *name;
        std::function<bool(ReconnectTest &)> end;
    };
    const Ending endings[] = {
        {"immediate stop", [](ReconnectTest &t) { return t.restartImmediately(); }},
        {"backend crash", [](ReconnectTest &t) { return t.crashAnotherBackend(); }},
    };
    size_t appended = 1;
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.name);
        const size_t before = boxes->count();
        ASSERT_TRUE(ending.end(*this));
        EXPECT_EQ(lines.TakeSearchLine("3", nullptr), SearchLineResult::Failed);
        ASSERT_EQ(boxes->count(), before + 1);
        expectLostBox(boxes->messages().back(), "ponovo je uspostavljena");
        EXPECT_EQ(lines.TakeSearchLine("3", nullptr), SearchLineResult::Appended);
        ++appended;
        EXPECT_EQ(boxes->count(), before + 1);
        EXPECT_EQ(get("select current_user::text;"), Value("tovik"));
        EXPECT_EQ(get("select count(*) from kasa_stav where dokid='" + key.key + "';"), Value(int(appended)));
    }
}
