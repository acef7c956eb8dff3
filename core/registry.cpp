/*
 * Reads, writes, lists and deletes registry keys and values through a platform store, and converts
 * between registry data and program values. A TRegistry remembers a root and a key path; each
 * operation opens that key, acts on it and closes it again. Opening also refreshes the key
 * information, whose counts drive the listings. Navigation builds a full path and runs Init on it.
 * nCallSuccess holds only the latest low-level result and closing overwrites it, so outcomes are
 * saved before the key is closed. The three entry functions at the end do one operation with a
 * temporary TRegistry.
 */
#include "core/registry.h"

#include "platform/registry_store.h"

#include <algorithm>
#include <cstdlib>

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;
using platform::RegistryData;
using platform::RegistryResult::Success;
namespace RegistryType = platform::RegistryType;

namespace {

constexpr uint32_t AccessQueryValue = 1;
constexpr uint32_t AccessCreateSubKey = 4;
constexpr uint32_t AccessRead = 0x20019;
constexpr uint32_t AccessWrite = 0x20007;
constexpr uint32_t AccessAll = 0x1F003F;

// A handle number for the key while it is open; the store needs none.
constexpr uint64_t OpenKeyHandle = 1;

// Expansion starts again from the beginning after each replacement, so a variable that
// names itself would never end; this many replacements are the limit.
constexpr int MaxExpansions = 256;

// Used in both directions: to find the root named in a path and to write the name back into one.
struct RootName
{
    const char *name;
    uint32_t handle;
};

// In the order in which a path is searched for them.
constexpr RootName RootNames[] = {
    {"HKEY_LOCAL_MACHINE", 0x80000002}, {"HKEY_CLASSES_ROOT", 0x80000000},
    {"HKEY_USERS", 0x80000003},         {"HKEY_CURRENT_USER", 0x80000001},
    {"HKEY_CURRENT_CONFIG", 0x80000005}, {"HKEY_DYN_DATA", 0x80000006},
};

// Matches the name in exact case anywhere in the path. 0 means no root, and the callers test for
// it.
uint32_t rootOfPath(std::string_view path)
{
    for (const RootName &root : RootNames)
        if (path.find(root.name) != std::string_view::npos)
            return root.handle;
    return 0;
}

std::string rootName(uint32_t handle)
{
    for (const RootName &root : RootNames)
        if (root.handle == handle)
            return root.name;
    return std::string();
}

platform::RegistryRoot asRoot(uint32_t handle)
{
    return static_cast<platform::RegistryRoot>(handle);
}

// Removes blanks only. For a text of nothing but blanks the search finds no position and
// everything is erased.
std::string rightTrimmed(std::string text)
{
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Least significant byte first; missing bytes count as 0 and bytes after the fourth are ignored.
// 05 01 gives 261, FE FF FF FF gives -2.
int32_t signed32(const std::string &bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        v |= byte << (8 * i);
    }
    return static_cast<int32_t>(v);
}

// The conversion to unsigned wraps a negative number, so its low 32 bits are its two's complement
// form, which signed32 reads back. 258 gives 02 01 00 00.
std::string dwordBytes(const Decimal &number)
{
    // The low 32 bits of the whole part: -1 and 4294967295 are both FF FF FF FF.
    const auto whole = static_cast<unsigned __int128>(number.trunc().mantissa());
    const auto v = static_cast<uint32_t>(whole & 0xFFFFFFFFu);
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// --- Arrays in REG_BINARY values: a marker, then each value as a type letter and its
// data; lengths and counts as 4-byte little-endian numbers. Blocks and objects cannot
// be kept and are stored as no value.

constexpr std::string_view ArrayMarker = "KVA1";

// Keeps the low 32 bits, least significant byte first: 300 gives 2C 01 00 00. Reader::length is
// the counterpart.
void putLength(std::string &out, size_t n)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

// Appends one value and calls itself for array elements. An array of true and "ab" becomes A, 02
// 00 00 00, L, 1, C, 02 00 00 00, ab. Any change here needs the same change in Reader::value.
void putValue(std::string &out, const Value &v, int depth)
{
    switch (v.type()) {
    case Value::Type::Logical:
        out += 'L';
        out += v.toBool() ? '1' : '0';
        return;
    case Value::Type::Number: {
        const std::string text = v.toNumber().toString();
        out += 'N';
        putLength(out, text.size());
        out += text;
        return;
    }
    case Value::Type::Text:
        out += 'C';
        putLength(out, v.toText().size());
        out += v.toText();
        return;
    case Value::Type::Date:
        out += 'D';
        out += v.toDate().toDtos(); // eight blanks for the empty date
        return;
    case Value::Type::Array:
        // Bounds the recursion and matches the reader's limit: elements of an array at depth 63
        // lie at depth 64, the deepest the reader accepts. A deeper array is written as no value.
        if (depth < 64) {
            out += 'A';
            putLength(out, v.size());
            for (const Value &element : *v.toArray())
                putValue(out, element, depth + 1);
            return;
        }
        break;
    default:
        break;
    }
    // A placeholder is written rather than nothing, so that the element count stays true and later
    // elements keep their positions.
    out += 'U';
}

std::string serializeArray(const Value &array)
{
    std::string out(ArrayMarker);
    putValue(out, array, 0);
    return out;
}

// A cursor over the serialised bytes. m_pos never passes the end, so the subtractions that compute
// the remaining length cannot wrap around.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    // Reads one value and moves past it. After false, the cursor may stand in the middle of a
    // value, so the whole reading has to be given up.
    bool value(Value &v, int depth)
    {
        if (m_pos >= m_bytes.size() || depth > 64)
            return false;
        const char kind = m_bytes[m_pos++];
        size_t n = 0;
        std::string_view text;
        switch (kind) {
        case 'U':
            v = Value();
            return true;
        case 'L':
            if (!take(1, text))
                return false;
            v = Value(text == "1");
            return true;
        case 'N':
            if (!length(n) || !take(n, text))
                return false;
            v = Value(Decimal::parse(text));
            return true;
        case 'C':
            if (!length(n) || !take(n, text))
                return false;
            v = Value(text);
            return true;
        case 'D':
            if (!take(8, text))
                return false;
            v = Value(dravlink::Date::fromDtos(text));
            return true;
        case 'A': {
            // Each element takes at least its type letter, so a count above the remaining bytes
            // cannot be right. Testing it before reserve keeps damaged data from asking for a huge
            // allocation.
            if (!length(n) || n > m_bytes.size() - m_pos)
                return false;
            dravlink::Array elements;
            elements.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                Value element;
                if (!value(element, depth + 1))
                    return false;
                elements.push_back(element);
            }
            v = Value::array(std::move(elements));
            return true;
        }
        default:
            return false;
        }
    }

    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    // The result is a view into the input and lives no longer than those bytes. Comparing with the
    // remaining length avoids the overflow that m_pos + n could have.
    bool take(size_t n, std::string_view &out)
    {
        if (n > m_bytes.size() - m_pos)
            return false;
        out = m_bytes.substr(m_pos, n);
        m_pos += n;
        return true;
    }
    bool length(size_t &n)
    {
        std::string_view b;
        if (!take(4, b))
            return false;
        n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<size_t>(static_cast<unsigned char>(b[i])) << (8 * i);
        return true;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
};

// The stored value, or no value when the bytes are not such a serialisation.
Value deserialize(std::string_view bytes)
{
    // substr shortens itself to what is there, so input shorter than the marker simply compares
    // unequal.
    if (bytes.substr(0, ArrayMarker.size()) != ArrayMarker)
        return Value();
    Reader reader(bytes.substr(ArrayMarker.size()));
    Value v;
    // Bytes left over after a complete value also make the data invalid.
    if (!reader.value(v, 0) || !reader.atEnd())
        return Value();
    return v;
}

// An unset variable and an empty name both give empty text, so "%%" vanishes from an expanded
// string.
std::string environment(const std::string &name)
{
    const char *value = name.empty() ? nullptr : std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

// Replaces the first %name% until fewer than two percent signs remain. Since each pass searches
// from the start, variables named inside a replacement are expanded too.
std::string expandEnvironment(std::string text)
{
    for (int pass = 0; pass < MaxExpansions && text.find('%') != std::string::npos; ++pass) {
        // The positions are 1-based. In "a%X%b" they are 2 and 4: the name is the one character at
        // offset 2, "a" stays in front and "b" follows. The optional can be dereferenced because
        // the occurrence is positive.
        const size_t first = *ATNUM("%", text, 1);
        const size_t second = *ATNUM("%", text, 2);
        if (second == 0)
            break;
        const std::string name = text.substr(first, second - first - 1);
        text = text.substr(0, first - 1) + environment(name) + text.substr(second);
    }
    return text;
}

} // namespace

// Gives the 1-based position of the requested occurrence, 0 when there is none, and no value for a
// negative occurrence.
std::optional<size_t> ATNUM(std::string_view search, std::string_view text, long occurrence)
{
    if (occurrence < 0)
        return std::nullopt;
    if (occurrence == 0 || search.empty())
        return 0;
    size_t from = 0;
    // The search resumes one character after the last hit, so overlapping hits count: the second
    // "aa" in "aaaa" is at 2.
    for (long found = 0;; ++from) {
        const size_t p = text.find(search, from);
        if (p == std::string_view::npos)
            return 0;
        from = p;
        if (++found == occurrence)
            return p + 1;
    }
}

TRegistry::TRegistry(std::string_view path, bool create, bool keepSettings)
{
    Init(path, create, keepSettings);
}

TRegistry::~TRegistry() = default;

// Init runs this first, so that a path that fails to open does not keep the counts and status of
// the previous key.
void TRegistry::resetKeyInformation()
{
    lStatus = false;
    cClass.clear();
    nClass = 0;
    nSubKeys = 0;
    nMaxSubKeyLen = 0;
    nMaxClassLen = 0;
    nValues = 0;
    nMaxValueNameLen = 0;
    nMaxValueLen = 0;
    nSecurityDescriptor = 0;
    cLastWriteTime.clear();
    nLastWriteTime = 0;
}

// Keeps the time twice: as eight raw bytes, least significant first, and as a number.
void TRegistry::takeLastWriteTime(uint64_t fileTime)
{
    cLastWriteTime.clear();
    for (int i = 0; i < 8; ++i)
        cLastWriteTime += static_cast<char>((fileTime >> (8 * i)) & 0xFF);
    nLastWriteTime = fileTime;
}

TRegistry &TRegistry::Init(std::string_view path, bool create, bool keepSettings)
{
    resetKeyInformation();
    // The store is made on first use and shared by later Init calls until Destroy releases it.
    if (!nDllHandle)
        nDllHandle = std::make_unique<platform::RegistryStore>();
    // Navigation passes keepSettings as true, so moving to another key does not reset the
    // conversion settings chosen by the caller.
    if (!keepSettings) {
        cReadBinaryTypeAs = "A";
        cSaveStringTypeAs = "C";
    }
    if (path.empty())
        return *this;
    if (path.front() == '\\')
        path.remove_prefix(1);
    // Searched after the leading backslash is gone, so this one ends the root: "\HKEY_USERS\A\B"
    // leaves "A\B" as cKey.
    const size_t backslash = path.find('\\');
    nHKey = rootOfPath(path);
    if (nHKey == 0)
        return *this;
    cKey = backslash == std::string_view::npos ? std::string() : std::string(path.substr(backslash + 1));
    if (RegOpenKeyEx(cKey, AccessQueryValue) == Success)
        lStatus = true;
    else if (create && RegCreateKeyEx(cKey) == Success)
        lStatus = true;
    // Closing keeps the key information just read. lStatus carries the outcome from here on, as
    // nCallSuccess is overwritten.
    RegCloseKey();
    return *this;
}

// Does nothing when the key was already found or the path named no root. The result shows in
// lStatus.
TRegistry &TRegistry::Create()
{
    if (lStatus || nHKey == 0)
        return *this;
    if (RegOpenKeyEx(cKey, AccessCreateSubKey) == Success)
        lStatus = true;
    else if (RegCreateKeyEx(cKey) == Success)
        lStatus = true;
    RegCloseKey();
    return *this;
}

// Afterwards opening a key fails with InvalidHandle, until Init makes a new store.
void TRegistry::Destroy()
{
    nDllHandle.reset();
}

std::string TRegistry::KeyName() const
{
    std::string name = "\\";
    // These two roots are left out of the name, so it can be just "\" plus the key path.
    // Navigation uses fullKeyName instead, because Init needs the root to find its way back.
    if (nHKey != 0x80000005 && nHKey != 0x80000006)
        name += rootName(nHKey);
    if (!cKey.empty()) {
        if (name.size() > 1)
            name += '\\';
        name += cKey;
    }
    return name;
}

// Writes the path in the form Init takes apart again, with the root name for every known root.
std::string TRegistry::fullKeyName() const
{
    std::string name = "\\" + rootName(nHKey);
    if (!cKey.empty())
        name += "\\" + cKey;
    return name;
}

bool TRegistry::NewKey(std::string_view name, bool returnToKey)
{
    // Taken before Init overwrites the root and key path; it is the way back if creation fails or
    // the caller wants to stay.
    const std::string remembered = fullKeyName();
    if (name.empty())
        return false;
    Init(remembered + "\\" + std::string(name), true, true);
    if (!lStatus) {
        Init(remembered, false, true);
        return false;
    }
    if (returnToKey)
        Init(remembered, false, true);
    return true;
}

// Cuts the last part of the path: "\HKEY_USERS\A\B" becomes "\HKEY_USERS\A". At a root the only
// backslash is the first character, which gives false and leaves the object unchanged.
bool TRegistry::MoveUp()
{
    const std::string name = fullKeyName();
    const size_t last = name.rfind('\\');
    if (last == std::string::npos || last < 1)
        return false;
    Init(name.substr(0, last), false, true);
    return lStatus;
}

// Unlike NewKey it never creates: a missing subkey gives false and the object goes back to where
// it was.
bool TRegistry::MoveDown(std::string_view name)
{
    const std::string remembered = fullKeyName();
    if (name.empty())
        return false;
    Init(remembered + "\\" + std::string(name), false, true);
    if (!lStatus) {
        Init(remembered, false, true);
        return false;
    }
    return true;
}

// The name is that of a subkey below the current key. nSubKeys was read on opening, before the
// deletion, and is refreshed only at the next opening.
bool TRegistry::DelKey(std::string_view name)
{
    if (RegOpenKeyEx(cKey, AccessAll) != Success) {
        RegCloseKey();
        return false;
    }
    nCallSuccess = nDllHandle->deleteKey(asRoot(nHKey), m_openKey, name);
    // Saved first, because RegCloseKey sets nCallSuccess itself.
    const bool deleted = nCallSuccess == Success;
    RegCloseKey();
    return deleted;
}

// Converts stored bytes by registry type; a type without a case gives no value. ReadBinType
// decides how binary data are read: "A" as a serialised array, "C" as raw text, "N" as a signed
// 32-bit number.
Value TRegistry::readValue(uint32_t type, const std::string &bytes, bool expand) const
{
    switch (type) {
    case RegistryType::String:
        // The last byte is taken to be the terminating zero that SetValue appends; empty data give
        // empty text.
        return Value(bytes.substr(0, bytes.empty() ? 0 : bytes.size() - 1));
    case RegistryType::ExpandString:
        if (!expand)
            return Value();
        return Value(expandEnvironment(bytes.substr(0, bytes.empty() ? 0 : bytes.size() - 1)));
    case RegistryType::Binary:
        if (cReadBinaryTypeAs == "A")
            return deserialize(bytes);
        if (cReadBinaryTypeAs == "C")
            return Value(bytes);
        if (cReadBinaryTypeAs == "N")
            return Value(signed32(bytes));
        return Value();
    case RegistryType::Dword:
        // Read as signed, so 4294967295 comes back as -1.
        return Value(signed32(bytes));
    case RegistryType::MultiString: {
        std::string text;
        // Drops two final zeros, the end of the last string and the end of the list. The others
        // become line breaks: A 0 B 0 0 gives "A", a line break, "B".
        const size_t n = bytes.size() >= 2 ? bytes.size() - 2 : 0;
        for (size_t i = 0; i < n; ++i) {
            if (bytes[i] == '\0')
                text += "\r\n";
            else
                text += bytes[i];
        }
        return Value(text);
    }
    default:
        return Value();
    }
}

// The result also stays in xValue. It is cleared first, so a failure gives no value rather than
// the previous one.
Value TRegistry::GetValue(std::string_view name)
{
    xValue = Value();
    if (RegOpenKeyEx(cKey, AccessRead) != Success) {
        RegCloseKey();
        return Value();
    }
    RegistryData data;
    nCallSuccess = nDllHandle->queryValue(asRoot(nHKey), m_openKey, name, data);
    if (nCallSuccess == Success)
        xValue = readValue(data.type, data.bytes, true);
    RegCloseKey();
    return xValue;
}

bool TRegistry::SetValue(std::string_view name, const Value &value)
{
    RegistryData data;
    // "C" stores text with a terminating zero, so "ab" takes three bytes. "B" stores the bare
    // bytes as binary, which read back as text only while ReadBinType is "C".
    if (value.isText() && cSaveStringTypeAs == "C") {
        data.type = RegistryType::String;
        data.bytes = value.toText();
        data.bytes += '\0';
    } else if (value.isText() && cSaveStringTypeAs == "B") {
        data.type = RegistryType::Binary;
        data.bytes = value.toText();
    } else if (value.isNumber()) {
        data.type = RegistryType::Dword;
        data.bytes = dwordBytes(value.toNumber());
    } else if (value.isArray()) {
        // Comes back as an array only while ReadBinType is "A".
        data.type = RegistryType::Binary;
        data.bytes = serializeArray(value);
    }
    if (RegOpenKeyEx(cKey, AccessWrite) != Success) {
        RegCloseKey();
        return false;
    }
    nCallSuccess = nDllHandle->setValue(asRoot(nHKey), m_openKey, name, data);
    const bool written = nCallSuccess == Success;
    RegCloseKey();
    return written;
}

bool TRegistry::DelValue(std::string_view name)
{
    if (RegOpenKeyEx(cKey, AccessWrite) != Success) {
        RegCloseKey();
        return false;
    }
    nCallSuccess = nDllHandle->deleteValue(asRoot(nHKey), m_openKey, name);
    const bool deleted = nCallSuccess == Success;
    RegCloseKey();
    return deleted;
}

std::vector<std::string> TRegistry::KeyList()
{
    std::vector<std::string> names;
    if (RegOpenKeyEx(cKey, AccessRead) == Success) {
        // nSubKeys was refreshed by the opening above. With 2 subkeys the indexes are 2, 1, 0; an
        // index that yields no name is skipped. Testing before the decrement ends the unsigned
        // loop at 0 without wrapping.
        for (uint32_t i = nSubKeys + 1; i-- > 0;) {
            std::string name = RegEnumKeyEx(i);
            if (!name.empty())
                names.push_back(std::move(name));
        }
    }
    RegCloseKey();
    // Compares upper-case forms, so case does not affect the order; names differing only in case
    // stay in the order they were read.
    std::stable_sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return dravlink::toUpper(a) < dravlink::toUpper(b);
    });
    return names;
}

// Without data, each name is paired with no value. With data, expandable strings still come as no
// value, since listings do not expand them.
dravlink::NamedValues TRegistry::ValueList(bool withData)
{
    dravlink::NamedValues values;
    if (RegOpenKeyEx(cKey, AccessRead) == Success) {
        for (uint32_t i = nValues + 1; i-- > 0;) {
            if (auto pair = RegEnumValue(i, withData))
                values.push_back(std::move(*pair));
        }
    }
    RegCloseKey();
    std::stable_sort(values.begin(), values.end(), [](const auto &a, const auto &b) {
        return dravlink::toUpper(a.first) < dravlink::toUpper(b.first);
    });
    return values;
}

Value TRegistry::Standard()
{
    return GetValue("");
}

// The standard value is the one with the empty name. No value as argument only reads; otherwise
// the result is what the store gives back after writing, not the argument.
Value TRegistry::Standard(const Value &value)
{
    if (!value.isNil())
        SetValue("", value);
    return GetValue("");
}

std::string TRegistry::ReadBinType() const
{
    return cReadBinaryTypeAs;
}

// Changes the setting only for text and returns the one now in force. With a text other than "A",
// "C" or "N", binary data read as no value.
std::string TRegistry::ReadBinType(const Value &setting)
{
    if (setting.isText())
        cReadBinaryTypeAs = setting.toText();
    return cReadBinaryTypeAs;
}

std::string TRegistry::SaveStringType() const
{
    return cSaveStringTypeAs;
}

std::string TRegistry::SaveStringType(const Value &setting)
{
    if (setting.isText())
        cSaveStringTypeAs = setting.toText();
    return cSaveStringTypeAs;
}

bool TRegistry::Status() const
{
    return lStatus;
}

// Marks the key open and reads its information. That query also sets the result returned here, so
// a failure can leave the key marked open; this is why callers close it on their failure paths
// too.
long TRegistry::RegOpenKeyEx(std::string_view subKey, uint32_t /*access*/)
{
    // The store has no access rights of its own; the mask is what the caller asks for.
    if (nHKey == 0 || !nDllHandle)
        return platform::RegistryResult::InvalidHandle;
    nCallSuccess = nDllHandle->openKey(asRoot(nHKey), subKey);
    if (nCallSuccess == Success) {
        nKeyHandle = OpenKeyHandle;
        m_openKey = std::string(subKey);
        RegQueryInfoKey();
    }
    return nCallSuccess;
}

long TRegistry::RegCreateKeyEx(std::string_view subKey)
{
    if (!nDllHandle)
        return platform::RegistryResult::InvalidHandle;
    // Kept in a local variable because the query and the close below both overwrite nCallSuccess.
    // The key is already closed on return, unlike after RegOpenKeyEx.
    const long result = nDllHandle->createKey(asRoot(nHKey), subKey);
    nCallSuccess = result;
    if (result == Success) {
        nKeyHandle = OpenKeyHandle;
        m_openKey = std::string(subKey);
        RegQueryInfoKey();
        RegCloseKey();
    }
    return result;
}

// Needs an open key. When the query fails, the fields keep their earlier contents.
long TRegistry::RegQueryInfoKey()
{
    if (nKeyHandle == 0 || !nDllHandle) {
        nCallSuccess = platform::RegistryResult::InvalidHandle;
        return nCallSuccess;
    }
    platform::RegistryKeyInfo info;
    nCallSuccess = nDllHandle->queryInfo(asRoot(nHKey), m_openKey, info);
    if (nCallSuccess == Success) {
        cClass = info.className;
        nClass = static_cast<uint32_t>(info.className.size());
        nSubKeys = info.subKeys;
        nMaxSubKeyLen = info.maxSubKeyLen;
        nMaxClassLen = info.maxClassLen;
        nValues = info.values;
        nMaxValueNameLen = info.maxValueNameLen;
        nMaxValueLen = info.maxValueLen;
        nSecurityDescriptor = info.securityDescriptor;
        takeLastWriteTime(info.lastWriteTime);
    }
    return nCallSuccess;
}

// Ends only this object's record of the open key; the store is not called. Closing when nothing is
// open gives InvalidHandle and does no harm.
long TRegistry::RegCloseKey()
{
    if (nKeyHandle == 0) {
        nCallSuccess = platform::RegistryResult::InvalidHandle;
        return nCallSuccess;
    }
    nKeyHandle = 0;
    m_openKey.clear();
    nCallSuccess = Success;
    return nCallSuccess;
}

// Empty text stands for failure, which KeyList skips.
std::string TRegistry::RegEnumKeyEx(uint32_t index)
{
    if (nKeyHandle == 0 || !nDllHandle)
        return std::string();
    std::string name;
    uint64_t lastWrite = 0;
    nCallSuccess = nDllHandle->enumKey(asRoot(nHKey), m_openKey, index, name, lastWrite);
    if (nCallSuccess != Success)
        return std::string();
    // Replaces the key's own last write time with the subkey's, so after KeyList the fields hold
    // the time of the last subkey read.
    takeLastWriteTime(lastWrite);
    return rightTrimmed(std::move(name));
}

// Failure is an empty optional rather than an empty name, because the standard value has an empty
// name.
std::optional<std::pair<std::string, Value>> TRegistry::RegEnumValue(uint32_t index, bool withData)
{
    xValue = Value();
    if (nKeyHandle == 0 || !nDllHandle)
        return std::nullopt;
    std::string name;
    RegistryData data;
    nCallSuccess = nDllHandle->enumValue(asRoot(nHKey), m_openKey, index, name, data);
    if (nCallSuccess != Success)
        return std::nullopt;
    if (withData)
        xValue = readValue(data.type, data.bytes, false);
    return std::make_pair(rightTrimmed(std::move(name)), xValue);
}

// A missing key is created even for reading. No value becomes empty text, so the caller cannot
// tell a missing entry from an empty one.
Value REGREADENTRY(std::string_view keyPath, std::string_view valueName)
{
    TRegistry registry(keyPath);
    if (!registry.Status())
        registry.Create();
    Value value = registry.GetValue(valueName);
    registry.Destroy();
    return value.isNil() ? Value("") : value;
}

bool REGWRITEENTRY(std::string_view keyPath, std::string_view valueName, const Value &value)
{
    TRegistry registry(keyPath);
    if (!registry.Status())
        registry.Create();
    // SetValue opens the key itself, so a failed Create shows up here as false.
    const bool written = registry.SetValue(valueName, value);
    registry.Destroy();
    return written;
}

bool REGDELETEENTRY(std::string_view keyPath, std::string_view valueName)
{
    TRegistry registry(keyPath);
    if (!registry.Status())
        registry.Create();
    // False also when the key could be neither opened nor created.
    const bool deleted = registry.DelValue(valueName);
    registry.Destroy();
    return deleted;
}

} // namespace kelvora
