// Reading a 100,000-row result typed, cell by cell, through a TPgTable and through a
// TResult, against a plain libpq loop that converts the same cells the same way (numeric
// text to Decimal, date text to Date, "t"/"f" to logicals, texts kept) in the same run:
// time and heap of each, and their ratios.
//
// It needs a running PostgreSQL server, reached through the standard PG* variables
// (PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSWORD) or a connection string in
// KELVORA_BENCH_CONNINFO. It creates the table kelvora_bench_dataset there and drops it
// at the end. For example, with a throwaway cluster:
//
//   initdb -D /tmp/kvb && pg_ctl -D /tmp/kvb -o "-k /tmp -p 5499 -h ''" -l /tmp/kvb.log start
//   PGHOST=/tmp PGPORT=5499 PGDATABASE=postgres build/bench/dravlink_dataset_bench
//
// Targets: typed reads no slower than 1.3 times the plain loop, the loaded set's heap no
// more than twice the plain loop's result.

#include "dravlink/dravlink.h"
#include "dravlink/tpgtable.h"

#include <libpq-fe.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace dravlink;

namespace {

constexpr int RowCount = 100000;
constexpr int Rounds = 7;
const char *Statement = "select * from kelvora_bench_dataset order by oid;";

// The column types of the table, as their OIDs in pg_type.
constexpr unsigned BpcharOid = 1042, TextOid = 25, NumericOid = 1700, Int4Oid = 23, Int8Oid = 20,
                   DateOid = 1082, BoolOid = 16;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Bytes the heap hands out at the moment, mapped blocks included (a result's big blocks).
size_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A little of every value, so that no conversion can be left out and both ways of
// reading can be seen to give the same values.
size_t fold(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Number:
        return static_cast<size_t>(v.toNumber().mantissa()) + static_cast<size_t>(v.toNumber().scale());
    case Value::Type::Date:
        return static_cast<size_t>(v.toDate().dayNumber());
    case Value::Type::Text:
        return v.toText().size();
    case Value::Type::Logical:
        return v.toBool() ? 1 : 2;
    default:
        return 0;
    }
}

struct Sample
{
    double ms = 0;      // the statement and every cell read typed
    double loadMs = 0;  // the statement alone, up to a usable result or set
    size_t bytes = 0;   // heap held after loading
    size_t checksum = 0;
};

// The plain loop: run the statement, then convert every cell's text by its column's type,
// as a program written straight against libpq would.
Sample plainLoop(PqLibrary *h, pg_conn *conn)
{
    PqGetValueFn getValue = pqGetValueFunction(h);
    Sample s;
    size_t before = heapInUse();
    auto t0 = Clock::now();
    pg_result *res = PQEXEC(h, conn, Statement);
    s.loadMs = msSince(t0);
    s.bytes = heapInUse() - before;
    int rows = PQNTUPLES(h, res);
    int cols = PQNFIELDS(h, res);
    std::vector<unsigned> types(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        types[static_cast<size_t>(c)] = PQFTYPE(h, res, c);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            std::string_view text(getValue(res, r, c));
            Value v;
            switch (types[static_cast<size_t>(c)]) {
            case NumericOid:
            case Int4Oid:
            case Int8Oid:
                v = Value(Decimal::parse(text));
                break;
            case DateOid:
                v = Value(Date::parse(text, DateOrder::DMY));
                break;
            case BoolOid:
                v = text == "t" ? Value(true) : text == "f" ? Value(false) : Value();
                break;
            case BpcharOid:
            case TextOid:
                v = Value(text);
                break;
            }
            s.checksum += fold(v);
        }
    }
    s.ms = msSince(t0);
    PQCLEAR(h, res);
    if (rows != RowCount)
        std::fprintf(stderr, "plain loop read %d rows\n", rows);
    return s;
}

// The data set: New and Create over the same statement, then every cell read typed, as a
// grid or a report reads it. The set is alive when its heap is measured.
Sample dataSetRead(const TDravlinkPtr &db)
{
    Sample s;
    size_t before = heapInUse();
    auto t0 = Clock::now();
    auto ds = TPgTable::New(db, Value(Statement));
    ds->Create();
    s.loadMs = msSince(t0);
    s.bytes = heapInUse() - before;
    // The last column is the set's own row number.
    int cols = ds->ColCount() - 1;
    for (int r = 1; r <= ds->RowCount(); ++r)
        for (int c = 1; c <= cols; ++c)
            s.checksum += fold(ds->cell(r, c));
    s.ms = msSince(t0);
    if (ds->RowCount() != RowCount)
        std::fprintf(stderr, "data set holds %d rows\n", ds->RowCount());
    ds->Destroy();
    return s;
}

// The result set: PGUSE, then row by row every column by its number.
Sample resultRead(const TDravlinkPtr &db)
{
    Sample s;
    size_t before = heapInUse();
    auto t0 = Clock::now();
    TResultPtr res = PGUSE(db, Value(Statement));
    s.loadMs = msSince(t0);
    s.bytes = heapInUse() - before;
    int cols = res->cols();
    std::vector<Value> columns;
    for (int c = 1; c <= cols; ++c)
        columns.emplace_back(c);
    for (res->GoTop(); !res->Eof(); res->Skip(1))
        for (const Value &c : columns)
            s.checksum += fold(res->FieldGet(c));
    s.ms = msSince(t0);
    PGCLOSE(res);
    return s;
}

bool plainExec(PqLibrary *h, pg_conn *conn, const std::string &sql)
{
    pg_result *res = PQEXEC(h, conn, sql.c_str());
    int status = PQRESULTSTATUS(h, res);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n%s", sql.c_str(), PQRESULTERRORMESSAGE(h, res));
    PQCLEAR(h, res);
    return ok;
}

struct Figures
{
    std::vector<double> ms, loadMs, bytes;
    size_t checksum = 0;

    void add(const Sample &s)
    {
        ms.push_back(s.ms);
        loadMs.push_back(s.loadMs);
        bytes.push_back(static_cast<double>(s.bytes));
        checksum = s.checksum;
    }
};

} // namespace

int main()
{
    const char *env = std::getenv("KELVORA_BENCH_CONNINFO");
    std::string conninfo = env ? env : "";

    // The library prints failures to stderr when no message box is installed.
    std::shared_ptr<PqLibrary> lib = PqLibrary::load();
    if (!lib) {
        std::fprintf(stderr, "cannot load %s\n", PqLibrary::fileName().c_str());
        return 1;
    }
    PqLibrary *h = lib.get();
    pg_conn *conn = PQCONNECTDB(h, conninfo.c_str());
    if (PQSTATUS(h, conn) != CONNECTION_OK) {
        std::fprintf(stderr, "cannot connect: %s", PQERRORMESSAGE(h, conn));
        return 1;
    }
    TDravlinkPtr db = TDravlink::New();
    if (!db->connect(conninfo)) {
        std::fprintf(stderr, "the library cannot connect\n");
        return 1;
    }
    // Both sessions as the program sets its own up.
    plainExec(h, conn, "set datestyle to sql, dmy;");
    db->exec("set datestyle to sql, dmy;");
    PGTYPES(db);

    if (!plainExec(h, conn,
                   "drop table if exists kelvora_bench_dataset;"
                   "create table kelvora_bench_dataset (oid bigint generated by default as identity unique,"
                   " sifra char(6), naziv text, cena numeric(12,2), kol int4, datum date, aktivan bool);"
                   "insert into kelvora_bench_dataset (sifra, naziv, cena, kol, datum, aktivan)"
                   " select lpad(g::text, 6, '0'), 'Artikal broj ' || g, (g % 1000) + 0.5, g % 50,"
                   " date '2024-01-01' + g % 365, g % 2 = 0"
                   " from generate_series(1, " + std::to_string(RowCount) + ") g;"
                   "analyze kelvora_bench_dataset;"))
        return 1;

    Figures plain, set, result;
    // One warm-up of each, then alternate so that all see the same server state.
    plainLoop(h, conn);
    dataSetRead(db);
    resultRead(db);
    for (int i = 0; i < Rounds; ++i) {
        plain.add(plainLoop(h, conn));
        set.add(dataSetRead(db));
        result.add(resultRead(db));
    }
    plainExec(h, conn, "drop table if exists kelvora_bench_dataset;");

    const double pMs = median(plain.ms), pMb = median(plain.bytes) / 1e6;
    std::printf("%d rows x 7 columns, every cell read typed; median of %d rounds\n", RowCount, Rounds);
    std::printf("%-34s %9s %9s %9s %7s %7s\n", "", "total ms", "load ms", "heap MB", "time x", "heap x");
    const auto line = [&](const char *name, const Figures &f) {
        const double ms = median(f.ms), mb = median(f.bytes) / 1e6;
        std::printf("%-34s %9.1f %9.1f %9.1f %7.2f %7.2f\n", name, ms, median(f.loadMs), mb, ms / pMs, mb / pMb);
    };
    line("plain libpq loop, converting", plain);
    line("TPgTable New + Create + cells", set);
    line("TResult PGUSE + FieldGet", result);
    std::printf("targets: time x <= 1.30, heap x <= 2.00\n");
    if (set.checksum != plain.checksum || result.checksum != plain.checksum)
        std::printf("the values differ: checksums %zu (plain), %zu (set), %zu (result)\n", plain.checksum,
                    set.checksum, result.checksum);

    db->disconnect();
    PQFINISH(h, conn);
    return 0;
}
