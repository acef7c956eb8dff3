/*
 * Loads libpq at run time and forwards calls to it through a table of function pointers. One macro
 * list of names both declares the table's members and resolves them, so a function added to the
 * list gets its pointer and its lookup together. PqLibrary::load opens the file and fills the
 * table; the upper-case functions then check the library and the pointer before they call, and
 * return a fallback when either is missing. Apart from the file name used for loading, no state is
 * kept here: connections and results belong to the caller.
 */
#include "dravlink/pq.h"

#include <libpq-fe.h>
#include <dlfcn.h>

#include <vector>

namespace dravlink {

// Every client function the library calls, resolved once per load.
#define DRAVLINK_PQ_FUNCTIONS(X)                                                         \
    X(PQconnectdb) X(PQconnectdbParams) X(PQconnectStart) X(PQsetdbLogin) X(PQstatus) X(PQfinish) X(PQreset)  \
    X(PQdb) X(PQuser) X(PQpass) X(PQhost) X(PQport) X(PQoptions) X(PQerrorMessage)       \
    X(PQbackendPID) X(PQserverVersion) X(PQexec) X(PQexecParams) X(PQescapeString)       \
    X(PQescapeByteaConn) X(PQescapeBytea) X(PQunescapeBytea) X(PQmakeEmptyPGresult)      \
    X(PQfreemem) X(PQconnectPoll) X(PQresetStart) X(PQresetPoll) X(PQsetnonblocking)     \
    X(PQisnonblocking) X(PQsendQuery) X(PQgetResult) X(PQconsumeInput) X(PQisBusy)       \
    X(PQflush) X(PQsocket) X(PQrequestCancel) X(PQtrace) X(PQuntrace) X(PQnotifies)      \
    X(lo_open) X(lo_close) X(lo_read) X(lo_write) X(lo_lseek) X(lo_creat) X(lo_create)   \
    X(lo_tell) X(lo_unlink) X(lo_import) X(lo_export) X(PQntuples) X(PQnfields)          \
    X(PQclear) X(PQresultStatus) X(PQresStatus) X(PQresultErrorMessage)                  \
    X(PQresultErrorField) X(PQfname) X(PQfnumber) X(PQftype) X(PQfmod) X(PQfsize)        \
    X(PQbinaryTuples) X(PQgetvalue) X(PQgetlength) X(PQgetisnull) X(PQcmdStatus)         \
    X(PQcmdTuples) X(PQoidValue) X(PQoidStatus) X(PQsetNoticeReceiver) X(PQconninfo)       \
    X(PQconninfoFree) X(PQpingParams)

// One pointer for each listed name, with its type taken from the declaration in libpq-fe.h.
// decltype does not evaluate its operand, so naming the functions here creates no link-time need
// for libpq.
struct PqLibrary::Functions
{
#define DRAVLINK_DECLARE(name) decltype(&::name) name = nullptr;
    DRAVLINK_PQ_FUNCTIONS(DRAVLINK_DECLARE)
#undef DRAVLINK_DECLARE
};

namespace {

// Shared by load, fileName and setFileName; a new name affects later loads only, not libraries
// already open.
std::string &libraryFileName()
{
    static std::string name = "libpq.so.5";
    return name;
}

} // namespace

std::shared_ptr<PqLibrary> PqLibrary::load()
{
    // RTLD_NOW makes an unresolvable dependency fail here instead of at a later call; RTLD_LOCAL
    // keeps the library's symbols from serving other libraries.
    void *dl = dlopen(libraryFileName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl)
        return nullptr;
    // The constructor is private, so make_shared could not reach it.
    std::shared_ptr<PqLibrary> lib(new PqLibrary);
    // Stored before anything else is done, so that an early return lets the destructor close the
    // library.
    lib->m_dl = dl;
    lib->m_functions = std::make_unique<Functions>();
#define DRAVLINK_RESOLVE(name) \
    lib->m_functions->name = reinterpret_cast<decltype(&::name)>(dlsym(dl, #name));
    // A name the library lacks leaves a null pointer and does not fail the load; an older client
    // library thus stays usable, and only the calls it lacks give their fallback.
    DRAVLINK_PQ_FUNCTIONS(DRAVLINK_RESOLVE)
#undef DRAVLINK_RESOLVE
    if (!lib->m_functions->PQconnectdb)
        return nullptr; // not a client library; the destructor unloads it
    return lib;
}

std::string PqLibrary::fileName()
{
    return libraryFileName();
}

void PqLibrary::setFileName(const std::string &name)
{
    libraryFileName() = name;
}

// The resolved pointers are invalid after dlclose, so whoever calls through them must hold a
// PqHandle for that time.
PqLibrary::~PqLibrary()
{
    if (m_dl)
        dlclose(m_dl);
}

// Constructing a std::string from a null pointer is undefined, hence the test. This makes it
// suited to the entry points that return null as their fallback.
std::string _XBPPGDEREF(const void *address)
{
    return address ? std::string(static_cast<const char *>(address)) : std::string();
}

// Calls `name` of `h` with the arguments, or gives `fallback` when there is no such function.
#define DRAVLINK_CALL(name, fallback, ...)                                            \
    do {                                                                              \
        if (!h || !h->functions().name)                                               \
            return fallback;                                                          \
        return h->functions().name(__VA_ARGS__);                                      \
    } while (0)

// For functions without a result. The do/while (0) makes the macro a single statement that takes a
// semicolon, also in an unbraced if.
#define DRAVLINK_CALL_VOID(name, ...)                                                 \
    do {                                                                              \
        if (h && h->functions().name)                                                 \
            h->functions().name(__VA_ARGS__);                                         \
    } while (0)

// A failed attempt normally still returns a connection object: check PQSTATUS, read
// PQERRORMESSAGE, and release it with PQFINISH. Null means no library or no memory.
pg_conn *PQCONNECTDB(PqLibrary *h, const char *conninfo)
{
    DRAVLINK_CALL(PQconnectdb, nullptr, conninfo);
}

pg_conn *PQCONNECTDBPARAMS(PqLibrary *h, const char *const *keywords, const char *const *values,
                           int expandDbname)
{
    DRAVLINK_CALL(PQconnectdbParams, nullptr, keywords, values, expandDbname);
}

// Only begins connecting; the caller goes on with PQCONNECTPOLL until that reports success or
// failure.
pg_conn *PQCONNECTSTART(PqLibrary *h, const char *conninfo)
{
    DRAVLINK_CALL(PQconnectStart, nullptr, conninfo);
}

pg_conn *PQSETDBLOGIN(PqLibrary *h, const char *host, const char *port, const char *options,
                      const char *tty, const char *dbName, const char *login, const char *pwd)
{
    DRAVLINK_CALL(PQsetdbLogin, nullptr, host, port, options, tty, dbName, login, pwd);
}

// The fallback has to be CONNECTION_BAD, because 0 is CONNECTION_OK and would report a missing
// library as a working connection.
int PQSTATUS(PqLibrary *h, const pg_conn *conn)
{
    if (!h || !h->functions().PQstatus)
        return CONNECTION_BAD;
    return h->functions().PQstatus(conn);
}

// Frees the connection object, even one whose connect failed. The pointer, and the texts obtained
// from it through PQDB, PQHOST and the like, must not be used afterwards.
void PQFINISH(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL_VOID(PQfinish, conn);
}

void PQRESET(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL_VOID(PQreset, conn);
}

// The text belongs to the connection, as with the other connection getters below; copy it, for
// instance with _XBPPGDEREF, if it must outlive the connection.
const char *PQDB(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQdb, nullptr, conn);
}

const char *PQUSER(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQuser, nullptr, conn);
}

const char *PQPASS(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQpass, nullptr, conn);
}

const char *PQHOST(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQhost, nullptr, conn);
}

const char *PQPORT(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQport, nullptr, conn);
}

const char *PQOPTIONS(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQoptions, nullptr, conn);
}

// The text sits in a buffer of the connection that later calls change, so copy it before running
// anything else on the connection.
const char *PQERRORMESSAGE(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQerrorMessage, nullptr, conn);
}

int PQBACKENDPID(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQbackendPID, 0, conn);
}

int PQSERVERVERSION(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQserverVersion, 0, conn);
}

// The caller owns the result and releases it with PQCLEAR, also when the statement failed. A null
// result needs no separate test: PQRESULTSTATUS reports it as PGRES_FATAL_ERROR.
pg_result *PQEXEC(PqLibrary *h, pg_conn *conn, const char *query)
{
    DRAVLINK_CALL(PQexec, nullptr, conn, query);
}

pg_result *PQEXECPARAMS(PqLibrary *h, pg_conn *conn, const char *command, int nParams,
                        const PqOid *paramTypes, const char *const *paramValues,
                        const int *paramLengths, const int *paramFormats, int resultFormat)
{
    DRAVLINK_CALL(PQexecParams, nullptr, conn, command, nParams, paramTypes, paramValues,
                  paramLengths, paramFormats, resultFormat);
}

size_t PQESCAPESTRING(PqLibrary *h, std::string &to, const char *from, size_t length)
{
    if (!h || !h->functions().PQescapeString)
        return 0;
    // Worst case for the escaping: each byte doubled, plus the zero byte. Three quotes need 2 * 3
    // + 1 = 7 bytes. A longer buffer is not shortened, so the returned length tells where the text
    // ends.
    if (to.size() < 2 * length + 1)
        to.resize(2 * length + 1, ' ');
    return h->functions().PQescapeString(to.data(), from, length);
}

// toLength counts the closing zero byte too, so the text is one shorter. Without the library
// toLength is left untouched; test the returned pointer first.
unsigned char *PQESCAPEBYTEACONN(PqLibrary *h, pg_conn *conn, const unsigned char *from,
                                 size_t fromLength, size_t &toLength)
{
    DRAVLINK_CALL(PQescapeByteaConn, nullptr, conn, from, fromLength, &toLength);
}

unsigned char *PQESCAPEBYTEA(PqLibrary *h, const unsigned char *from, size_t fromLength,
                             size_t &toLength)
{
    DRAVLINK_CALL(PQescapeBytea, nullptr, from, fromLength, &toLength);
}

// The result is binary and may contain zero bytes: use retbuflen, not a search for the end. It is
// not set when the library is missing.
unsigned char *PQUNESCAPEBYTEA(PqLibrary *h, const unsigned char *strtext, size_t &retbuflen)
{
    DRAVLINK_CALL(PQunescapeBytea, nullptr, strtext, &retbuflen);
}

// Status is an int in the interface because pq.h does not include libpq-fe.h; the cast restores
// the enum here.
pg_result *PQMAKEEMPTYPGRESULT(PqLibrary *h, pg_conn *conn, int status)
{
    DRAVLINK_CALL(PQmakeEmptyPGresult, nullptr, conn, static_cast<ExecStatusType>(status));
}

void PQFREEMEM(PqLibrary *h, void *ptr)
{
    DRAVLINK_CALL_VOID(PQfreemem, ptr);
}

// The failure code as fallback ends a caller's polling loop, which would otherwise wait for a
// connection that cannot come.
int PQCONNECTPOLL(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQconnectPoll, PGRES_POLLING_FAILED, conn);
}

int PQRESETSTART(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQresetStart, 0, conn);
}

int PQRESETPOLL(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQresetPoll, PGRES_POLLING_FAILED, conn);
}

// 0 means success for this function, so the fallback is -1.
int PQSETNONBLOCKING(PqLibrary *h, pg_conn *conn, int arg)
{
    DRAVLINK_CALL(PQsetnonblocking, -1, conn, arg);
}

int PQISNONBLOCKING(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQisnonblocking, 0, conn);
}

// Here 0 is the failure value and 1 means sent. Results are then fetched with PQGETRESULT until it
// returns null; before that the connection takes no further statement.
int PQSENDQUERY(PqLibrary *h, pg_conn *conn, const char *query)
{
    DRAVLINK_CALL(PQsendQuery, 0, conn, query);
}

// Null marks the end of the results and is also the fallback, so a fetch loop ends in both cases.
pg_result *PQGETRESULT(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQgetResult, nullptr, conn);
}

int PQCONSUMEINPUT(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQconsumeInput, 0, conn);
}

// The fallback 0 says that PQGETRESULT would not block, so a wait loop does not hang without a
// library.
int PQISBUSY(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQisBusy, 0, conn);
}

// 0 means everything was sent and 1 that data is still queued, which leaves -1 for failure.
int PQFLUSH(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQflush, -1, conn);
}

PqNoticeReceiver PQSETNOTICERECEIVER(PqLibrary *h, pg_conn *conn, PqNoticeReceiver receiver, void *arg)
{
    DRAVLINK_CALL(PQsetNoticeReceiver, nullptr, conn, receiver, arg);
}

// Makes a separate short contact with the server, so the session on conn is not used for the
// question. All three functions are checked first, since the options could not be released without
// PQconninfoFree.
int PQPINGCONN(PqLibrary *h, pg_conn *conn)
{
    if (!h || !h->functions().PQconninfo || !h->functions().PQpingParams || !h->functions().PQconninfoFree)
        return PQPING_NO_ATTEMPT;
    PQconninfoOption *options = h->functions().PQconninfo(conn);
    if (!options)
        return PQPING_NO_ATTEMPT;
    std::vector<const char *> keywords, values;
    // The option array ends with an entry whose keyword is null. Options without a value are left
    // out, so the client library applies its own defaults to them.
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (o->val) {
            keywords.push_back(o->keyword);
            values.push_back(o->val);
        }
    }
    // Both arrays are passed without a length; the null pointer is what stops the reader.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The vectors only point into options, so it may be freed only after this call. The last
    // argument 0 keeps a database name from being expanded as a connection string.
    const int answer = h->functions().PQpingParams(keywords.data(), values.data(), 0);
    h->functions().PQconninfoFree(options);
    return answer;
}

int PQSOCKET(PqLibrary *h, const pg_conn *conn)
{
    DRAVLINK_CALL(PQsocket, -1, conn);
}

int PQREQUESTCANCEL(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQrequestCancel, 0, conn);
}

void PQTRACE(PqLibrary *h, pg_conn *conn, FILE *stream)
{
    DRAVLINK_CALL_VOID(PQtrace, conn, stream);
}

void PQUNTRACE(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL_VOID(PQuntrace, conn);
}

// Null means that no notification is waiting. A returned one belongs to the caller, who releases
// it with PQFREEMEM.
pgNotify *PQNOTIFIES(PqLibrary *h, pg_conn *conn)
{
    DRAVLINK_CALL(PQnotifies, nullptr, conn);
}

// Large-object descriptors are valid only within the transaction that opened them, so open, read
// or write, and close belong in one transaction.
int LO_OPEN(PqLibrary *h, pg_conn *conn, PqOid lobjId, int mode)
{
    DRAVLINK_CALL(lo_open, -1, conn, lobjId, mode);
}

int LO_CLOSE(PqLibrary *h, pg_conn *conn, int fd)
{
    DRAVLINK_CALL(lo_close, -1, conn, fd);
}

int LO_READ(PqLibrary *h, pg_conn *conn, int fd, std::string &buf, size_t len)
{
    if (!h || !h->functions().lo_read)
        return -1;
    // Makes room for len bytes before the client library writes into the buffer. The buffer is not
    // cut afterwards: if 100 bytes are asked for and 30 returned, only the first 30 are data.
    if (buf.size() < len)
        buf.resize(len, ' ');
    return h->functions().lo_read(conn, fd, buf.data(), len);
}

int LO_WRITE(PqLibrary *h, pg_conn *conn, int fd, const char *buf, size_t len)
{
    DRAVLINK_CALL(lo_write, -1, conn, fd, buf, len);
}

int LO_LSEEK(PqLibrary *h, pg_conn *conn, int fd, int offset, int whence)
{
    DRAVLINK_CALL(lo_lseek, -1, conn, fd, offset, whence);
}

// 0 is the invalid oid and thus the failure value here, unlike the -1 of the calls that return a
// descriptor or status. The same holds for LO_CREATE and LO_IMPORT.
PqOid LO_CREAT(PqLibrary *h, pg_conn *conn, int mode)
{
    DRAVLINK_CALL(lo_creat, 0, conn, mode);
}

PqOid LO_CREATE(PqLibrary *h, pg_conn *conn, PqOid lobjId)
{
    DRAVLINK_CALL(lo_create, 0, conn, lobjId);
}

int LO_TELL(PqLibrary *h, pg_conn *conn, int fd)
{
    DRAVLINK_CALL(lo_tell, -1, conn, fd);
}

int LO_UNLINK(PqLibrary *h, pg_conn *conn, PqOid lobjId)
{
    DRAVLINK_CALL(lo_unlink, -1, conn, lobjId);
}

PqOid LO_IMPORT(PqLibrary *h, pg_conn *conn, const char *filename)
{
    DRAVLINK_CALL(lo_import, 0, conn, filename);
}

int LO_EXPORT(PqLibrary *h, pg_conn *conn, PqOid lobjId, const char *filename)
{
    DRAVLINK_CALL(lo_export, -1, conn, lobjId, filename);
}

// The fallback 0 makes a loop over the rows run no turn at all.
int PQNTUPLES(PqLibrary *h, const pg_result *res)
{
    DRAVLINK_CALL(PQntuples, 0, res);
}

int PQNFIELDS(PqLibrary *h, const pg_result *res)
{
    DRAVLINK_CALL(PQnfields, 0, res);
}

// Ends the life of the texts that PQGETVALUE and PQFNAME returned for this result; copy them
// first.
void PQCLEAR(PqLibrary *h, pg_result *res)
{
    DRAVLINK_CALL_VOID(PQclear, res);
}

// 0 would be PGRES_EMPTY_QUERY, which is no error, so a missing library is reported as a fatal
// one.
int PQRESULTSTATUS(PqLibrary *h, const pg_result *res)
{
    if (!h || !h->functions().PQresultStatus)
        return PGRES_FATAL_ERROR;
    return h->functions().PQresultStatus(res);
}

const char *PQRESSTATUS(PqLibrary *h, int status)
{
    DRAVLINK_CALL(PQresStatus, nullptr, static_cast<ExecStatusType>(status));
}

const char *PQRESULTERRORMESSAGE(PqLibrary *h, const pg_result *res)
{
    DRAVLINK_CALL(PQresultErrorMessage, nullptr, res);
}

const char *PQRESULTERRORFIELD(PqLibrary *h, const pg_result *res, int fieldcode)
{
    DRAVLINK_CALL(PQresultErrorField, nullptr, res, fieldcode);
}

const char *PQFNAME(PqLibrary *h, const pg_result *res, int field)
{
    DRAVLINK_CALL(PQfname, nullptr, res, field);
}

// -1 is also the answer for an unknown column name. The client library folds an unquoted name to
// lower case before comparing.
int PQFNUMBER(PqLibrary *h, const pg_result *res, const char *name)
{
    DRAVLINK_CALL(PQfnumber, -1, res, name);
}

PqOid PQFTYPE(PqLibrary *h, const pg_result *res, int field)
{
    DRAVLINK_CALL(PQftype, 0, res, field);
}

int PQFMOD(PqLibrary *h, const pg_result *res, int field)
{
    DRAVLINK_CALL(PQfmod, 0, res, field);
}

int PQFSIZE(PqLibrary *h, const pg_result *res, int field)
{
    DRAVLINK_CALL(PQfsize, 0, res, field);
}

int PQBINARYTUPLES(PqLibrary *h, const pg_result *res)
{
    DRAVLINK_CALL(PQbinaryTuples, 0, res);
}

// An SQL NULL comes back as an empty text, not as a null pointer; PQGETISNULL tells the two apart.
const char *PQGETVALUE(PqLibrary *h, const pg_result *res, int row, int field)
{
    DRAVLINK_CALL(PQgetvalue, nullptr, res, row, field);
}

int PQGETLENGTH(PqLibrary *h, const pg_result *res, int row, int field)
{
    DRAVLINK_CALL(PQgetlength, 0, res, row, field);
}

// The fallback 1 makes a value read as NULL when there is no library to ask.
int PQGETISNULL(PqLibrary *h, const pg_result *res, int row, int field)
{
    DRAVLINK_CALL(PQgetisnull, 1, res, row, field);
}

const char *PQCMDSTATUS(PqLibrary *h, pg_result *res)
{
    DRAVLINK_CALL(PQcmdStatus, nullptr, res);
}

// The row count comes as text and is empty for statements that report none, so convert it with
// that case in mind.
const char *PQCMDTUPLES(PqLibrary *h, pg_result *res)
{
    DRAVLINK_CALL(PQcmdTuples, nullptr, res);
}

PqOid PQOIDVALUE(PqLibrary *h, const pg_result *res)
{
    DRAVLINK_CALL(PQoidValue, 0, res);
}

const char *PQOIDSTATUS(PqLibrary *h, const pg_result *res)
{
    DRAVLINK_CALL(PQoidStatus, nullptr, res);
}

// Saves the two checks on each value read. The pointer is good only while the library stays
// loaded, so its holder must keep a PqHandle beside it, and must test it for null once.
PqGetValueFn pqGetValueFunction(PqLibrary *h)
{
    return h ? h->functions().PQgetvalue : nullptr;
}

} // namespace dravlink
