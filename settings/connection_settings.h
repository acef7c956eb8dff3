#pragma once

// The connection parameters of the program's database. They are a setting in the client
// library's keyword form, kept in a settings file; keywords that neither the file nor the
// built-in defaults give are taken by the client library from the PG* environment.

#include <string>
#include <string_view>

namespace kelvora {

// One value of a connection text in its quoted form: in single quotes, with a backslash
// before every backslash and every single quote, so that no value can add or change a
// keyword.
std::string conninfoValue(std::string_view value);

// The settings file: $KELVORA_CONF when set, else $XDG_CONFIG_HOME/kelvora/kelvora.conf,
// else ~/.config/kelvora/kelvora.conf.
std::string connectionSettingsFile();

// The connection text. When the settings file holds one (its lines joined, blank lines and
// lines beginning with "#" left out), that text as it stands. Otherwise the built-in
// defaults (host localhost, port 5432, database kasa, role tovik and its password), each
// keyword only when its PG* variable is not set, so that the environment wins.
std::string connectionText();

} // namespace kelvora
