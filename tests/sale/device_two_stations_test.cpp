// Two stations on one database, each a process of its own with its own till code and
// its own simulated device (the FP-600 on port 7 for till 001, the HCP printer on port 8
// for till 002): both sell the same articles and each device is given them; both settle
// fiscal receipts at the same time and each prints every one of its own once; a station
// that dies in the middle of a receipt leaves it to itself alone, never to the other.

#include "fault_matrix.h"
#include "sale_device_session.h"

#include "app/appsys.h"
#include "core/text_utils.h"
#include "drivers/hcp/tfphcp.h"
#include "drivers/link/tfplink.h"
#include "drivers/hcp_sim_peer.h"
#include "fiscal/fp_drivers_registry.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"
#include "fiscal/kasainit.h"
#include "fiscal/placanje.h"
#include "gui/scripted_prompt.h"
#include "platform/kill_point.h"
#include "shell/appconfig.h"
#include "shell/session.h"
#include "support/test_env.h"
#include "waiter/settle.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const ChildVariable = "KELVORA_STATION_CHILD";
constexpr int Killed = 86; // the exit status of a kill point
constexpr int Sales = 50;

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Order n of a station: n espressos and a pljeskavica, so that no two of one station's
// bills have the same amount, nor any bill that of another's first line (the device's
// record is matched to the bills by amount).
Decimal amountOf(int n)
{
    return Decimal(150) * Decimal(n) + Decimal(755);
}

// The next open order of this till on the table, as the order screen leaves it: its
// key and its number n, whose bill is amountOf(n).
std::pair<std::string, int> openOrder(int sto)
{
    const std::string till = std::string(trimBlanks(SysPos()->get("Pos_Sifra").toText()));
    const int n = static_cast<int>(dravlink::PGGET(Value("select coalesce(max(broj::int), 0) + 1 from kasa_dok"
                                                         " where kid='001' and objekat='" + till + "' and vd='258';"))
                                       .toInt());
    const std::string number = std::string(6 - std::to_string(n).size(), '0') + std::to_string(n);
    const std::string key = till + "258" + number;
    const std::string line = "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob)"
                             " values ('001','" + key + "','001',current_date,";
    const std::string sql =
        line + "'000001',1,20," + std::to_string(n) + ",150.00," + std::to_string(150 * n) + ",true);\n" + line
        + "'000015',1,20,1,755.00,755.00,true);\n"
          "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,stt_fp)"
          " values ('001','" + till + "','258','" + number + "','001','S','01',1," + std::to_string(sto) + ","
        + amountOf(n).toString(2) + ",0,0,0," + amountOf(n).toString(2) + ",false);";
    return {dravlink::PGEXEC(Value(sql)) ? key : std::string(), n};
}

// The station program: starts as the till its station file names (KELVORA_STATION),
// opens the device its settings row names, settles what a crash left, then settles
// KELVORA_STATION_SALES receipts on its table, each paid in cash.
TEST(StationChild, DISABLED_StartsAndSellsOnItsOwnDevice)
{
    const std::string conninfo = environment(ChildVariable);
    if (conninfo.empty())
        GTEST_SKIP() << "runs as the two-station test's child only";
    static int argc = 1;
    static char name[] = "kelvora";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    gui::ScriptedPrompt prompt;
    gui::ScopedPrompt usePrompt(prompt);
    dravlink::host::MessageRecorder boxes;

    APPSYS();
    DBESYS();
    ASSERT_TRUE(SessionSetUp(conninfo));
    if (!environment("KELVORA_STATION_REFUSED").empty()) {
        // Refused at start, with the message that says why: each of the parts given.
        EXPECT_FALSE(APPCONFIG([] { return false; }));
        ASSERT_EQ(prompt.calls().size(), 1u);
        std::fprintf(stderr, "refused: %s\n", prompt.last().text.c_str());
        const std::string parts = environment("KELVORA_STATION_REFUSED");
        for (size_t at = 0; at <= parts.size();) {
            const size_t bar = std::min(parts.find('|', at), parts.size());
            EXPECT_NE(prompt.last().text.find(parts.substr(at, bar - at)), std::string::npos) << parts.substr(at, bar - at);
            at = bar + 1;
        }
        return;
    }
    ASSERT_TRUE(APPCONFIG([] { return false; }));
    // Started and holding its till: the test starts others meanwhile, then lets it go on.
    if (!environment("KELVORA_STATION_READY_FD").empty()) {
        const int ready = std::atoi(environment("KELVORA_STATION_READY_FD").c_str());
        const int go = std::atoi(environment("KELVORA_STATION_GO_FD").c_str());
        const auto pause = [&] {
            char c = 'r';
            ASSERT_EQ(::write(ready, &c, 1), 1);
            ASSERT_EQ(::read(go, &c, 1), 1);
        };
        pause();
        if (!environment("KELVORA_STATION_RECONNECT").empty()) {
            // Its session was ended meanwhile: the next statement finds it lost and opens a
            // new one, which takes the till back.
            dravlink::host::MessageRecorder lost;
            EXPECT_FALSE(dravlink::PGEXEC(Value("select 1;")));
            EXPECT_EQ(lost.count(), 1u);
            pause();
        }
        ::close(ready);
        ::close(go);
    }
    fiscal::registerFiscalDrivers();
    drivers::registerFp600Drivers();
    drivers::registerHcpDrivers();
    drivers::registerLinkDrivers();
    TTypePtr usr = SysUsr();
    usr->set("Sifra", "01");
    usr->set("Ime", "Marko");
    usr->set("Prezime", "Petrovic");

    const TTypePtr pos = SysPos();
    std::unique_ptr<fiscal::TFpDriver> fp =
        fiscal::fpDriverRegistry().make(fiscal::fpDriverClassName(pos->get("Pos_Driver")));
    ASSERT_TRUE(fp);
    fiscal::FpArgs args;
    args.cFile = pos->get("Pos_File");
    args.cIp = pos->get("Pos_Ip");
    args.nPort = pos->get("Pos_Port");
    args.nSpeed = pos->get("Pos_Speed");
    args.lCyrillic = false;
    fp->Init(args);
    fp->Create();
    ASSERT_TRUE(fp->Open());
    // What the start of a fiscal session does first.
    fiscal::fpRecover(nullptr, *fp);

    const int sto = std::atoi(environment("KELVORA_STATION_TABLE").c_str());
    const int sales = std::atoi(environment("KELVORA_STATION_SALES").c_str());
    for (int i = 1; i <= sales; ++i) {
        const auto [order, n] = openOrder(sto);
        ASSERT_FALSE(order.empty());
        const TTypePtr pay = fiscal::newPlacanje(amountOf(n), amountOf(n));
        const std::string receipt = settleOrders({1, sto}, {{order}, amountOf(n)}, *pay, true);
        ASSERT_FALSE(receipt.empty());
        EXPECT_TRUE(issueFiscalReceipt(*fp, nullptr, receipt, pay->GetData())) << receipt;
    }
    fp->Close();

    for (const gui::ScriptedPrompt::Call &call : prompt.calls())
        std::fprintf(stderr, "box: %s: %s\n", call.title.c_str(), call.text.c_str());
    for (const auto &m : boxes.messages())
        std::fprintf(stderr, "database: %s: %s\n", m.title.c_str(), m.text.c_str());
    if (!environment("KELVORA_STATION_QUIET").empty()) {
        // No box at all: no claim refused, no receipt judged against another device.
        EXPECT_TRUE(prompt.empty());
        EXPECT_EQ(boxes.count(), 0u);
    }
}

class TwoStations : public test::SaleDeviceSession
{
protected:
    void SetUp() override
    {
        test::SaleDeviceSession::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!fp600.start() || !hcp.start())
            GTEST_SKIP() << "the simulators are not built";
        // Till 001 on the FP-600, till 002 on the HCP printer; the firm and outlet shared.
        ASSERT_TRUE(db->exec("update postavka set pos_driver='Fp600', pos_type='COM', pos_port=7, pos_speed=9600,"
                             " nfp_driver='NfNoPrinter';"
                             "create temp table p as select * from postavka;"
                             "update p set pos_sifra='002', pos_ibfm='TE000002', pos_driver='FpHcp', pos_port=8;"
                             "insert into postavka select * from p;"
                             "delete from fp_artikli;"));
        std::ofstream(folder.file("a.conf")) << "kasa=001\n";
        std::ofstream(folder.file("b.conf")) << "kasa=002\n";
    }

    struct Station
    {
        const char *file;
        int sto;
    };
    const Station A{"a.conf", 1};
    const Station B{"b.conf", 3};

    // Starts the station program; it sells `sales` receipts (dying at `killAt` when given),
    // or, with `refused`, expects to be refused at start with a message holding it.
    // With `hold`, it stops once started, holding its till, until go(pid) (after
    // `reconnect`, once more, having found its session ended and taken its till back).
    pid_t start(const Station &station, int sales, bool quiet, const std::string &killAt = "",
                const std::string &refused = "", bool hold = false, bool reconnect = false)
    {
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        const std::string conninfo = db->conninfo("tovik");
        const std::string stationFile = folder.file(station.file);
        int ready[2] = {-1, -1};
        int go[2] = {-1, -1};
        if (hold && (::pipe(ready) != 0 || ::pipe(go) != 0))
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (hold) {
                ::close(ready[0]);
                ::close(go[1]);
                ::setenv("KELVORA_STATION_READY_FD", std::to_string(ready[1]).c_str(), 1);
                ::setenv("KELVORA_STATION_GO_FD", std::to_string(go[0]).c_str(), 1);
            } else {
                ::unsetenv("KELVORA_STATION_READY_FD");
                ::unsetenv("KELVORA_STATION_GO_FD");
            }
            if (reconnect)
                ::setenv("KELVORA_STATION_RECONNECT", "1", 1);
            else
                ::unsetenv("KELVORA_STATION_RECONNECT");
            ::setenv(ChildVariable, conninfo.c_str(), 1);
            // The child runs its one test whatever shard of the suite the parent is.
            ::unsetenv("GTEST_TOTAL_SHARDS");
            ::unsetenv("GTEST_SHARD_INDEX");
            ::setenv("KELVORA_STATION", stationFile.c_str(), 1);
            ::setenv("KELVORA_STATION_TABLE", std::to_string(station.sto).c_str(), 1);
            ::setenv("KELVORA_STATION_SALES", std::to_string(sales).c_str(), 1);
            if (quiet)
                ::setenv("KELVORA_STATION_QUIET", "1", 1);
            else
                ::unsetenv("KELVORA_STATION_QUIET");
            if (refused.empty())
                ::unsetenv("KELVORA_STATION_REFUSED");
            else
                ::setenv("KELVORA_STATION_REFUSED", refused.c_str(), 1);
            if (killAt.empty())
                ::unsetenv("KELVORA_KILL_AT");
            else
                ::setenv("KELVORA_KILL_AT", killAt.c_str(), 1);
            // The child's test is disabled in a plain run, which would only skip it.
            const std::string filter = "--gtest_filter=StationChild.DISABLED_*";
            ::execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests", filter.c_str(),
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        if (hold) {
            ::close(ready[1]);
            ::close(go[0]);
            // Not inherited by the stations started later.
            ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
            ::fcntl(go[1], F_SETFD, FD_CLOEXEC);
            held[pid] = {ready[0], go[1]};
        }
        return pid;
    }
    // True once the held station has started (or, the second time, reconnected); false
    // when it ended first.
    bool started(pid_t pid)
    {
        char c = 0;
        return ::read(held[pid].first, &c, 1) == 1;
    }
    void go(pid_t pid)
    {
        const char c = 'g';
        EXPECT_EQ(::write(held[pid].second, &c, 1), 1);
    }
    void release(pid_t pid)
    {
        ::close(held[pid].first);
        ::close(held[pid].second);
        held.erase(pid);
    }
    static int finished(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int run(const Station &station, int sales, bool quiet, const std::string &killAt = "")
    {
        return finished(start(station, sales, quiet, killAt));
    }
    int refusedAt(const Station &station, const std::string &told)
    {
        return finished(start(station, 0, false, "", told));
    }

    // Each of a till's bills against its device's own record.
    std::vector<std::string> violations(const std::string &till, const std::vector<test::DeviceReceipt> &device)
    {
        std::vector<test::BillRecord> bills;
        const std::string keys = db->query("select string_agg(dokid, ',' order by oid) from kasa_dok"
                                           " where vd='255' and objekat='" + till + "';");
        for (size_t at = 0; at < keys.size();) {
            const size_t comma = std::min(keys.find(',', at), keys.size());
            const std::string key = keys.substr(at, comma - at);
            // Told: the message given is kept with a receipt left for checking.
            bills.push_back(billRecord(key, !db->query("select coalesce(fp_poruka, '') from kasa_dok where dokid='"
                                                       + key + "';")
                                                .empty()));
            at = comma + 1;
        }
        return test::faultMatrixViolations(bills, device);
    }
    // Every bill of each till printed once on its own device, which closed `receipts`.
    void expectEachBillOnceOnItsOwnDevice(size_t receipts)
    {
        for (const std::string &wrong : violations("001", test::fp600Receipts(fp600)))
            ADD_FAILURE() << "till 001: " << wrong;
        for (const std::string &wrong : violations("002", test::deviceReceipts(hcp.closedReceipts())))
            ADD_FAILURE() << "till 002: " << wrong;
        EXPECT_EQ(fp600.closedReceipts().size(), receipts);
        EXPECT_EQ(hcp.closedReceipts().size(), receipts);
    }
    std::string states(const std::string &till) const
    {
        return db->query("select fp_stanje || ':' || count(*) from kasa_dok where vd='255' and objekat='" + till
                         + "' group by fp_stanje order by fp_stanje;");
    }

    std::map<pid_t, std::pair<int, int>> held;
    test::TempFolder folder;
    test::Fp600SimPeer fp600;
    test::HcpSimPeer hcp;
};

} // namespace

TEST_F(TwoStations, EachPrintsItsOwnReceiptsOnceOnItsOwnDevice)
{
    // Both at once, back to back, the same articles.
    const pid_t a = start(A, Sales, true);
    const pid_t b = start(B, Sales, true);
    EXPECT_EQ(finished(a), 0);
    EXPECT_EQ(finished(b), 0);

    EXPECT_EQ(states("001"), "S:50");
    EXPECT_EQ(states("002"), "S:50");
    // Each device was given both articles, under its own numbers.
    EXPECT_EQ(db->query("select kasa || ' ' || string_agg(rtrim(naziv), ',' order by naziv) from fp_artikli"
                        " where plu is not null group by kasa order by kasa;"),
              "001 Espresso,Pljeskavica\n002 Espresso,Pljeskavica");
    expectEachBillOnceOnItsOwnDevice(50);

    if (!KELVORA_KILL_POINTS)
        return;
    // A dies with its first line on its device; B sells and starts again; then A starts again.
    EXPECT_EQ(run(A, 1, false, "line@1"), Killed);
    EXPECT_EQ(run(B, 1, true), 0);
    EXPECT_EQ(run(B, 0, true), 0);
    EXPECT_EQ(states("002"), "S:51");
    EXPECT_EQ(db->query("select fp_stanje from kasa_dok where vd='255' and objekat='001' order by oid desc limit 1;"),
              "O");
    EXPECT_EQ(run(A, 0, false), 0);

    // The partial receipt is A's alone: closed on A's device, left for checking and listed.
    EXPECT_EQ(states("001"), "N:1\nS:50");
    const std::vector<fiscal::FpForChecking> listed = fiscal::fpForChecking();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].objekat, "001");
    EXPECT_NE(listed[0].message, "");
    expectEachBillOnceOnItsOwnDevice(51);
}

// Link names its files from the key alone: two tills on one exchange folder would take each
// other's replies. The till that had the folder first starts; the one set up on it later is
// refused, told the folder and the till.
TEST_F(TwoStations, ASecondStationOnTheSameLinkFolderIsRefused)
{
    const std::string exchange = folder.file("razmena");
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_type='FILE', pos_file='" + exchange + "';"
                         "update postavka set stamp=stamp + interval '1 minute' where pos_sifra='002';"));
    // No device program answers on the folder here: the first only has to start.
    EXPECT_EQ(run(A, 0, false), 0);
    EXPECT_EQ(finished(start(B, 0, false, "", "Folder razmene " + exchange)), 0);
    EXPECT_EQ(finished(start(B, 0, false, "", "kasa 001")), 0);
}

// One live process per till: another started as the same till (the station file copied to
// another station, the program started twice on one station with its one device) is refused
// at start, told the till and its station file, and sends nothing to any device; the two
// tills then sell at once, every bill printed once on its own device.
TEST_F(TwoStations, ASecondProcessOfATillIsRefusedAtStart)
{
    std::ofstream(folder.file("copy.conf")) << "  KASA\t= 1\n";
    const Station copy{"copy.conf", 1};
    const pid_t a = start(A, Sales, true, "", "", true);
    const pid_t b = start(B, Sales, true, "", "", true);
    ASSERT_TRUE(started(a));
    ASSERT_TRUE(started(b));
    EXPECT_EQ(refusedAt(copy, "Kasa 001|" + folder.file("copy.conf")), 0);
    EXPECT_EQ(refusedAt(A, "Kasa 001|" + folder.file(A.file)), 0);
    EXPECT_EQ(refusedAt(B, "Kasa 002|" + folder.file(B.file)), 0);
    go(a);
    go(b);
    EXPECT_EQ(finished(a), 0);
    EXPECT_EQ(finished(b), 0);
    release(a);
    release(b);

    EXPECT_EQ(states("001"), "S:50");
    EXPECT_EQ(states("002"), "S:50");
    expectEachBillOnceOnItsOwnDevice(50);
}

// A database of one till: a station whose file was not read works as that till, but not
// while another process works as it.
TEST_F(TwoStations, AStationWithoutItsFileIsRefusedWhileTheOneTillWorks)
{
    ASSERT_TRUE(db->exec("delete from postavka where pos_sifra='002';"));
    const Station first{"missing.conf", 1};
    const Station second{"other-missing.conf", 3};
    const pid_t a = start(first, 3, true, "", "", true);
    ASSERT_TRUE(started(a));
    EXPECT_EQ(refusedAt(second, "Kasa 001|" + folder.file(second.file)), 0);
    go(a);
    EXPECT_EQ(finished(a), 0);
    release(a);
    EXPECT_EQ(states("001"), "S:3");
    EXPECT_EQ(fp600.closedReceipts().size(), 3u);
    // Once it has ended the till is free again.
    EXPECT_EQ(run(second, 1, true), 0);
    EXPECT_EQ(states("001"), "S:4");
}

// A process whose session was ended takes its till back on the new one: another process of
// the till is refused after it as before, and it sells on.
TEST_F(TwoStations, AReconnectKeepsTheTill)
{
    const pid_t a = start(A, 2, false, "", "", true, true);
    ASSERT_TRUE(started(a));
    const std::string first = db->query("select funkcije.kasa_sesija('001');");
    ASSERT_NE(first, "");
    ASSERT_EQ(db->query("select pg_terminate_backend(" + first + ", 10000);"), "t");
    go(a);
    ASSERT_TRUE(started(a));
    const std::string second = db->query("select funkcije.kasa_sesija('001');");
    EXPECT_NE(second, "");
    EXPECT_NE(second, first);
    EXPECT_EQ(refusedAt(A, "Kasa 001"), 0);
    go(a);
    EXPECT_EQ(finished(a), 0);
    release(a);
    EXPECT_EQ(states("001"), "S:2");
    EXPECT_EQ(fp600.closedReceipts().size(), 2u);
}

// Through a symbolic link or under its own name, the folder stays the till's that took it
// first, also after a settings save on either station.
TEST_F(TwoStations, ALinkFolderIsKeptByTheTillThatTookItFirst)
{
    const std::string exchange = folder.file("razmena");
    std::filesystem::create_directory(exchange);
    std::filesystem::create_directory_symlink(exchange, folder.file("veza"));
    ASSERT_TRUE(db->exec("update postavka set pos_driver='FpLink', pos_type='FILE', pos_file='" + exchange + "';"
                         "update postavka set pos_file='" + folder.file("veza") + "' where pos_sifra='002';"));
    EXPECT_EQ(run(A, 0, false), 0);
    EXPECT_EQ(refusedAt(B, "Folder razmene " + folder.file("veza") + "|kasa 001"), 0);
    // A save on either station writes its own row and the shared settings of every other:
    // every row's stamp is the same moment.
    const std::string save = "update postavka set kli_naziv='Bistro', stamp=now();";
    ASSERT_TRUE(db->exec(save));
    EXPECT_EQ(refusedAt(B, "Folder razmene " + folder.file("veza") + "|kasa 001"), 0);
    ASSERT_TRUE(db->exec(save));
    EXPECT_EQ(run(A, 0, false), 0);
    EXPECT_EQ(refusedAt(B, "Folder razmene " + folder.file("veza") + "|kasa 001"), 0);
}
