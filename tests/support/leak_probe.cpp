// The sanitizer run must see a result the program forgets to release, although the
// client library allocated it. Run without arguments, this program runs itself with
// "--leak" (which forgets a result) and passes when LeakSanitizer reports that result
// under the suppressions the test suite uses.

#include "dravlink/pq.h"

#include <array>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sys/wait.h>

namespace {

int leak()
{
    // Kept mapped to the end, so that the report can name the client library's frames.
    dlopen(dravlink::PqLibrary::fileName().c_str(), RTLD_NOW | RTLD_NODELETE);
    const dravlink::PqHandle lib = dravlink::PqLibrary::load();
    if (!lib) {
        std::fprintf(stderr, "leak_probe: no client library\n");
        return 2;
    }
    // The test cluster's PG* variables, or no server at all: either way a result.
    pg_conn *conn = dravlink::PQCONNECTDB(lib.get(), "connect_timeout=5");
    pg_result *result = dravlink::PQSTATUS(lib.get(), conn) == CONNECTION_OK
                            ? dravlink::PQEXEC(lib.get(), conn, "select 1;")
                            : dravlink::PQMAKEEMPTYPGRESULT(lib.get(), conn, PGRES_FATAL_ERROR);
    std::fprintf(stderr, "leak_probe: result %s\n", result ? "made" : "missing");
    dravlink::PQFINISH(lib.get(), conn);
    // `result` is never cleared.
    return result ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--leak")
        return leak();

    const std::string command = std::string(argv[0]) + " --leak 2>&1";
    FILE *child = popen(command.c_str(), "r");
    if (!child)
        return 1;
    std::string report;
    std::array<char, 4096> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), child))
        report.append(buffer.data(), n);
    const int status = pclose(child);
    std::fputs(report.c_str(), stdout);

    const size_t found = report.find("LeakSanitizer: detected memory leaks");
    const bool named = found != std::string::npos
                       && (report.find("PQexec", found) != std::string::npos
                           || report.find("PQmakeEmptyPGresult", found) != std::string::npos);
    if (report.find("leak_probe: result made") == std::string::npos || !named || WEXITSTATUS(status) == 0) {
        std::printf("leak_probe: the forgotten result was not reported\n");
        return 1;
    }
    std::printf("leak_probe: the forgotten result was reported\n");
    return 0;
}
