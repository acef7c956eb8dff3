/*
 * Holds the records and formats shared by the whole program in one static object and gives access
 * to them through small functions. APPSYS clears the connection, replaces the three records,
 * resets the formats and then fills SysApp from the environment, the kernel, /etc/os-release and
 * constants; SysPos and SysUsr are left empty for other code to fill. The connection and its ready
 * flag live in dravlink::host, and the functions for them here only pass through. The helpers that
 * ask the system for something answer with an empty string when it cannot tell.
 */
#include "app/appsys.h"

#include "core/tquery.h"
#include "dravlink/host.h"
#include "platform/clock.h"
#include "core/text_utils.h"

#include <QLocale>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kelvora {

using dravlink::Value;

namespace {

// The records exist from the first access on, so the accessors return a usable, still empty record
// even before APPSYS has run.
struct Globals
{
    TTypePtr sysApp = TType::New();
    TTypePtr sysPos = TType::New();
    TTypePtr sysUsr = TType::New();
    RunTimeFormats formats;
};

Globals &globals()
{
    // Built at the first call, so static objects in other source files can use it whatever their
    // order of initialisation.
    static Globals g;
    return g;
}

std::string environment(const char *name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty variables look the same to the caller.
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The current folder as the program folder: no trailing separator but for the root.
std::string currentFolder()
{
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return "";
    std::string path = buffer;
    // The size test keeps the root: "/home/pos/" becomes "/home/pos", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string programFilePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length; an
    // error (-1) and an empty link (0) both give "".
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

std::string programFileName()
{
    const std::string path = programFilePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty string means that no override is set, which is how programFolder() tests it.
std::string &programFolderOverride()
{
    static std::string folder;
    return folder;
}

std::string hostName()
{
    // The zeroed buffer is one byte longer than the size passed on, so the name stays terminated
    // even if gethostname fills the whole space it was given.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return "";
    return buffer;
}

// One value of /etc/os-release, without its quotes; "" when missing.
std::string osRelease(const std::string &key)
{
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        // The "=" belongs to the comparison and it starts at the line's first character: for the
        // key "NAME" neither "PRETTY_NAME=..." nor "NAME_X=..." matches. The first matching line
        // wins.
        if (line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(key.size() + 1);
        // The opening quote decides, and the last character is dropped with it: "12" in quotes
        // gives 12, an unquoted 12 stays whole. The length test keeps a lone quote from being cut
        // as a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

std::string kernelRelease()
{
    struct utsname names;
    // uname fills the structure only when it succeeds, so release is not read otherwise.
    return ::uname(&names) == 0 ? names.release : "";
}

// The operating system of the workstation, in the three lines the record keeps.
std::string workstationOs()
{
    return "Product=" + osRelease("NAME") + text::CrLf + "Version=" + osRelease("VERSION_ID") + text::CrLf
           + "Build=" + kernelRelease();
}

// The first non-empty environment variable of the two, else `fallback`.
std::string firstOf(const char *name, const char *linuxName, const std::string &fallback = {})
{
    std::string value = environment(name);
    // A null linuxName means there is no second variable to try. WsName uses this: COMPUTERNAME
    // first, then directly the host name given as fallback.
    if (value.empty() && linuxName)
        value = environment(linuxName);
    return value.empty() ? fallback : value;
}

// A lookup structure's template, one line after the other, each ended by CR LF.
std::string lines(std::initializer_list<const char *> parts)
{
    std::string text;
    for (const char *part : parts) {
        text += part;
        text += text::CrLf;
    }
    return text;
}

// The typed text enters every condition only as an SQL literal, the name pattern included.
TTypePtr partnerLookup()
{
    TTypePtr s = TType::New();
    // The text "ID:12" finds the partner with sifra 12, a plain "12" also finds a matching pib,
    // and whatever is typed is searched for anywhere in the name as well. The id column has the
    // "ID:" form that QueryReturn compares with, so both statements must build it alike.
    s->set("QuerySearch", lines({"select 'ID:'||sifra as id, pib, naziv, adresa, mesto, mb",
                                 "from partneri",
                                 "where 'ID:'||sifra=$BUFFER or sifra=$BUFFER or pib=$BUFFER"
                                 " or to_ascii(funkcije.sr_mala(naziv)) like to_ascii(funkcije.sr_mala('%'||$BUFFER||'%'))",
                                 "order by sifra;"}));
    s->set("QueryReturn", lines({"select 'ID:'||sifra as sifra, naziv, pib, adresa, mesto",
                                 "from partneri",
                                 "where 'ID:'||sifra=$BUFFER;"}));
    return s;
}

TTypePtr articleLookup()
{
    TTypePtr s = TType::New();
    // The visible sifra is orgsifra, while id carries the internal key that QueryReturn needs.
    // Barcodes are matched through a subquery, so they add no duplicate rows for an article that
    // has several.
    s->set("QuerySearch", lines({"select 'ID:'||sifra as id, orgsifra as sifra, naziv, jm, tarifa as t, cena",
                                 "from artikli",
                                 "where 'ID:'||sifra=$BUFFER or orgsifra=$BUFFER"
                                 " or to_ascii(funkcije.sr_mala(naziv)) like to_ascii(funkcije.sr_mala('%'||$BUFFER||'%'))"
                                 " or sifra in (select sifra from artikli_barkod where barkod=$BUFFER)",
                                 "order by oem2ansi(naziv) collate funkcije.srpski;"}));
    s->set("QueryReturn", lines({"select 'ID:'||sifra as sifra, orgsifra, naziv, jm, tarifa, cena",
                                 "from artikli",
                                 "where 'ID:'||sifra=$BUFFER;"}));
    return s;
}

TQueryPtr taxRateList()
{
    TQueryPtr q = TQuery::New();
    // The first column is a ready display text, for example "3 20% Name" from sifra 3, stopa 20
    // and naziv Name; sifra and stopa follow separately for use as values.
    q->Query = lines({"select sifra||' '||stopa||'% '||naziv as naziv, sifra, stopa",
                      "from tarife",
                      "order by sifra;"});
    return q;
}

void setRunTimeFormats()
{
    globals().formats = RunTimeFormats();
    dravlink::host::setDateOrder(dravlink::DateOrder::DMY);
    // Qt's C locale writes "." and "," but leaves the thousands out unless told.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    // Affects only QLocale objects default-constructed from now on, so it has to run before the
    // code that formats numbers makes its own.
    QLocale::setDefault(numbers);
}

void fillSysApp(TType &app)
{
    app.set("DeskTop", Value());
    app.set("App", Value());
    app.set("Ident", Value::array({"KVX", "PosKelvora", "2.0"}));
    // The first four characters of the date text are the year: 20250314 gives "2025". It is not
    // refreshed, so a program left running over New Year keeps the old one.
    app.set("Godina", computerTime().date.toDtos().substr(0, 4));
    app.set("Path", currentFolder());
    app.set("Exe", programFileName());
    app.set("Popis", false);
    app.set("WsId", "");
    app.set("WsOs", workstationOs());
    app.set("WsName", firstOf("COMPUTERNAME", nullptr, hostName()));
    app.set("WsUser", firstOf("USERNAME", "USER"));
    app.set("WsClient", environment("CLIENTNAME"));
    app.set("WsSession", environment("SESSIONNAME"));
    app.set("WsIp", Value());
    app.set("WsPid", Value());
    app.set("ClrBGround", 1);
    app.set("ClrText", 7);
    app.set("ClrGroup", 5);
    app.set("ClrRacun", 0);
    app.set("ClrIznos", 5);
    app.set("ClrZArtikal", 0);
    app.set("MaxKusur", 5000);
    app.set("MaxKusurCek", 500);
    app.set("MaxLength", 30);
    app.set("ParStruct", Value(partnerLookup()));
    app.set("ArtStruct", Value(articleLookup()));
    app.set("TarStruct", Value(taxRateList()));
}

} // namespace

void APPSYS()
{
    dravlink::host::setOPg(nullptr);
    dravlink::host::setPgReady(false);

    Globals &g = globals();
    // New objects, not emptied ones: a pointer fetched before a second run still refers to the old
    // record, so fetch it again through the accessor.
    g.sysApp = TType::New();
    g.sysPos = TType::New();
    g.sysUsr = TType::New();

    setRunTimeFormats();
    fillSysApp(*g.sysApp);
}

dravlink::TDravlinkPtr oPg()
{
    return dravlink::host::oPg();
}

void setOPg(dravlink::TDravlinkPtr connection)
{
    dravlink::host::setOPg(std::move(connection));
}

bool lPgReady()
{
    return dravlink::host::lPgReady();
}

TTypePtr SysApp()
{
    return globals().sysApp;
}

TTypePtr SysPos()
{
    return globals().sysPos;
}

TTypePtr SysUsr()
{
    return globals().sysUsr;
}

const RunTimeFormats &runTimeFormats()
{
    return globals().formats;
}

ComputerTime computerTime()
{
    // Date and time come from this one reading, so a call around midnight cannot pair 23:59:59
    // with the next day's date.
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::currentClock().wallNow());
    std::tm local{};
    localtime_r(&now, &local);

    ComputerTime t;
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 stand for March 2025.
    t.date = dravlink::Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    t.time = text;
    // For example 13:05:09 is 46800 + 300 + 9 = 47109.
    t.seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return t;
}

std::string programFolder()
{
    if (!programFolderOverride().empty())
        return programFolderOverride();
    const std::string path = programFilePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    // A program lying directly in the root has its only slash at position 0; cutting there would
    // give "", which means an unknown folder. Otherwise "/opt/pos/till" gives "/opt/pos".
    return slash == 0 ? "/" : path.substr(0, slash);
}

void setProgramFolder(const std::string &folder)
{
    programFolderOverride() = folder;
}

} // namespace kelvora
