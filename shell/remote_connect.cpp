#include "shell/remote_connect.h"

#include "app/appsys.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "shell/connection_settings.h"

#include <QDir>
#include <QTemporaryFile>

namespace kelvora {

using dravlink::Value;

namespace {

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string setting(const char *name)
{
    return trimmed(SysPos()->get(name).toText());
}

// One field of a password file line: ":" and "\" escaped.
std::string passfileField(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

bool connectPrivately(const dravlink::TDravlinkPtr &db,
                      const std::vector<std::pair<std::string, std::string>> &keywords,
                      const std::string &password)
{
    std::string connInfo;
    for (const auto &[keyword, value] : keywords)
        connInfo += keyword + "=" + conninfoValue(value) + " ";
    if (password.empty() || password.find_first_of("\r\n") != std::string::npos)
        return db->connect(connInfo);
    // QTemporaryFile makes the file readable by its owner only, under a unique name.
    QTemporaryFile file(QDir::tempPath() + "/kelvora-XXXXXX.pass");
    if (!file.open())
        return false;
    const std::string line = "*:*:*:*:" + passfileField(password) + "\n";
    file.write(line.data(), qint64(line.size()));
    file.flush();
    return db->connect(connInfo + "passfile=" + conninfoValue(file.fileName().toStdString()));
}

dravlink::TDravlinkPtr REMOTECONNECT()
{
    const dravlink::TDravlinkPtr db = dravlink::TDravlink::New();
    const std::string year = SysApp()->get("Godina").toText();
    if (!connectPrivately(db, {{"host", setting("Master_Host")}, {"port", "5432"}, {"dbname", setting("Master_Db")},
                               {"user", setting("Master_User")}},
                          setting("Master_Pass"))) {
        db->disconnect();
        return nullptr;
    }
    dravlink::PGEXEC(db, Value("set search_path to public, root, funkcije, posl" + year + ";"));
    dravlink::PGEXEC(db, Value("set datestyle to sql, dmy;"));
    dravlink::PGTYPES(db);
    dravlink::PGSCHEMAADD(db, "public");
    dravlink::PGSCHEMAADD(db, "root");
    dravlink::PGSCHEMAADD(db, "posl" + year);
    return db;
}

void REMOTEDISCONNECT(const dravlink::TDravlinkPtr &connection)
{
    if (!connection)
        return;
    const std::string year = SysApp()->get("Godina").toText();
    dravlink::PGSCHEMAREMOVE(connection, "posl" + year);
    dravlink::PGSCHEMAREMOVE(connection, "root");
    dravlink::PGSCHEMAREMOVE(connection, "public");
    connection->disconnect();
}

} // namespace kelvora
