// A fiscal receipt of 50 and of 200 lines, each line a new article, through the
// shared receipt flow against a real database and a device that answers at once:
// what is timed is the program's own work (the mirror's statements, the sale
// lines, the fiscal state), which should grow with the lines, not their square.
//
// It needs a running PostgreSQL server with the template kelvora_demo, as test.sh
// makes it, reached through the PG* variables, for example:
//
//   PGHOST=... PGPORT=... PGUSER=postgres PGDATABASE=postgres build/bench/fp_receipt_bench
//
// Target: 200 lines in no more than 4.5 times the time of 50 (real time: most of
// the work is the server's).

#include "drivers/receipt/fp_receipt_flow.h"
#include "fiscal/fiscal_db_session.h"
#include "fiscal/fp_state.h"
#include "fiscal/placanje.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <string>

using namespace kelvora;
using dravlink::Decimal;

namespace {

constexpr int MaxLines = 200;

test::FiscalDbSession *session = nullptr;
int receiptNumber = 0;

std::string code(int i)
{
    char text[8];
    std::snprintf(text, sizeof text, "B%05d", i);
    return text;
}

// Articles the mirror has never seen, all in the tax group of the demo's first article.
bool addArticles()
{
    std::string sql;
    for (int i = 1; i <= MaxLines; ++i)
        sql += "insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena)"
               " select '" + code(i) + "', '" + code(i) + "', 'P', 'Bench artikal " + std::to_string(i)
               + "', 'KOM', tarifa, 100.00 from artikli where sifra='000001';";
    return session->exec(sql);
}

// A pending fiscal receipt of `lines` lines, every article new to an empty mirror.
std::string newReceipt(int lines)
{
    char broj[8];
    std::snprintf(broj, sizeof broj, "%06d", ++receiptNumber);
    const std::string dokId = std::string("001255") + broj;
    std::string sql = "delete from fp_artikli;"
                      "insert into kasa_dok (kid, objekat, vd, broj, fp_stanje) values ('001', '001', '255', '"
        + std::string(broj) + "', 'C');";
    for (int i = 1; i <= lines; ++i)
        sql += "insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '" + dokId + "', '" + code(i)
            + "', 1.000, 100.00);";
    session->pg->exec(sql);
    return dokId;
}

drivers::FpReceiptDevice instantDevice(const Decimal &amount)
{
    drivers::FpReceiptDevice device;
    device.articles.add = [](int64_t, const std::string &, const std::string &, int64_t, const Decimal &) {
        return true;
    };
    device.articles.price = [](int64_t, const Decimal &) { return true; };
    device.taxGroups = 8;
    device.turnover = [] { return std::optional<Decimal>(Decimal()); };
    device.header = [] {};
    device.open = [] { return true; };
    device.line = [](int64_t, const Decimal &) { return true; };
    auto open = std::make_shared<bool>(true);
    device.state = [open, amount] {
        fiscal::FpReceiptState state;
        state.lOpen = *open;
        state.nAmount = *open ? amount : Decimal();
        return std::optional<fiscal::FpReceiptState>(state);
    };
    device.pay = [open](const Decimal &, const Decimal &, const Decimal &) {
        *open = false;
        return true;
    };
    return device;
}

void BM_FpReceipt(benchmark::State &state)
{
    const int lines = static_cast<int>(state.range(0));
    const Decimal amount = Decimal(lines * 100);
    QWidget panel;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dokId = newReceipt(lines);
        TTypePtr pay = fiscal::newPlacanje(amount, amount);
        const drivers::FpReceiptDevice device = instantDevice(amount);
        state.ResumeTiming();

        drivers::FpReceiptFlow(&panel, dokId, pay, device);

        state.PauseTiming();
        if (fiscal::fpStanje(dokId) != fiscal::FpStanje::Printed)
            state.SkipWithError("the receipt was not printed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FpReceipt)->Arg(50)->Arg(MaxLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on every progress window would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    test::FiscalDbSession till;
    till.open("kelvora_demo");
    if (!till.db || !till.db->created() || !till.pg) {
        std::fprintf(stderr, "no test database (see the comment at the top)\n");
        return 1;
    }
    session = &till;
    if (!addArticles()) {
        std::fprintf(stderr, "the bench articles could not be added\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
