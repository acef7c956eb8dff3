#pragma once

// The registry, kept in files: one file per root key ("HKEY_CURRENT_USER.reg" ...) in
// $XDG_CONFIG_HOME/kelvora/registry/ (~/.config when XDG_CONFIG_HOME is not set), or in
// the folder named by KELVORA_REGISTRY_DIR. Keys hold subkeys and typed values as the
// Windows registry does; key and value names are compared without regard to ASCII case.
// Every change reads the file, changes it and replaces it whole (temporary file and
// rename, under a lock), so a reader never sees half a file and two programs never
// undo each other's changes. The calls answer with the result codes of the Windows
// registry functions (RegistryResult), 0 meaning success.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::platform {

namespace RegistryResult {
inline constexpr long Success = 0;
inline constexpr long FileNotFound = 2;      // no such key or value
inline constexpr long AccessDenied = 5;      // deleting a key that has subkeys
inline constexpr long InvalidHandle = 6;     // an unknown root
inline constexpr long InvalidParameter = 87; // an empty subkey name to delete
inline constexpr long NoMoreItems = 259;     // an enumeration index past the end
inline constexpr long BadDb = 1009;          // the root's file cannot be read as a registry
inline constexpr long CantWrite = 1013;      // the root's file cannot be written
} // namespace RegistryResult

// The predefined root keys, by their Windows handle numbers.
enum class RegistryRoot : uint32_t {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    CurrentConfig = 0x80000005,
    DynData = 0x80000006,
};

// "HKEY_CURRENT_USER" and so on; "" for a number that is no root.
std::string_view registryRootName(RegistryRoot root);

// Value types, as Windows numbers them.
namespace RegistryType {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t String = 1;       // REG_SZ
inline constexpr uint32_t ExpandString = 2; // REG_EXPAND_SZ
inline constexpr uint32_t Binary = 3;       // REG_BINARY
inline constexpr uint32_t Dword = 4;        // REG_DWORD
inline constexpr uint32_t MultiString = 7;  // REG_MULTI_SZ
} // namespace RegistryType

// A value's type and data bytes, exactly as written.
struct RegistryData
{
    uint32_t type = RegistryType::None;
    std::string bytes;
};

// What RegQueryInfoKey tells of a key.
struct RegistryKeyInfo
{
    std::string className;
    uint32_t subKeys = 0;
    uint32_t maxSubKeyLen = 0;   // longest subkey name, characters
    uint32_t maxClassLen = 0;
    uint32_t values = 0;
    uint32_t maxValueNameLen = 0; // longest value name, characters
    uint32_t maxValueLen = 0;     // largest value data, bytes
    uint32_t securityDescriptor = 0;
    uint64_t lastWriteTime = 0;   // 100-nanosecond intervals since 1 January 1601
};

// Paths are subkey paths below the root, parts separated by backslashes ("Control
// Panel\International"); "" is the root key itself, which always exists.
class RegistryStore
{
public:
    // KELVORA_REGISTRY_DIR, else $XDG_CONFIG_HOME/kelvora/registry, else
    // $HOME/.config/kelvora/registry; read when called.
    static std::string defaultFolder();

    RegistryStore();
    explicit RegistryStore(std::string folder);

    const std::string &folder() const { return m_folder; }

    // Success when the key exists.
    long openKey(RegistryRoot root, std::string_view path) const;
    // Makes the key and the keys above it that are missing; *created tells whether
    // the key itself is new.
    long createKey(RegistryRoot root, std::string_view path, bool *created = nullptr);
    long queryInfo(RegistryRoot root, std::string_view path, RegistryKeyInfo &info) const;
    // The subkey or value at a position (0 first); NoMoreItems past the end.
    long enumKey(RegistryRoot root, std::string_view path, uint32_t index, std::string &name,
                 uint64_t &lastWriteTime) const;
    long enumValue(RegistryRoot root, std::string_view path, uint32_t index, std::string &name,
                   RegistryData &data) const;
    // "" names the key's default value.
    long queryValue(RegistryRoot root, std::string_view path, std::string_view name,
                    RegistryData &data) const;
    long setValue(RegistryRoot root, std::string_view path, std::string_view name,
                  const RegistryData &data);
    long deleteValue(RegistryRoot root, std::string_view path, std::string_view name);
    // Deletes a subkey (a path below the key) that has no subkeys of its own.
    long deleteKey(RegistryRoot root, std::string_view path, std::string_view subKey);

    // The file that holds a root.
    std::string fileOf(RegistryRoot root) const;

private:
    std::string m_folder;
};

} // namespace kelvora::platform
