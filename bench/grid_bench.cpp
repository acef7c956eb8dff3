// The data grid over 1,000, 100,000 and 1,000,000 rows: the time to the first
// paint of a new grid and the time to move its cursor to the last row
// (Ctrl+End) and paint again. The grid reads only the rows it shows, so both
// should hardly depend on the number of rows; "cells" counts the cells read.
// The run ends with the ratio of each larger run to the 1,000 rows (target: at
// most 2).
//
// Then the first paint as a user meets it: each repetition in a fresh process,
// over a set loaded in that process just before, with no grid painted before
// it (the process shows one plain window first, for what any first window
// pays). 1,000 and 1,000,000 rows in turn; the median of the paired ratios.
// "grid_bench --fresh [pairs]" runs this part alone.

#include "dravlink/dataset.h"
#include "grid/dsbrowse.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using dravlink::Value;
using kelvora::grid::TDsBrowse;

namespace {

// Rows made when a cell is read, and counted: no row exists before.
class GeneratedSet : public dravlink::DataSet
{
public:
    explicit GeneratedSet(int rows)
    {
        setColumns(std::make_shared<dravlink::Array>(dravlink::Array{
                       Value::array({"sifra", "C", 6, 0}), Value::array({"naziv", "C", 30, 0}),
                       Value::array({"cena", "N", 12, 2}), Value::array({"RecId", "N", 10, 0})}),
                   std::make_shared<dravlink::Array>(dravlink::Array{Value(""), Value(""), Value(0), Value(0)}));
        setSourceRows(rows);
        setCreated(true);
    }

    std::string className() const override { return "GeneratedSet"; }
    bool Append(const std::vector<std::string> &, const std::vector<Value> &) override { return false; }
    bool Update(const std::vector<std::string> &, const std::vector<Value> &) override { return false; }
    bool Delete() override { return false; }
    void ReFresh() override {}
    bool RefreshCurrent() override { return false; }
    bool Zap() override { return false; }

    mutable long long cellsRead = 0;

protected:
    Value sourceCell(uint32_t source, int column) const override
    {
        ++cellsRead;
        ++source;
        switch (column) {
        case 1: {
            std::string code = std::to_string(source);
            return Value(std::string(6 - std::min<size_t>(6, code.size()), '0') + code);
        }
        case 2:
            return Value("Artikal " + std::to_string(source));
        case 3:
            return Value(dravlink::Decimal::fromMantissa(static_cast<long long>(source) * 125, 2));
        default:
            return Value(static_cast<long long>(source));
        }
    }
};

// Waits until the grid's rows have been painted once more.
void waitForPaint(QWidget *viewport)
{
    struct Counter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    viewport->installEventFilter(&counter);
    viewport->update();
    while (counter.paints == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    viewport->removeEventFilter(&counter);
}

struct Grid
{
    explicit Grid(const std::shared_ptr<GeneratedSet> &rows)
    {
        form.resize(640, 480);
        grid = new TDsBrowse(&form, {10, 10}, {600, 440});
        grid->DataSet = rows;
        grid->ColPictures = {6, 30, "999,999.99"};
        grid->Create();
        form.show();
        waitForPaint(grid->view()->viewport());
    }

    QWidget form;
    TDsBrowse *grid = nullptr;
};

void BM_GridFirstPaint(benchmark::State &state)
{
    auto rows = std::make_shared<GeneratedSet>(static_cast<int>(state.range(0)));
    long long cells = 0;
    for (auto _ : state) {
        rows->cellsRead = 0;
        Grid g(rows);
        cells = rows->cellsRead;
        state.PauseTiming();
        g.grid->DataSet.reset(); // the set outlives the grid here
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_GridFirstPaint)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_GridScrollToEnd(benchmark::State &state)
{
    auto rows = std::make_shared<GeneratedSet>(static_cast<int>(state.range(0)));
    long long cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Grid>(rows);
        rows->cellsRead = 0;
        state.ResumeTiming();

        QTest::keyClick(g->grid->view(), Qt::Key_End, Qt::ControlModifier);
        waitForPaint(g->grid->view()->viewport());

        state.PauseTiming();
        cells = rows->cellsRead;
        if (rows->RecNo() != rows->RowCount())
            state.SkipWithError("the cursor did not reach the last row");
        g->grid->DataSet.reset();
        g.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_GridScrollToEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The console report, and the time of each benchmark kept by name for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the fastest run counts: the one a busy machine
        // disturbed least.
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const double time = run.GetAdjustedRealTime();
            const auto known = times.find(name);
            if (known == times.end() || time < known->second)
                times[name] = time;
        }
    }

    std::map<std::string, double> times;
};

// One fresh repetition, in this process: the time from the new grid to its
// first paint, in milliseconds.
double freshFirstPaint(int rows)
{
    QWidget first;
    first.resize(200, 50);
    QLabel label("Kelvora", &first);
    first.show();
    waitForPaint(&first);

    auto set = std::make_shared<GeneratedSet>(rows);
    QElapsedTimer t;
    t.start();
    Grid g(set);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    g.grid->DataSet.reset();
    return ms;
}

double freshRun(const char *self, int rows)
{
    const std::string command = std::string(self) + " --one " + std::to_string(rows);
    FILE *pipe = ::popen(command.c_str(), "r");
    double ms = 0;
    const bool read = pipe && std::fscanf(pipe, "%lf", &ms) == 1;
    const bool ended = pipe && ::pclose(pipe) == 0;
    return read && ended ? ms : -1;
}

void freshPairs(const char *self, int pairs)
{
    std::vector<double> small, large, ratios;
    for (int i = 0; i < pairs; ++i) {
        // In turn, the order changing, so that neither size always goes first.
        const bool smallFirst = i % 2 == 0;
        const double a = freshRun(self, smallFirst ? 1000 : 1000000);
        const double b = freshRun(self, smallFirst ? 1000000 : 1000);
        const double s = smallFirst ? a : b, l = smallFirst ? b : a;
        if (s <= 0 || l <= 0)
            continue;
        small.push_back(s);
        large.push_back(l);
        ratios.push_back(l / s);
    }
    if (ratios.empty()) {
        std::printf("fresh first paint: no run succeeded\n");
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("fresh first paint, %zu pairs: 1,000 rows %.1f ms, 1,000,000 rows %.1f ms (medians); "
                "1,000,000 / 1,000 rows: %.2f (target <= 2.00)\n",
                ratios.size(), median(small), median(large), median(ratios));
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
        QApplication app(argc, argv);
        std::printf("%.3f\n", freshFirstPaint(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--fresh") == 0) {
        freshPairs(self.c_str(), argc > 2 ? std::max(1, std::atoi(argv[2])) : 9);
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // What the first window of a process pays once (fonts, style, pictures) is
    // no part of a grid's first paint.
    {
        auto rows = std::make_shared<GeneratedSet>(10);
        Grid warm(rows);
        warm.grid->DataSet.reset();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The larger runs against 1,000 rows, each pair from this run.
    for (const char *name : {"BM_GridFirstPaint", "BM_GridScrollToEnd"}) {
        const std::string base = name;
        const auto small = reporter.times.find(base + "/1000");
        if (small == reporter.times.end() || small->second <= 0)
            continue;
        for (const char *rows : {"100000", "1000000"}) {
            const auto large = reporter.times.find(base + "/" + rows);
            if (large != reporter.times.end())
                std::printf("%-20s %9s rows / 1,000 rows: %.2f (target <= 2.00)\n", name, rows,
                            large->second / small->second);
        }
    }
    freshPairs(self.c_str(), 9);
    return 0;
}
