// Reading a result of 100,000 and of 1,000,000 rows typed, every cell touched, through a
// TPgTable and through a TResult, against a plain libpq loop that converts the same cells
// with the C library (strtol, strtod, its own date split): time and peak memory of each,
// and their ratios.
//
// Two ways, both in pairs taken in turn so that a loaded machine disturbs all alike:
// in one process (the three readers one after another, round by round), and in fresh
// processes (each read alone in a new process of this program, whose peak resident
// memory is measured from before the statement).
//
// It needs a running PostgreSQL server, reached through the standard PG* variables
// (PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSWORD) or a connection string in
// KELVORA_BENCH_CONNINFO. It creates the table kelvora_bench_dataset there and drops it
// at the end. For example, with a throwaway cluster:
//
//   initdb -D /tmp/kvb && pg_ctl -D /tmp/kvb -o "-k /tmp -p 5499 -h ''" -l /tmp/kvb.log start
//   PGHOST=/tmp PGPORT=5499 PGDATABASE=postgres build/bench/dravlink_dataset_bench [rounds]
//
// Targets: time at most 1.3 times the plain loop's, peak memory at most 1.5 times.

#include "dravlink/dravlink.h"
#include "dravlink/tpgtable.h"

#include <libpq-fe.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace dravlink;

namespace {

const char *Table = "kelvora_bench_dataset";
constexpr int Sizes[] = {100000, 1000000};

// The column types of the table, as their OIDs in pg_type.
constexpr unsigned BpcharOid = 1042, TextOid = 25, NumericOid = 1700, Int4Oid = 23, Int8Oid = 20,
                   DateOid = 1082, BoolOid = 16;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string statementFor(int rows)
{
    return "select * from " + std::string(Table) + " where oid <= " + std::to_string(rows) + " order by oid;";
}

// The median, leaving out failed runs (NaN).
double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x != x; }), v.end());
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of the ratios of runs taken side by side.
double pairedRatio(const std::vector<double> &runs, const std::vector<double> &plain)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < runs.size() && i < plain.size(); ++i)
        ratios.push_back(plain[i] > 0 ? runs[i] / plain[i] : std::nan(""));
    return median(ratios);
}

// Resident memory now, in kB.
long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKb()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A little of every value, so that no conversion can be left out.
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
    double ms = 0;     // the statement and every cell read typed
    double loadMs = 0; // the statement alone, up to a usable result or set
    size_t checksum = 0;
    int rows = 0;
};

// The plain loop: run the statement, then convert every cell's text by its column's
// type with the C library, as a program written straight against libpq would.
Sample plainLoop(PqLibrary *h, pg_conn *conn, const std::string &sql)
{
    PqGetValueFn getValue = pqGetValueFunction(h);
    Sample s;
    auto t0 = Clock::now();
    pg_result *res = PQEXEC(h, conn, sql.c_str());
    s.loadMs = msSince(t0);
    int rows = PQNTUPLES(h, res);
    int cols = PQNFIELDS(h, res);
    std::vector<unsigned> types(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        types[static_cast<size_t>(c)] = PQFTYPE(h, res, c);
    double sum = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const char *text = getValue(res, r, c);
            switch (types[static_cast<size_t>(c)]) {
            case Int4Oid:
            case Int8Oid:
                s.checksum += static_cast<size_t>(std::strtol(text, nullptr, 10));
                break;
            case NumericOid:
                sum += std::strtod(text, nullptr);
                break;
            case DateOid: {
                // dd/mm/yyyy
                char *end = nullptr;
                long d = std::strtol(text, &end, 10);
                long m = *end ? std::strtol(end + 1, &end, 10) : 0;
                long y = *end ? std::strtol(end + 1, &end, 10) : 0;
                s.checksum += static_cast<size_t>(y * 10000 + m * 100 + d);
                break;
            }
            case BoolOid:
                s.checksum += text[0] == 't' ? 1 : 2;
                break;
            case BpcharOid:
            case TextOid: {
                std::string kept(text);
                s.checksum += kept.size();
                break;
            }
            }
        }
    }
    s.checksum += static_cast<size_t>(sum);
    s.ms = msSince(t0);
    s.rows = rows;
    PQCLEAR(h, res);
    return s;
}

// The data set: New and Create over the statement, then every cell read typed, as a
// grid or a report reads it.
Sample dataSetRead(const TDravlinkPtr &db, const std::string &sql)
{
    Sample s;
    auto t0 = Clock::now();
    auto ds = TPgTable::New(db, Value(sql));
    ds->Create();
    s.loadMs = msSince(t0);
    // The last column is the set's own row number.
    int cols = ds->ColCount() - 1;
    for (int r = 1; r <= ds->RowCount(); ++r)
        for (int c = 1; c <= cols; ++c)
            s.checksum += fold(ds->cell(r, c));
    s.ms = msSince(t0);
    s.rows = ds->RowCount();
    ds->Destroy();
    return s;
}

// The result set: PGUSE, then row by row every column by its number.
Sample resultRead(const TDravlinkPtr &db, const std::string &sql)
{
    Sample s;
    auto t0 = Clock::now();
    TResultPtr res = PGUSE(db, Value(sql));
    s.loadMs = msSince(t0);
    int cols = res->cols();
    std::vector<Value> columns;
    for (int c = 1; c <= cols; ++c)
        columns.emplace_back(c);
    for (res->GoTop(); !res->Eof(); res->Skip(1))
        for (const Value &c : columns)
            s.checksum += fold(res->FieldGet(c));
    s.ms = msSince(t0);
    s.rows = res->rows();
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

// Both sessions, set up as the program sets its own.
struct Sessions
{
    std::shared_ptr<PqLibrary> lib;
    pg_conn *conn = nullptr;
    TDravlinkPtr db;

    bool open(const std::string &conninfo)
    {
        lib = PqLibrary::load();
        if (!lib) {
            std::fprintf(stderr, "cannot load %s\n", PqLibrary::fileName().c_str());
            return false;
        }
        conn = PQCONNECTDB(lib.get(), conninfo.c_str());
        if (PQSTATUS(lib.get(), conn) != CONNECTION_OK) {
            std::fprintf(stderr, "cannot connect: %s", PQERRORMESSAGE(lib.get(), conn));
            return false;
        }
        db = TDravlink::New();
        if (!db->connect(conninfo)) {
            std::fprintf(stderr, "the library cannot connect\n");
            return false;
        }
        plainExec(lib.get(), conn, "set datestyle to sql, dmy;");
        db->exec("set datestyle to sql, dmy;");
        PGTYPES(db);
        return true;
    }

    void close()
    {
        if (db)
            db->disconnect();
        if (conn)
            PQFINISH(lib.get(), conn);
    }
};

enum Reader { Plain, Set, Result, ReaderCount };
const char *const ReaderNames[] = {"plain", "set", "result"};

Sample read(Sessions &s, Reader reader, const std::string &sql)
{
    switch (reader) {
    case Plain:
        return plainLoop(s.lib.get(), s.conn, sql);
    case Set:
        return dataSetRead(s.db, sql);
    default:
        return resultRead(s.db, sql);
    }
}

// One read in a fresh process: this program with "--one <reader> <rows>".
struct Fresh
{
    double ms = 0;
    double peakKb = 0;
    bool ok = false;
};

Fresh freshRead(Reader reader, int rows)
{
    Fresh f;
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --one " + ReaderNames[reader] + " "
                                + std::to_string(rows);
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return f;
    f.ok = std::fscanf(pipe, "%lf %lf", &f.ms, &f.peakKb) == 2;
    f.ok = ::pclose(pipe) == 0 && f.ok;
    return f;
}

int childRead(const std::string &conninfo, const char *readerName, int rows)
{
    Sessions s;
    if (!s.open(conninfo))
        return 1;
    Reader reader = Plain;
    for (int r = 0; r < ReaderCount; ++r)
        if (std::strcmp(readerName, ReaderNames[r]) == 0)
            reader = static_cast<Reader>(r);
    const long before = residentKb();
    const Sample sample = read(s, reader, statementFor(rows));
    const long peak = peakResidentKb();
    s.close();
    if (sample.rows != rows)
        return 1;
    std::printf("%.3f %ld\n", sample.ms, std::max(0L, peak - before));
    return 0;
}

struct Figures
{
    std::map<int, std::vector<double>> ms[ReaderCount];
    std::map<int, std::vector<double>> peakKb[ReaderCount];
};

} // namespace

int main(int argc, char **argv)
{
    const char *env = std::getenv("KELVORA_BENCH_CONNINFO");
    const std::string conninfo = env ? env : "";
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
        return childRead(conninfo, argv[2], std::atoi(argv[3]));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    Sessions s;
    if (!s.open(conninfo))
        return 1;
    const int most = *std::max_element(std::begin(Sizes), std::end(Sizes));
    if (!plainExec(s.lib.get(), s.conn,
                   "drop table if exists kelvora_bench_dataset;"
                   "create table kelvora_bench_dataset (oid bigint generated by default as identity unique,"
                   " sifra char(6), naziv text, cena numeric(12,2), kol int4, datum date, aktivan bool);"
                   "insert into kelvora_bench_dataset (sifra, naziv, cena, kol, datum, aktivan)"
                   " select lpad(g::text, 6, '0'), 'Artikal broj ' || g, (g % 1000) + 0.5, g % 50,"
                   " date '2024-01-01' + g % 365, g % 2 = 0"
                   " from generate_series(1, " + std::to_string(most) + ") g;"
                   "analyze kelvora_bench_dataset;"))
        return 1;

    Figures inProcess, fresh;
    bool differ = false;
    for (int rows : Sizes) {
        const std::string sql = statementFor(rows);
        // One warm-up of each, then in turn so that all see the same server state.
        for (int r = 0; r < ReaderCount; ++r)
            read(s, static_cast<Reader>(r), sql);
        for (int round = 0; round < rounds; ++round) {
            size_t setSum = 0, resultSum = 0;
            for (int r = 0; r < ReaderCount; ++r) {
                const Sample sample = read(s, static_cast<Reader>(r), sql);
                inProcess.ms[r][rows].push_back(sample.ms);
                (r == Set ? setSum : resultSum) = sample.checksum;
            }
            differ = differ || setSum != resultSum;
        }
    }
    // The session in this process stays idle while the fresh processes read.
    for (int rows : Sizes) {
        for (int round = 0; round < rounds; ++round) {
            for (int r = 0; r < ReaderCount; ++r) {
                Fresh f = freshRead(static_cast<Reader>(r), rows);
                if (!f.ok) {
                    std::fprintf(stderr, "a fresh %s read of %d rows failed\n", ReaderNames[r], rows);
                    f.ms = f.peakKb = std::nan("");
                }
                fresh.ms[r][rows].push_back(f.ms);
                fresh.peakKb[r][rows].push_back(f.peakKb);
            }
        }
    }
    plainExec(s.lib.get(), s.conn, "drop table if exists kelvora_bench_dataset;");
    s.close();

    std::printf("7 columns, every cell read typed; medians of paired ratios, %d rounds; targets: time x <= 1.30, peak x <= 1.50\n",
                rounds);
    std::printf("%-10s %-8s %12s %8s %12s %8s %12s %8s\n", "rows", "reader", "1 proc ms", "time x", "fresh ms",
                "time x", "peak MB", "peak x");
    for (int rows : Sizes) {
        for (int r = 0; r < ReaderCount; ++r) {
            std::printf("%-10d %-8s %12.1f %8.2f %12.1f %8.2f %12.1f %8.2f\n", rows, ReaderNames[r],
                        median(inProcess.ms[r][rows]), pairedRatio(inProcess.ms[r][rows], inProcess.ms[Plain][rows]),
                        median(fresh.ms[r][rows]), pairedRatio(fresh.ms[r][rows], fresh.ms[Plain][rows]),
                        median(fresh.peakKb[r][rows]) / 1024,
                        pairedRatio(fresh.peakKb[r][rows], fresh.peakKb[Plain][rows]));
        }
    }
    if (differ)
        std::printf("the data set and the result set read different values\n");
    return 0;
}
