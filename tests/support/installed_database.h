#pragma once

// Databases made the way an installation makes them, for the tests of the upgrade: by an
// installer script (today's db/create.sh, or an earlier layout's kept under
// tests/db/fixtures/), brought up to date by db/upgrade.sh, and their schemas compared.
// The connection comes from the PG* variables of the test cluster.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kelvora::test {

inline std::string sourceDir()
{
    const char *source = std::getenv("KELVORA_SOURCE_DIR");
    return source ? source : "";
}

// Runs a shell command; true when it succeeded. Its output (with its errors) in *out, or
// else shown when it failed.
inline bool runShell(const std::string &command, std::string *out = nullptr)
{
    // The errors first, so that the command may end with a here-document.
    FILE *p = popen(("exec 2>&1\n" + command).c_str(), "r");
    if (!p)
        return false;
    std::string output;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    const bool ok = pclose(p) == 0;
    if (!ok && !out)
        std::fprintf(stderr, "%s: %s\n", command.c_str(), output.c_str());
    if (out)
        *out = output;
    return ok;
}

// A database made by an installer script ("<script> <name> [kind]"), dropped at the end.
class InstalledDatabase
{
public:
    InstalledDatabase(const std::string &installer, const std::string &kind = std::string())
    {
        static std::atomic<int> counter{0};
        m_name = "ki_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        m_created = runShell("'" + installer + "' " + m_name + (kind.empty() ? "" : " " + kind));
    }
    ~InstalledDatabase()
    {
        runShell("psql -X -q -d postgres -c 'drop database if exists " + m_name + " with (force);'");
    }
    InstalledDatabase(const InstalledDatabase &) = delete;
    InstalledDatabase &operator=(const InstalledDatabase &) = delete;

    const std::string &name() const { return m_name; }
    bool created() const { return m_created; }

private:
    std::string m_name;
    bool m_created = false;
};

// Today's installer and the installer of the layout before each station had a till code.
inline std::string todaysInstaller() { return sourceDir() + "/db/create.sh"; }
inline std::string beforeTillCodesInstaller() { return sourceDir() + "/tests/db/fixtures/before_till_codes/create.sh"; }

// Every step of db/upgrade/ in order, as the README tells the installing role to run it.
inline bool upgradeDatabase(const std::string &name)
{
    return runShell("'" + sourceDir() + "/db/upgrade.sh' " + name);
}

// The objects of a schema dump, each as pg_dump writes it with its header, the database's
// name taken out and the columns of a table sorted: a database upgraded in place holds its
// new columns last. Sorted, so that the order in which objects were made does not count.
inline std::vector<std::string> schemaObjects(const std::string &name)
{
    std::string dump;
    // A failed dump never compares equal to another.
    if (!runShell("pg_dump -s -C -d " + name, &dump))
        return {"pg_dump of " + name + " failed: " + dump};
    std::vector<std::string> objects;
    std::string object;
    std::vector<std::string> columns;
    bool inTable = false;
    std::istringstream lines(dump);
    std::string line;
    auto finish = [&] {
        if (!object.empty())
            objects.push_back(object);
        object.clear();
    };
    while (std::getline(lines, line)) {
        // The session key of psql's restricted mode differs in every dump.
        if (line.rfind("\\restrict", 0) == 0 || line.rfind("\\unrestrict", 0) == 0)
            continue;
        for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at))
            line.replace(at, name.size(), "DB");
        if (line.rfind("-- Name: ", 0) == 0)
            finish();
        if (inTable) {
            if (line == ");") {
                std::sort(columns.begin(), columns.end());
                for (const std::string &c : columns)
                    object += "    " + c + ",\n";
                columns.clear();
                inTable = false;
            } else {
                columns.push_back(line.substr(0, line.back() == ',' ? line.size() - 1 : line.size()));
                continue;
            }
        } else if (line.rfind("CREATE TABLE ", 0) == 0 && line.back() == '(') {
            inTable = true;
        }
        object += line + "\n";
    }
    finish();
    std::sort(objects.begin(), objects.end());
    return objects;
}

// What one schema holds and the other does not, object by object; empty when they agree.
inline std::string schemaDifference(const std::string &a, const std::string &b)
{
    const std::vector<std::string> left = schemaObjects(a), right = schemaObjects(b);
    std::vector<std::string> onlyLeft, onlyRight;
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(onlyLeft));
    std::set_difference(right.begin(), right.end(), left.begin(), left.end(), std::back_inserter(onlyRight));
    std::string text;
    for (const std::string &o : onlyLeft)
        text += "only in " + a + ":\n" + o;
    for (const std::string &o : onlyRight)
        text += "only in " + b + ":\n" + o;
    return text;
}

} // namespace kelvora::test
