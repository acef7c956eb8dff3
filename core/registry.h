#pragma once

// Registry access: TRegistry stands for one key, the REG*ENTRY functions read, write or
// delete one value in one call. Keys are named by a path that begins with the name of a
// root key: "HKEY_CURRENT_USER\Control Panel\International". The registry itself is the
// file-backed store of platform/registry_store.h.

#include "dravlink/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

namespace platform {
class RegistryStore;
}

// One registry key. The object keeps no key open between calls: every value and list
// operation opens the key, works and closes it again. Nothing here shows a message;
// failures are results (no value, false, empty lists).
//
// Values are read by their type: REG_SZ as text, REG_EXPAND_SZ as text with %NAME%
// replaced by environment variables, REG_DWORD as a signed 32-bit number, REG_MULTI_SZ
// as lines joined by CR LF, REG_BINARY by ReadBinType: "A" the array stored by writing
// an array, "C" the bytes as text, "N" the first four bytes as a number.
// Values are written by their kind: a text as REG_SZ (SaveStringType "C") or REG_BINARY
// ("B"), a number as REG_DWORD (the low 32 bits of its whole part), an array as REG_BINARY.
class TRegistry
{
public:
    // New(): Init with the same arguments.
    explicit TRegistry(std::string_view path = {}, bool create = false, bool keepSettings = false);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // Stands on the key of `path` (one leading backslash allowed). The root is the first
    // of HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_USER,
    // HKEY_CURRENT_CONFIG, HKEY_DYN_DATA that occurs in the path (case-sensitive); a path
    // without one opens nothing. Status() tells whether the key was found (or, with
    // `create`, made). Unless `keepSettings`, ReadBinType and SaveStringType go back to
    // "A" and "C". An empty path changes only the settings.
    TRegistry &Init(std::string_view path = {}, bool create = false, bool keepSettings = false);
    // Makes the key when it was not found.
    TRegistry &Create();
    // Lets go of the registry; later operations fail.
    void Destroy();

    // Makes the subkey `name`; true when it exists afterwards. With `returnToKey` false
    // the object then stands on the subkey.
    bool NewKey(std::string_view name = {}, bool returnToKey = true);
    // Deletes the subkey `name` (it must have no subkeys of its own).
    bool DelKey(std::string_view name);

    // The value, or no value. "" reads the key's default value.
    dravlink::Value GetValue(std::string_view name);
    bool SetValue(std::string_view name, const dravlink::Value &value);
    bool DelValue(std::string_view name);

    // The names of the subkeys, sorted without regard to case.
    std::vector<std::string> KeyList();
    // {name, value} of every value, sorted by name without regard to case; without
    // `withData` every value is no value.
    dravlink::NamedValues ValueList(bool withData = true);

    // To the parent key; false on a root key (the object stays where it was).
    bool MoveUp();
    // To an existing subkey; false (and the object stays) when there is none.
    bool MoveDown(std::string_view name = {});

    // The default value; assigning a value (other than no value) writes it first.
    dravlink::Value Standard();
    dravlink::Value Standard(const dravlink::Value &value);
    // Assigning a text stores it unchecked; other values are ignored.
    std::string ReadBinType() const;
    std::string ReadBinType(const dravlink::Value &setting);
    std::string SaveStringType() const;
    std::string SaveStringType(const dravlink::Value &setting);

    bool Status() const;
    // "\" + root name + "\" + subkey path, e.g. \HKEY_CURRENT_USER\Software. Only the roots
    // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT and HKEY_USERS are named.
    std::string KeyName() const;

private:
    long RegOpenKeyEx(std::string_view subKey, uint32_t access = 0x1F003F);
    long RegCreateKeyEx(std::string_view subKey);
    long RegQueryInfoKey();
    long RegCloseKey();
    std::string RegEnumKeyEx(uint32_t index);
    std::optional<std::pair<std::string, dravlink::Value>> RegEnumValue(uint32_t index,
                                                                        bool withData = true);

    // KeyName with every root named, for moving between keys.
    std::string fullKeyName() const;
    void resetKeyInformation();
    void takeLastWriteTime(uint64_t fileTime);
    dravlink::Value readValue(uint32_t type, const std::string &bytes, bool expand) const;

    uint32_t nHKey = 0;
    std::string cKey;
    uint64_t nKeyHandle = 0;
    bool lStatus = false;
    long nCallSuccess = 0;
    std::unique_ptr<platform::RegistryStore> nDllHandle;
    dravlink::Value xValue;
    std::string cClass;
    uint32_t nClass = 0;
    uint32_t nSubKeys = 0;
    uint32_t nMaxSubKeyLen = 0;
    uint32_t nMaxClassLen = 0;
    uint32_t nValues = 0;
    uint32_t nMaxValueNameLen = 0;
    uint32_t nMaxValueLen = 0;
    uint32_t nSecurityDescriptor = 0;
    std::string cLastWriteTime;
    uint64_t nLastWriteTime = 0;
    std::string cReadBinaryTypeAs = "A";
    std::string cSaveStringTypeAs = "C";
    std::string m_openKey; // the subkey path of the key while it is open
};

// The value as GetValue reads it, or "" when there is none. A missing key is made (empty).
dravlink::Value REGREADENTRY(std::string_view keyPath, std::string_view valueName);
// Writes the value (the key is made when missing); true when written.
bool REGWRITEENTRY(std::string_view keyPath, std::string_view valueName, const dravlink::Value &value);
// Deletes the value (a missing key is made); true when deleted.
bool REGDELETEENTRY(std::string_view keyPath, std::string_view valueName);

// Position (from 1) of the occurrence-th occurrence of `search` in `text`, occurrences
// allowed to overlap; 0 when there are fewer (or for occurrence 0, or an empty search);
// no value (nullopt) for a negative occurrence.
std::optional<size_t> ATNUM(std::string_view search, std::string_view text, long occurrence);

} // namespace kelvora
