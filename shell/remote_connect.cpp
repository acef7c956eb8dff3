/*
 * Opens and closes a separate connection to the master database, and clears old password files
 * from the temporary folder. REMOTECONNECT connects, sets up the session and then registers three
 * schemas; REMOTEDISCONNECT removes them in reverse order before it disconnects. Both build the
 * year's schema name from Godina in SysApp, so that value must stay the same in between for the
 * names to match.
 */
#include "shell/remote_connect.h"

#include "app/appsys.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"

#include <QDir>
#include <QStringList>

namespace kelvora {

using dravlink::Value;

namespace {

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    // For " ab " first is 1 and last is 2, which gives a length of 2. Only spaces are cut; tabs
    // stay.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string setting(const char *name)
{
    return trimmed(SysPos()->get(name).toText());
}

} // namespace

int removeLeftoverPasswordFiles()
{
    // Earlier versions wrote "kelvora-XXXXXX.pass" here; one killed while it connected
    // left its file behind, with a password in clear.
    QDir temp(QDir::tempPath());
    int removed = 0;
    const QStringList names = temp.entryList({QStringLiteral("kelvora-??????.pass")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        removed += temp.remove(name) ? 1 : 0;
    // A file that could not be removed stays where it is and is not counted.
    return removed;
}

dravlink::TDravlinkPtr REMOTECONNECT()
{
    const dravlink::TDravlinkPtr db = dravlink::TDravlink::New();
    const std::string year = SysApp()->get("Godina").toText();
    if (!dravlink::connectPrivately(db, {{"host", setting("Master_Host")}, {"port", "5432"}, {"dbname", setting("Master_Db")},
                               {"user", setting("Master_User")}},
                          setting("Master_Pass"))) {
        db->disconnect();
        return nullptr;
    }
    // The year's schema comes last, so a table name that also exists in public or root is found
    // there first.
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
