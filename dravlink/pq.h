#pragma once

// The client library's entry points. libpq is not linked: TDravlink::connect loads it
// (PqLibrary::load) and every entry point takes the loaded library as its first argument,
// then the client function's own arguments, and returns the function's result unchanged.
// The names are the client function's name in upper case. Given no library (nullptr) or a
// library that lacks the function, an entry point does nothing and returns null, 0, -1 for
// the large-object calls that return a descriptor or a status, CONNECTION_BAD (1) from
// PQSTATUS and PGRES_FATAL_ERROR (7) from PQRESULTSTATUS.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

struct pg_conn;
struct pg_result;
struct pgNotify;

namespace dravlink {

using PqOid = unsigned int;

// One loaded client library. Shared: the connection holds it while it is connected and
// every result set holds it while it lives, so the library stays loaded until the last
// of them is gone.
class PqLibrary
{
public:
    struct Functions;

    // Loads the client library; nullptr when it cannot be loaded. Each call loads it
    // again (the system's loader counts the loads).
    static std::shared_ptr<PqLibrary> load();
    // The file name that load() opens: "libpq.so.5" unless changed (tests change it).
    static std::string fileName();
    static void setFileName(const std::string &name);

    ~PqLibrary();
    PqLibrary(const PqLibrary &) = delete;
    PqLibrary &operator=(const PqLibrary &) = delete;

    const Functions &functions() const { return *m_functions; }

private:
    PqLibrary() = default;
    void *m_dl = nullptr;
    std::unique_ptr<Functions> m_functions;
};

using PqHandle = std::shared_ptr<PqLibrary>;

// The text at `address` up to its first zero byte, copied; "" for a null address.
std::string _XBPPGDEREF(const void *address);

// Connection and statements.
pg_conn *PQCONNECTDB(PqLibrary *h, const char *conninfo);
// Keywords and values as two arrays ended by a null pointer: no connection text is made,
// so a password travels only in memory.
pg_conn *PQCONNECTDBPARAMS(PqLibrary *h, const char *const *keywords, const char *const *values,
                           int expandDbname);
pg_conn *PQCONNECTSTART(PqLibrary *h, const char *conninfo);
pg_conn *PQSETDBLOGIN(PqLibrary *h, const char *host, const char *port, const char *options,
                      const char *tty, const char *dbName, const char *login, const char *pwd);
int PQSTATUS(PqLibrary *h, const pg_conn *conn);
void PQFINISH(PqLibrary *h, pg_conn *conn);
void PQRESET(PqLibrary *h, pg_conn *conn);
const char *PQDB(PqLibrary *h, const pg_conn *conn);
const char *PQUSER(PqLibrary *h, const pg_conn *conn);
const char *PQPASS(PqLibrary *h, const pg_conn *conn);
const char *PQHOST(PqLibrary *h, const pg_conn *conn);
const char *PQPORT(PqLibrary *h, const pg_conn *conn);
const char *PQOPTIONS(PqLibrary *h, const pg_conn *conn);
const char *PQERRORMESSAGE(PqLibrary *h, const pg_conn *conn);
int PQBACKENDPID(PqLibrary *h, const pg_conn *conn);
int PQSERVERVERSION(PqLibrary *h, const pg_conn *conn);
pg_result *PQEXEC(PqLibrary *h, pg_conn *conn, const char *query);
pg_result *PQEXECPARAMS(PqLibrary *h, pg_conn *conn, const char *command, int nParams,
                        const PqOid *paramTypes, const char *const *paramValues,
                        const int *paramLengths, const int *paramFormats, int resultFormat);
// `to` is the caller's buffer: it keeps its length; it is first grown to 2 * length + 1
// bytes when it is shorter. Returns the escaped length without the zero byte.
size_t PQESCAPESTRING(PqLibrary *h, std::string &to, const char *from, size_t length);
unsigned char *PQESCAPEBYTEACONN(PqLibrary *h, pg_conn *conn, const unsigned char *from,
                                 size_t fromLength, size_t &toLength);
unsigned char *PQESCAPEBYTEA(PqLibrary *h, const unsigned char *from, size_t fromLength,
                             size_t &toLength);
unsigned char *PQUNESCAPEBYTEA(PqLibrary *h, const unsigned char *strtext, size_t &retbuflen);
pg_result *PQMAKEEMPTYPGRESULT(PqLibrary *h, pg_conn *conn, int status);
// Releases what PQESCAPEBYTEA, PQESCAPEBYTEACONN and PQUNESCAPEBYTEA returned.
void PQFREEMEM(PqLibrary *h, void *ptr);

// Asynchronous calls, notifications and tracing.
int PQCONNECTPOLL(PqLibrary *h, pg_conn *conn);
int PQRESETSTART(PqLibrary *h, pg_conn *conn);
int PQRESETPOLL(PqLibrary *h, pg_conn *conn);
int PQSETNONBLOCKING(PqLibrary *h, pg_conn *conn, int arg);
int PQISNONBLOCKING(PqLibrary *h, const pg_conn *conn);
int PQSENDQUERY(PqLibrary *h, pg_conn *conn, const char *query);
pg_result *PQGETRESULT(PqLibrary *h, pg_conn *conn);
int PQCONSUMEINPUT(PqLibrary *h, pg_conn *conn);
int PQISBUSY(PqLibrary *h, pg_conn *conn);
int PQFLUSH(PqLibrary *h, pg_conn *conn);
int PQSOCKET(PqLibrary *h, const pg_conn *conn);
int PQREQUESTCANCEL(PqLibrary *h, pg_conn *conn);
void PQTRACE(PqLibrary *h, pg_conn *conn, FILE *stream);
void PQUNTRACE(PqLibrary *h, pg_conn *conn);
pgNotify *PQNOTIFIES(PqLibrary *h, pg_conn *conn);
// Returns the receiver it replaces (null when none could be set).
using PqNoticeReceiver = void (*)(void *arg, const pg_result *res);
PqNoticeReceiver PQSETNOTICERECEIVER(PqLibrary *h, pg_conn *conn, PqNoticeReceiver receiver, void *arg);
// Asks the server of `conn` (with the connection's own parameters) whether it takes
// connections: PQPING_OK (0), _REJECT (1: starting up, recovering, shutting down),
// _NO_RESPONSE (2) or _NO_ATTEMPT (3, also without the library).
int PQPINGCONN(PqLibrary *h, pg_conn *conn);

// Large objects.
int LO_OPEN(PqLibrary *h, pg_conn *conn, PqOid lobjId, int mode);
int LO_CLOSE(PqLibrary *h, pg_conn *conn, int fd);
// `buf` is the caller's buffer, grown to `len` bytes when it is shorter.
int LO_READ(PqLibrary *h, pg_conn *conn, int fd, std::string &buf, size_t len);
int LO_WRITE(PqLibrary *h, pg_conn *conn, int fd, const char *buf, size_t len);
int LO_LSEEK(PqLibrary *h, pg_conn *conn, int fd, int offset, int whence);
PqOid LO_CREAT(PqLibrary *h, pg_conn *conn, int mode);
PqOid LO_CREATE(PqLibrary *h, pg_conn *conn, PqOid lobjId);
int LO_TELL(PqLibrary *h, pg_conn *conn, int fd);
int LO_UNLINK(PqLibrary *h, pg_conn *conn, PqOid lobjId);
PqOid LO_IMPORT(PqLibrary *h, pg_conn *conn, const char *filename);
int LO_EXPORT(PqLibrary *h, pg_conn *conn, PqOid lobjId, const char *filename);

// Results.
int PQNTUPLES(PqLibrary *h, const pg_result *res);
int PQNFIELDS(PqLibrary *h, const pg_result *res);
void PQCLEAR(PqLibrary *h, pg_result *res);
int PQRESULTSTATUS(PqLibrary *h, const pg_result *res);
const char *PQRESSTATUS(PqLibrary *h, int status);
const char *PQRESULTERRORMESSAGE(PqLibrary *h, const pg_result *res);
const char *PQRESULTERRORFIELD(PqLibrary *h, const pg_result *res, int fieldcode);
const char *PQFNAME(PqLibrary *h, const pg_result *res, int field);
int PQFNUMBER(PqLibrary *h, const pg_result *res, const char *name);
PqOid PQFTYPE(PqLibrary *h, const pg_result *res, int field);
int PQFMOD(PqLibrary *h, const pg_result *res, int field);
int PQFSIZE(PqLibrary *h, const pg_result *res, int field);
int PQBINARYTUPLES(PqLibrary *h, const pg_result *res);
const char *PQGETVALUE(PqLibrary *h, const pg_result *res, int row, int field);
int PQGETLENGTH(PqLibrary *h, const pg_result *res, int row, int field);
int PQGETISNULL(PqLibrary *h, const pg_result *res, int row, int field);
const char *PQCMDSTATUS(PqLibrary *h, pg_result *res);
const char *PQCMDTUPLES(PqLibrary *h, pg_result *res);
PqOid PQOIDVALUE(PqLibrary *h, const pg_result *res);
const char *PQOIDSTATUS(PqLibrary *h, const pg_result *res);

// PQgetvalue resolved in `h`, for callers that read many values (a result set keeps it).
using PqGetValueFn = char *(*)(const pg_result *res, int row, int field);
PqGetValueFn pqGetValueFunction(PqLibrary *h);

} // namespace dravlink
