// Costs of the library's hot paths: exact money arithmetic, literals, and reading a
// result set value by value (the last only with a test cluster, see ./test.sh).

#include "dravlink/dravlink.h"
#include "support/test_database.h"

#include <benchmark/benchmark.h>

using namespace dravlink;

static void BM_DecimalParse(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Decimal::parse("12345.67"));
}
BENCHMARK(BM_DecimalParse);

static void BM_DecimalLineTotal(benchmark::State &state)
{
    // The operands are parsed before the loop, so only the product and the rounding are timed:
    // 149.99 times 2.125 is 318.72875, rounded to 318.73.
    Decimal price = Decimal::parse("149.99");
    Decimal quantity = Decimal::parse("2.125");
    for (auto _ : state) {
        Decimal total = (price * quantity).round(2);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DecimalLineTotal);

static void BM_DecimalToString(benchmark::State &state)
{
    Decimal d = Decimal::parse("-1234567.89");
    for (auto _ : state)
        benchmark::DoNotOptimize(d.toString());
}
BENCHMARK(BM_DecimalToString);

static void BM_SqlLiteralRow(benchmark::State &state)
{
    // One value of each kind: plain text, text with a quote to be escaped, a number, a date, a
    // logical and a null.
    std::vector<Value> row = {Value("000123"), Value("Kafa O'Brien"), Value(Decimal::parse("120.00")),
                              Value(Date::fromYmd(2024, 3, 5)), Value(true), Value()};
    for (auto _ : state) {
        std::string s;
        for (const Value &v : row)
            s += SqlLiteral(v);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SqlLiteralRow);

static void BM_ToPgSet(benchmark::State &state)
{
    const std::string sql = "select * from artikli where sifra=Var1 and naziv like Var2 and cena>Var3;";
    std::vector<Value> values = {Value("000123"), Value("Ka%"), Value(Decimal::parse("10.50"))};
    for (auto _ : state) {
        // _TOPGSET works on the string it is given, so each pass needs a fresh copy that still
        // holds Var1 to Var3. The copy is part of the measured time.
        std::string s = sql;
        _TOPGSET(s, values);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ToPgSet);

// Reads every typed value of a result of state.range(0) rows and five columns.
static void BM_ResultReadAll(benchmark::State &state)
{
    if (!kelvora::test::TestDatabase::available()) {
        // SkipWithError only marks the run as failed, so the return is needed to keep the code
        // below from going on without a cluster.
        state.SkipWithError("no test cluster");
        return;
    }
    kelvora::test::TestDatabase db("kelvora_empty");
    TDravlinkPtr pg = TDravlink::New();
    // The date style is set before any result is read, so that dates arrive as day, month, year.
    if (!pg->connect(db.conninfo()) || !pg->exec("set datestyle to sql, dmy;") || !PGTYPES(pg)) {
        state.SkipWithError("no connection");
        return;
    }
    // The statement runs once, outside the loop, so only reading is timed. Row 3, for example,
    // holds 3, 3.75, "naziv 3", today's date and false.
    TResultPtr res = PGUSE(pg, Value("select g::int4 as id, (g * 1.25)::numeric(12,2) as cena,"
                                     " 'naziv ' || g as naziv, current_date as d, g % 2 = 0 as b"
                                     " from generate_series(1, " + std::to_string(state.range(0)) + ") g;"));
    for (auto _ : state) {
        // The last pass left the cursor at the end, so without this only the first pass would read
        // anything.
        res->GoTop();
        while (!res->Eof()) {
            for (const char *name : {"id", "cena", "naziv", "d", "b"})
                benchmark::DoNotOptimize(res->Get(Value(name)));
            res->Skip(1);
        }
    }
    // With 1000 rows, each pass counts as 5000 values.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 5);
    PGCLOSE(res);
    pg->disconnect();
}
BENCHMARK(BM_ResultReadAll)->Arg(1000);

BENCHMARK_MAIN();
