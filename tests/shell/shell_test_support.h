#pragma once

// Small helpers of the shell's tests: environment variables and private folders that
// last as long as a test (shared with the other areas' tests), and a private registry.

#include "support/test_env.h"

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

} // namespace kelvora::test
