#pragma once

#include <string>

namespace kelvora::test {

// A database of its own for one test program, copied from a template that
// test.sh made ("kelvora_demo": schema and demo data, "kelvora_empty": schema only).
// The connection comes from the PG* variables; the copy is dropped on destruction.
class TestDatabase
{
public:
    explicit TestDatabase(const std::string &templateName = "kelvora_demo");
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // True when test.sh started a cluster for the tests (KELVORA_TEST_DB is set).
    static bool available();

    const std::string &name() const { return m_name; }
    bool created() const { return m_created; }
    // "host=... port=... dbname=... user=..." for the copy.
    std::string conninfo(const std::string &user = "postgres") const;

    // Runs SQL through psql; true when every statement succeeded.
    bool exec(const std::string &sql) const;
    // Runs one query through psql and returns its unaligned output, rows joined by '\n',
    // columns by '|', without the final line break.
    std::string query(const std::string &sql) const;

private:
    std::string m_name;
    bool m_created = false;
};

} // namespace kelvora::test

// Skips the test when no test cluster was started (a bare ctest run).
#define KELVORA_REQUIRE_DB()                                                    \
    do {                                                                        \
        if (!kelvora::test::TestDatabase::available())                          \
            GTEST_SKIP() << "no test cluster: run ./test.sh";                   \
    } while (0)
