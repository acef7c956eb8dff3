/*
 * Keeps each registry root as one text file and runs a registry call as a complete pass over it:
 * the file is parsed into a tree of Key, the tree is searched or changed, and a changed tree is
 * written back. Reading calls go through readKey() without a lock, since save() swaps the file
 * whole. Changing calls go through modify() or modifyKey(), which hold the root's lock from load
 * to save. No tree is kept between calls, so a call sees what other programs have written before
 * it.
 */
#include "platform/registry_store.h"

#include "dravlink/value.h"
#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::platform {

namespace {

using dravlink::sameName;

// The first line must equal this exactly. parse() refuses any other start, an empty file included,
// and load() then answers BadDb.
constexpr std::string_view FileHeader = "kelvora-registry 1";
// 1 January 1970 in 100-nanosecond intervals since 1 January 1601.
constexpr uint64_t UnixEpochAsFileTime = 116444736000000000ULL;

// A key with everything below it, held by value, so erasing a Key takes its values and subtree
// along. A pointer to a subkey holds only until its parent's list of subkeys grows or shrinks.
struct Key
{
    std::string name;
    uint64_t lastWrite = 0;
    std::vector<std::pair<std::string, RegistryData>> values;
    std::vector<Key> subkeys;
};

// Counts ticks since 1970 and shifts them to the 1601 start: one second after 1970 is 10000000
// ticks, giving 116444736010000000. A time before 1970 counts as 0, which keeps the cast to
// unsigned from wrapping.
uint64_t fileTimeNow()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    const auto since1970 = std::chrono::duration_cast<Ticks>(currentClock().wallNow().time_since_epoch());
    return UnixEpochAsFileTime + static_cast<uint64_t>(std::max<int64_t>(since1970.count(), 0));
}

// The parts are views into path, so the text behind it must outlive them. Empty parts are dropped:
// "\Software\\Demo\" gives "Software" and "Demo", while "" and "\" give no parts, which the
// callers take as the key they start from.
std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        // Steps over the backslash. After the last part start is size + 1, which ends the loop.
        start = end + 1;
    }
    return parts;
}

Key *findChild(Key &key, std::string_view name)
{
    for (Key &child : key.subkeys)
        if (sameName(child.name, name))
            return &child;
    return nullptr;
}

// Goes down from root one part at a time and gives up at the first part that is not there. A path
// without parts yields root itself.
Key *findKey(Key &root, std::string_view path)
{
    Key *key = &root;
    for (std::string_view part : splitPath(path)) {
        key = findChild(*key, part);
        if (!key)
            return nullptr;
    }
    return key;
}

RegistryData *findValue(Key &key, std::string_view name)
{
    for (auto &[valueName, data] : key.values)
        if (sameName(valueName, name))
            return &data;
    return nullptr;
}

// --- The file: a header line, then per key (parents first) a "key" line followed by
// its "value" lines. Names are written with their unusual bytes as %XX, so that every
// line splits at blanks; an empty value name is "@", empty data "-".

std::string escapeName(std::string_view name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    if (name.empty())
        return "@";
    std::string text;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // A blank would split the line and a backslash the path, and '%' and '@' have meanings of
        // their own in the file. "Control Panel" becomes "Control%20Panel"; a name that is just
        // "@" becomes "%40" and so stays distinct from the empty name.
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == '@' || c == '\\') {
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

// Takes both letter cases, since names are written with upper-case digits and data with lower-case
// ones. -1 marks a character that is no digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Undoes escapeName(). On false, name may hold the part decoded so far.
bool unescapeName(std::string_view token, std::string &name)
{
    name.clear();
    if (token == "@")
        return true;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            name += token[i];
            continue;
        }
        // Both digits must lie inside the token: for "%4", i + 2 and the size are both 2, so it is
        // refused before token[2] is read.
        if (i + 2 >= token.size())
            return false;
        const int high = hexDigit(token[i + 1]);
        const int low = hexDigit(token[i + 2]);
        if (high < 0 || low < 0)
            return false;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !name.empty();
}

std::string hexOf(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Without the mark, a value with no data would leave its line one field short, and parse()
    // would refuse the whole file.
    if (bytes.empty())
        return "-";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    return text;
}

bool bytesOfHex(std::string_view token, std::string &bytes)
{
    bytes.clear();
    if (token == "-")
        return true;
    // Two digits make a byte, so an odd count cannot be whole. The check also keeps token[i + 1]
    // below within range.
    if (token.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < token.size(); i += 2) {
        const int high = hexDigit(token[i]);
        const int low = hexDigit(token[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Writes values and subkeys in the order of their vectors, so the positions used by enumKey() and
// enumValue() survive a save and reload.
void writeKey(std::ostringstream &out, const Key &key, const std::string &path)
{
    // The root has an empty path here and is written as "\". Its child "Software" thus gets
    // "\Software", with a single leading backslash.
    out << "key " << (path.empty() ? "\\" : path) << ' ' << key.lastWrite << '\n';
    for (const auto &[name, data] : key.values)
        out << "value " << escapeName(name) << ' ' << data.type << ' ' << hexOf(data.bytes) << '\n';
    for (const Key &child : key.subkeys)
        writeKey(out, child, path + "\\" + escapeName(child.name));
}

std::string serialize(const Key &root)
{
    std::ostringstream out;
    out << FileHeader << '\n';
    writeKey(out, root, std::string());
    return out.str();
}

// Fills root, which load() hands over empty, and may leave it half filled on false. Blank lines
// are skipped, but a line of an unknown kind fails the file: modify() then stops before saving, so
// such a line is not lost by rewriting.
bool parse(const std::string &text, Key &root)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != FileHeader)
        return false;
    // Value lines belong to the latest key line. A value before the first key line finds null here
    // and fails the file.
    Key *current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind))
            continue;
        if (kind == "key") {
            std::string path;
            uint64_t lastWrite = 0;
            if (!(fields >> path >> lastWrite) || path.empty() || path.front() != '\\')
                return false;
            // Each key line walks down from root again, so current is never a pointer kept from
            // before a vector grew.
            current = &root;
            for (std::string_view part : splitPath(path)) {
                std::string name;
                if (!unescapeName(part, name))
                    return false;
                Key *child = findChild(*current, name);
                // A parent without a line of its own so far is made here with time 0; its own
                // line, if one follows, finds it and sets the time.
                if (!child) {
                    current->subkeys.push_back(Key{name, 0, {}, {}});
                    child = &current->subkeys.back();
                }
                current = child;
            }
            current->lastWrite = lastWrite;
        } else if (kind == "value") {
            std::string nameToken;
            std::string dataToken;
            uint32_t type = 0;
            RegistryData data;
            std::string name;
            if (!current || !(fields >> nameToken >> type >> dataToken)
                || !unescapeName(nameToken, name) || !bytesOfHex(dataToken, data.bytes))
                return false;
            data.type = type;
            // Appended without looking for the same name: of two equal names, findValue() returns
            // the first.
            current->values.emplace_back(std::move(name), std::move(data));
        } else {
            return false;
        }
    }
    return true;
}

// A missing file is an empty root key.
long load(const std::string &file, Key &root)
{
    root = Key{};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Only an absent file may count as empty. If a file that exists but cannot be opened did too,
    // the next change would save a nearly empty tree over it.
    if (fd < 0)
        return errno == ENOENT ? RegistryResult::Success : RegistryResult::BadDb;
    std::string text;
    char buffer[16384];
    bool failed = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            // A read broken off by a signal is tried again. After any other error the text may end
            // early yet still parse, so the flag keeps it from being used.
            failed = true;
            break;
        }
    }
    ::close(fd);
    if (failed || !parse(text, root))
        return RegistryResult::BadDb;
    return RegistryResult::Success;
}

// write() may take fewer bytes than asked, so the loop goes on from done until the text is out.
bool writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The new content goes to a temporary file beside the old one, which it then replaces
// in one step: the file is always either the old or the new registry, never a mix.
long save(const std::string &file, const Key &root)
{
    // The same folder means the same file system, which rename() needs. mkstemp() replaces the six
    // X in place, so temp holds the real name afterwards.
    std::string temp = file + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return RegistryResult::CantWrite;
    // Syncing comes before the rename, so that the registry's name is not moved to content still
    // waiting to reach the disk.
    const bool written = writeAll(fd, serialize(root)) && ::fsync(fd) == 0;
    // close() stands first so that it runs even when writing failed; rename() is reached only when
    // both went well. On failure the temporary file is removed and the old registry stays.
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return RegistryResult::CantWrite;
    }
    return RegistryResult::Success;
}

// Holds an exclusive lock on a root's lock file while it lives.
class FileLock
{
public:
    // The lock sits on a file of its own because save() replaces the registry file: a lock on that
    // one would stay with the old file while another program locked the new one. flock() waits as
    // long as another holder has it, and closing the descriptor gives it up.
    explicit FileLock(const std::string &path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads the root's file, lets `change` work on the tree and writes the tree back when
// the change succeeded and says it changed something.
long modify(const std::string &folder, const std::string &file,
            const std::function<long(Key &root, bool &changed)> &change)
{
    std::error_code error;
    // The error is not looked at here: without the folder the lock file cannot be opened, which
    // ends in CantWrite below.
    std::filesystem::create_directories(folder, error);
    // Taken before load() and held until after save(). Otherwise two programs could start from the
    // same content, and the later rename would drop the other's change.
    FileLock lock(file + ".lock");
    if (!lock.locked())
        return RegistryResult::CantWrite;
    Key root;
    long result = load(file, root);
    if (result != RegistryResult::Success)
        return result;
    bool changed = false;
    result = change(root, changed);
    // createKey() on an existing key ends here, leaving the registry file and its times as they
    // were.
    if (result != RegistryResult::Success || !changed)
        return result;
    return save(file, root);
}

// Reads the root's file and lets `read` look at the key at path.
long readKey(const std::string &file, std::string_view path, const std::function<long(Key &key)> &read)
{
    // The tree dies with this call, so read must copy out whatever it wants to keep.
    Key root;
    if (long result = load(file, root); result != RegistryResult::Success)
        return result;
    Key *key = findKey(root, path);
    if (!key)
        return RegistryResult::FileNotFound;
    return read(*key);
}

// As modify, with `change` working on the key at path, which must exist.
long modifyKey(const std::string &folder, const std::string &file, std::string_view path,
               const std::function<long(Key &key, bool &changed)> &change)
{
    // Capturing by reference works because modify() runs the function before it returns.
    return modify(folder, file, [&](Key &root, bool &changed) {
        Key *key = findKey(root, path);
        if (!key)
            return RegistryResult::FileNotFound;
        return change(*key, changed);
    });
}

// An unset variable and an empty one both give "", so callers treat them alike.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isRoot(RegistryRoot root)
{
    return !registryRootName(root).empty();
}

} // namespace

std::string_view registryRootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::Users:
        return "HKEY_USERS";
    case RegistryRoot::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    case RegistryRoot::DynData:
        return "HKEY_DYN_DATA";
    }
    // Reached for numbers cast to the enum that match no root. isRoot() relies on the empty name.
    return {};
}

std::string RegistryStore::defaultFolder()
{
    const std::string own = environment("KELVORA_REGISTRY_DIR");
    if (!own.empty())
        return own;
    std::string config = environment("XDG_CONFIG_HOME");
    // A relative folder would change with the current directory, so it is ignored just like an
    // unset one.
    if (config.empty() || config.front() != '/') {
        std::string home = environment("HOME");
        if (home.empty()) {
            // Without HOME, the account entry of the effective user supplies the home folder.
            if (const passwd *user = ::getpwuid(::geteuid()))
                home = user->pw_dir;
        }
        config = home + "/.config";
    }
    return config + "/kelvora/registry";
}

RegistryStore::RegistryStore()
    : m_folder(defaultFolder())
{
}

RegistryStore::RegistryStore(std::string folder)
    : m_folder(std::move(folder))
{
}

std::string RegistryStore::fileOf(RegistryRoot root) const
{
    return m_folder + "/" + std::string(registryRootName(root)) + ".reg";
}

// Nothing is held open: success only means that the key was there when the file was read.
long RegistryStore::openKey(RegistryRoot root, std::string_view path) const
{
    RegistryKeyInfo ignored;
    return queryInfo(root, path, ignored);
}

long RegistryStore::createKey(RegistryRoot root, std::string_view path, bool *created)
{
    // Cleared first, so that an early error does not leave the caller's old content in it.
    if (created)
        *created = false;
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return modify(m_folder, fileOf(root), [&](Key &tree, bool &changed) {
        Key *key = &tree;
        for (std::string_view part : splitPath(path)) {
            Key *child = findChild(*key, part);
            if (!child) {
                const uint64_t now = fileTimeNow();
                // Gaining a subkey counts as a write to the parent. With "A\B\C" and only A
                // present, A gets a new time, then B is made, then C below it, which sets B's time
                // again.
                key->lastWrite = now;
                key->subkeys.push_back(Key{std::string(part), now, {}, {}});
                child = &key->subkeys.back();
                changed = true;
            }
            key = child;
        }
        // Below a part that had to be made nothing can exist yet, so changed also tells whether
        // the last part is new. A path without parts leaves it false.
        if (created)
            *created = changed;
        return RegistryResult::Success;
    });
}

long RegistryStore::queryInfo(RegistryRoot root, std::string_view path, RegistryKeyInfo &info) const
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return readKey(fileOf(root), path, [&](const Key &key) {
        // Starts from defaults, which className, maxClassLen and securityDescriptor keep. Lengths
        // count no terminating zero. On an error info is not touched.
        info = RegistryKeyInfo{};
        info.subKeys = static_cast<uint32_t>(key.subkeys.size());
        for (const Key &child : key.subkeys)
            info.maxSubKeyLen = std::max(info.maxSubKeyLen, static_cast<uint32_t>(child.name.size()));
        info.values = static_cast<uint32_t>(key.values.size());
        for (const auto &[name, data] : key.values) {
            info.maxValueNameLen = std::max(info.maxValueNameLen, static_cast<uint32_t>(name.size()));
            info.maxValueLen = std::max(info.maxValueLen, static_cast<uint32_t>(data.bytes.size()));
        }
        info.lastWriteTime = key.lastWrite;
        return RegistryResult::Success;
    });
}

// The index is a position in the stored order, and every call reads the file anew. Once subkey 0
// is deleted, the former subkey 1 answers to 0, so a loop that deletes as it goes must not step
// its index forward.
long RegistryStore::enumKey(RegistryRoot root, std::string_view path, uint32_t index,
                            std::string &name, uint64_t &lastWriteTime) const
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return readKey(fileOf(root), path, [&](const Key &key) {
        if (index >= key.subkeys.size())
            return RegistryResult::NoMoreItems;
        name = key.subkeys[index].name;
        lastWriteTime = key.subkeys[index].lastWrite;
        return RegistryResult::Success;
    });
}

long RegistryStore::enumValue(RegistryRoot root, std::string_view path, uint32_t index,
                              std::string &name, RegistryData &data) const
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return readKey(fileOf(root), path, [&](const Key &key) {
        // Checked before the outputs are set, so they keep their old content at the end of an
        // enumeration.
        if (index >= key.values.size())
            return RegistryResult::NoMoreItems;
        name = key.values[index].first;
        data = key.values[index].second;
        return RegistryResult::Success;
    });
}

// FileNotFound stands for a missing key as well as a missing value; openKey() tells the two apart.
long RegistryStore::queryValue(RegistryRoot root, std::string_view path, std::string_view name,
                               RegistryData &data) const
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return readKey(fileOf(root), path, [&](Key &key) {
        const RegistryData *value = findValue(key, name);
        if (!value)
            return RegistryResult::FileNotFound;
        data = *value;
        return RegistryResult::Success;
    });
}

long RegistryStore::setValue(RegistryRoot root, std::string_view path, std::string_view name,
                             const RegistryData &data)
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return modifyKey(m_folder, fileOf(root), path, [&](Key &key, bool &changed) {
        // The key must exist already. A value found keeps its position and the spelling of its
        // name and takes the new type and bytes; a new one goes to the end.
        if (RegistryData *value = findValue(key, name))
            *value = data;
        else
            key.values.emplace_back(std::string(name), data);
        // Moves even when the data is the same as before, and the file is rewritten then too.
        key.lastWrite = fileTimeNow();
        changed = true;
        return RegistryResult::Success;
    });
}

long RegistryStore::deleteValue(RegistryRoot root, std::string_view path, std::string_view name)
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    return modifyKey(m_folder, fileOf(root), path, [&](Key &key, bool &changed) {
        for (auto it = key.values.begin(); it != key.values.end(); ++it) {
            if (sameName(it->first, name)) {
                // Erasing makes the iterator invalid, so the function returns without going round
                // the loop again.
                key.values.erase(it);
                key.lastWrite = fileTimeNow();
                changed = true;
                return RegistryResult::Success;
            }
        }
        return RegistryResult::FileNotFound;
    });
}

long RegistryStore::deleteKey(RegistryRoot root, std::string_view path, std::string_view subKey)
{
    if (!isRoot(root))
        return RegistryResult::InvalidHandle;
    const std::vector<std::string_view> parts = splitPath(subKey);
    // Without this, parts.back() below would be called on an empty vector.
    if (parts.empty())
        return RegistryResult::InvalidParameter;
    return modify(m_folder, fileOf(root), [&](Key &tree, bool &changed) {
        Key *parent = findKey(tree, path);
        // Stops one part short of the end: for path "A" and subKey "B\C", findKey() gives A, the
        // loop moves to B, and C is then looked for among B's subkeys.
        for (size_t i = 0; parent && i + 1 < parts.size(); ++i)
            parent = findChild(*parent, parts[i]);
        if (!parent)
            return RegistryResult::FileNotFound;
        for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
            if (!sameName(it->name, parts.back()))
                continue;
            // Only subkeys stand in the way; the values of the key are deleted with it. A tree
            // therefore has to be deleted from the bottom up.
            if (!it->subkeys.empty())
                return RegistryResult::AccessDenied;
            parent->subkeys.erase(it);
            parent->lastWrite = fileTimeNow();
            changed = true;
            return RegistryResult::Success;
        }
        return RegistryResult::FileNotFound;
    });
}

} // namespace kelvora::platform
