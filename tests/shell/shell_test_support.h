#pragma once

// Small helpers of the shell's tests: environment variables and private folders that
// last as long as a test (shared with the other areas' tests), and a private registry.

#include "support/test_env.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace kelvora::test {

// A registry of its own for the test (the store reads KELVORA_REGISTRY_DIR at each call).
class PrivateRegistry
{
public:
    PrivateRegistry() : m_dir("KELVORA_REGISTRY_DIR", m_folder.path().string()) {}

private:
    TempFolder m_folder;
    EnvVar m_dir;
};

// A socket folder in which the server's default socket name (port 5432) leads to the test
// cluster, so that a connection naming that port, or none, reaches it through host=path().
// ok() is false when the cluster is not reached through a socket folder.
class DefaultPortSocket
{
public:
    DefaultPortSocket()
    {
        const char *host = std::getenv("PGHOST");
        const char *port = std::getenv("PGPORT");
        if (!host || host[0] != '/' || !port)
            return;
        ::chmod(m_folder.path().c_str(), 0755);
        std::error_code error;
        std::filesystem::create_symlink(std::string(host) + "/.s.PGSQL." + port, m_folder.path() / ".s.PGSQL.5432",
                                        error);
        m_ok = !error;
    }
    bool ok() const { return m_ok; }
    std::string path() const { return m_folder.path().string(); }

private:
    TempFolder m_folder;
    bool m_ok = false;
};

} // namespace kelvora::test
