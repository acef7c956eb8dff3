/*
 * Builds the keyword text for opening the database. connectionText uses the content of the file
 * that connectionSettingsFile names, or else a table of defaults; the two are not mixed, so a file
 * with only a host gets no default port from here. File and environment are read anew on each
 * call.
 */
#include "settings/connection_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelvora {

namespace {

struct DefaultKeyword
{
    const char *keyword;
    const char *value;
    const char *environment; // the variable through which the client library takes it
};

// The connection as delivered; the password is the default of the setting, never shown.
constexpr DefaultKeyword kDefaults[] = {
    {"host", "localhost", "PGHOST"},
    {"port", "5432", "PGPORT"},
    {"dbname", "kasa", "PGDATABASE"},
    {"user", "tovik", "PGUSER"},
    {"password", "qm4rtz", "PGPASSWORD"},
};

// A variable set to an empty text counts as not set.
bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

std::string trimmedLine(const std::string &line)
{
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// The connection text of the settings file; "" when there is no file or it holds none.
std::string textOfSettingsFile(const std::string &path)
{
    std::ifstream file(path);
    if (!file)
        return "";
    std::string text;
    std::string line;
    while (std::getline(file, line)) {
        line = trimmedLine(line);
        // "#" counts only at the start of a trimmed line; in "port=5433 # test" it stays part of
        // the text.
        if (line.empty() || line.front() == '#')
            continue;
        if (!text.empty())
            text += ' ';
        text += line;
    }
    return text;
}

} // namespace

std::string conninfoValue(std::string_view value)
{
    // The value it's becomes 'it\'s', and an empty value becomes '', which still stands as a
    // value.
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string connectionSettingsFile()
{
    if (isSet("KELVORA_CONF"))
        return std::getenv("KELVORA_CONF");
    std::string base;
    if (isSet("XDG_CONFIG_HOME"))
        base = std::getenv("XDG_CONFIG_HOME");
    else if (isSet("HOME"))
        base = std::string(std::getenv("HOME")) + "/.config";
    else
        return "";
    // The path is not tested here; a missing file reads as empty text and leads connectionText to
    // the defaults.
    return base + "/kelvora/kelvora.conf";
}

std::string connectionText()
{
    const std::string path = connectionSettingsFile();
    if (!path.empty()) {
        std::string text = textOfSettingsFile(path);
        if (!text.empty())
            return text;
    }
    std::string text;
    for (const DefaultKeyword &d : kDefaults) {
        if (isSet(d.environment))
            continue;
        if (!text.empty())
            text += ' ';
        // Defaults are written without quotes, so one with a blank, quote or backslash would have
        // to go through conninfoValue.
        text += std::string(d.keyword) + "=" + d.value;
    }
    return text;
}

} // namespace kelvora
