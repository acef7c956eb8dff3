#include "test_database.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kelvora::test {

namespace {

std::string env(const char *name, const char *fallback = "")
{
    const char *v = std::getenv(name);
    return v ? v : fallback;
}

// Runs psql reading SQL from a private temporary file; returns the exit status and output.
int runPsql(const std::string &db, const std::string &sql, std::string *out)
{
    char path[] = "/tmp/kelvora-test-sqlXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    {
        std::ofstream f(path, std::ios::binary);
        f << sql;
    }
    close(fd);
    // Database names are made here from a fixed alphabet, so they need no quoting.
    std::string cmd = "PGCLIENTENCODING=WIN1250 psql -X -v ON_ERROR_STOP=1 -Atq -d " + db
        + " -f " + path + " 2>&1";
    std::string output;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        unlink(path);
        return -1;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    int status = pclose(p);
    unlink(path);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    if (out)
        *out = output;
    return status;
}

} // namespace

bool TestDatabase::available()
{
    return !env("KELVORA_TEST_DB").empty();
}

TestDatabase::TestDatabase(const std::string &templateName)
{
    static std::atomic<int> counter{0};
    m_name = "kt_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    if (!available())
        return;
    std::string out;
    m_created = runPsql("postgres",
                        // A copy of the files: cheaper than logging every page of the
                        // template, which a throwaway cluster does not need.
                        "create database " + m_name + " template " + templateName + " strategy file_copy;", &out)
        == 0;
    if (!m_created)
        std::fprintf(stderr, "TestDatabase: %s\n", out.c_str());
}

TestDatabase::~TestDatabase()
{
    if (m_created)
        runPsql("postgres", "drop database if exists " + m_name + " with (force);", nullptr);
}

std::string TestDatabase::conninfo(const std::string &user) const
{
    std::ostringstream s;
    s << "host=" << env("PGHOST", "localhost") << " port=" << env("PGPORT", "5432")
      << " dbname=" << m_name << " user=" << user;
    return s.str();
}

bool TestDatabase::exec(const std::string &sql) const
{
    std::string out;
    bool ok = runPsql(m_name, sql, &out) == 0;
    if (!ok)
        std::fprintf(stderr, "TestDatabase::exec: %s\n", out.c_str());
    return ok;
}

std::string TestDatabase::query(const std::string &sql) const
{
    std::string out;
    runPsql(m_name, sql, &out);
    return out;
}

} // namespace kelvora::test
