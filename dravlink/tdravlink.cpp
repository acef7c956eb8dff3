/*
 * Owns one libpq session and offers statements, escaping, large objects and asynchronous calls on
 * it, also through members looked up by name. connect loads the library, opens the session and
 * installs a notice receiver. For a statement, run sends it, take detects a lost session and
 * reconnects, and report shows a failure to the user. The recorded session settings and the
 * reconnect hooks restore what a new server session lacks. m_conn is freed through m_handle, so
 * the handle has to be held until finish has run.
 */
#include "dravlink/tdravlink.h"

#include <libpq-fe.h>

#include <chrono>
#include <thread>
#include <utility>

namespace dravlink {

namespace {

// A statement that sets up the session ("set role ...", "set search_path ..."): kept,
// and run again when the connection is re-established.
bool isSessionSetting(const std::string &sql)
{
    size_t b = sql.find_first_not_of(" \t\r\n");
    if (b == std::string::npos || sql.size() - b < 4)
        return false;
    // Nothing but blanks and semicolons may follow the first semicolon: "set role a;" passes, "set
    // role a; select 1" does not. Without a semicolon find gives npos, the largest value, and the
    // test holds.
    return toLower(sql.substr(b, 4)) == "set " && sql.find(';', b) >= sql.find_last_not_of(" \t\r\n;");
}

bool hasText(const std::string &s)
{
    return s.find_first_not_of(" \t\r\n") != std::string::npos;
}

const char *orNull(const std::string &s)
{
    // An empty text is passed as an empty string, not as null; libpq takes its default for a login
    // parameter given empty.
    return s.c_str();
}

Value arg(const std::vector<Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

const std::string &textArg(const std::vector<Value> &args, size_t i)
{
    // A reference is returned, so a missing argument needs a string that outlives the call.
    static const std::string empty;
    return i < args.size() ? args[i].toText() : empty;
}

Value address(const void *p)
{
    return p ? Value(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p))) : Value();
}

} // namespace

std::string clientAddressStatement(int majorVersion)
{
    return std::string("select host(client_addr)::bpchar from pg_stat_activity where ")
        + (majorVersion == 8 ? "procpid" : "pid") + "=pg_backend_pid();";
}

std::string maskPasswords(const std::string &text)
{
    // A connection string's password and the settings' master password column.
    static const std::string keys[] = {"password", "master_pass"};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t keySize = 0;
        for (const std::string &key : keys) {
            if (i + key.size() <= text.size() && sameName(text.substr(i, key.size()), key))
                keySize = key.size();
        }
        if (keySize == 0) {
            out.push_back(text[i++]);
            continue;
        }
        size_t j = i + keySize;
        out.append(text, i, keySize);
        size_t k = j;
        while (k < text.size() && text[k] == ' ')
            ++k;
        bool assigned = k < text.size() && text[k] == '=';
        if (assigned) {
            ++k;
            while (k < text.size() && text[k] == ' ')
                ++k;
        }
        bool quoted = k < text.size() && text[k] == '\'';
        // The word alone, as in "password authentication failed", is followed by no value. The key
        // has been copied already, and the scan goes on behind it.
        if (!assigned && !quoted) {
            i = j;
            continue;
        }
        // Blanks and the equals sign between key and value are kept: "password = abc host=x"
        // becomes "password = ***** host=x".
        out.append(text, j, k - j);
        size_t end = k;
        if (quoted) {
            // n opening quotes (two for a literal inside a literal): the value ends at a
            // run of quotes that is not a doubled quote of its own level.
            while (end < text.size() && text[end] == '\'')
                ++end;
            const size_t level = end - k;
            out.append(text, k, level);
            while (end < text.size()) {
                if (text[end] != '\'') {
                    ++end;
                    continue;
                }
                size_t run = end;
                while (run < text.size() && text[run] == '\'')
                    ++run;
                // At level 1 the value 'a''b' runs on over the pair, since 2 % 2 is 0, and ends at
                // the last quote, where 1 % 2 is 1. At level 2 a run of four quotes continues the
                // value and a run of two ends it.
                if ((run - end) % (2 * level) != 0)
                    break;
                end = run;
            }
        } else {
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\''
                   && text[end] != '"' && text[end] != '\r' && text[end] != '\n' && text[end] != ',')
                ++end;
        }
        out += "*****";
        // The closing quotes are not consumed here; the outer loop copies them, so the masked text
        // keeps its quoting.
        i = end;
    }
    return out;
}

TDravlinkPtr TDravlink::New()
{
    // Held by a shared pointer from the start, as self, and with it wrap, depends on one.
    return std::make_shared<TDravlink>();
}

TDravlink::TDravlink()
{
    init();
}

TDravlink::~TDravlink()
{
    // A connection that goes away without disconnect still closes its session.
    finish();
}

std::shared_ptr<TDravlink> TDravlink::self()
{
    // lock gives null when no shared pointer owns the object, as during construction and
    // destruction.
    return std::static_pointer_cast<TDravlink>(weak_from_this().lock());
}

TResultPtr TDravlink::wrap(pg_result *result)
{
    return TResult::New(self(), result, Types, m_handle);
}

void TDravlink::finish()
{
    // The pointer is cleared after freeing, so a further call, such as the destructor's after
    // disconnect, does nothing. m_handle must still be set here, because the session is closed
    // through the library.
    if (m_conn) {
        PQFINISH(m_handle.get(), m_conn);
        m_conn = nullptr;
    }
}

TDravlink &TDravlink::init()
{
    m_sessionSettings.clear();
    m_conn = nullptr;
    m_connected = false;
    Types.clear();
    Tables.clear();
    return *this;
}

bool TDravlink::loadForConnect()
{
    // Settings recorded for the previous session must not be replayed on a new one. The reconnect
    // hooks stay registered.
    m_sessionSettings.clear();
    // A session still open is closed first, so that none is left behind.
    finish();
    m_connected = false;
    m_lastLost = false;
    // Loaded after finish, which still needs the former handle.
    m_handle = PqLibrary::load();
    Types.clear();
    Tables.clear();
    return m_handle != nullptr;
}

bool TDravlink::connect(const std::string &connInfo)
{
    if (!loadForConnect())
        return false;
    return opened(PQCONNECTDB(m_handle.get(), connInfo.c_str()));
}

bool TDravlink::connectParams(const std::vector<std::pair<std::string, std::string>> &keywords)
{
    if (!loadForConnect())
        return false;
    std::vector<const char *> names, values;
    for (const auto &[keyword, value] : keywords) {
        names.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    // libpq reads both arrays up to a null entry. They point into the caller's strings, which
    // therefore have to stay unchanged until the call returns.
    names.push_back(nullptr);
    values.push_back(nullptr);
    // No dbname expansion: every value is taken as it stands, never read as a connection text.
    return opened(PQCONNECTDBPARAMS(m_handle.get(), names.data(), values.data(), 0));
}

bool TDravlink::opened(pg_conn *conn)
{
    m_conn = conn;
    // A failed login can still leave a connection object, which finish has to free.
    if (PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK) {
        finish();
        return false;
    }
    m_connected = true;
    m_sessionEnded = false;
    // The receiver gets this object as its argument, so the object must outlive the session; the
    // destructor closes it. The former receiver is kept so that notices can be passed on.
    m_passNotice = PQSETNOTICERECEIVER(m_handle.get(), m_conn, &TDravlink::receiveNotice, this);

    // The server version comes as one number: 150002 / 10000 gives 15.
    int major = PQSERVERVERSION(m_handle.get(), m_conn) / 10000;
    m_pid = Value(backendPID());

    Value ip;
    // m_connected is already set, so a session lost during this query is handled as for other
    // statements. If the query fails, the address stays Nil and opened still returns true.
    if (exec(clientAddressStatement(major)) && Result && Result->exist()) {
        Result->GoTop();
        ip = Result->Get(Value(1));
    }
    if (Result)
        Result->destroy();
    m_ip = ip;
    return true;
}

bool TDravlink::setdbLogin(const std::string &host, const std::string &port,
                           const std::string &options, const std::string &tty,
                           const std::string &dbName, const std::string &login,
                           const std::string &password)
{
    // The library handle is taken as it is: unlike connect, nothing here loads it, sets
    // m_connected or installs the notice receiver.
    finish();
    m_conn = PQSETDBLOGIN(m_handle.get(), orNull(host), orNull(port), orNull(options), orNull(tty),
                          orNull(dbName), orNull(login), orNull(password));
    if (PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK) {
        finish();
        return false;
    }
    return true;
}

TDravlink &TDravlink::disconnect()
{
    m_sessionSettings.clear();
    // The session goes first and the library second, since finish calls through the handle that
    // the next line lets go.
    finish();
    m_handle.reset();
    m_conn = nullptr;
    m_connected = false;
    Types.clear();
    Tables.clear();
    m_pid = Value();
    m_ip = Value();
    // Drops the connection's own reference; a caller that holds the result keeps it.
    Result.reset();
    return *this;
}

bool TDravlink::reset()
{
    if (!m_conn)
        return false;
    // PQreset opens a new server session with the same parameters. Settings are not replayed and
    // hooks are not run here, and a failed attempt frees the connection, so a later call returns
    // false at once.
    PQRESET(m_handle.get(), m_conn);
    if (PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK) {
        finish();
        return false;
    }
    return true;
}

bool TDravlink::reconnect()
{
    if (!m_conn || !m_connected)
        return false;
    PQRESET(m_handle.get(), m_conn);
    // A server recovering from a crash of one of its processes refuses sessions for a
    // moment: waited for, a bounded time, so that the action can be repeated at once.
    // It may also have become ready between the refused reset and the question.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool triedReady = false;
    while (PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK && std::chrono::steady_clock::now() < bound) {
        // While the server rejects sessions, the reset is tried again after 200 ms until the
        // bound. An answer that it is ready grants one more reset; a second such answer means the
        // refusal has another cause, such as a rejected login, and the loop ends.
        const int ping = PQPINGCONN(m_handle.get(), m_conn);
        if (ping == PQPING_REJECT)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        else if (ping != PQPING_OK || std::exchange(triedReady, true))
            break;
        PQRESET(m_handle.get(), m_conn);
    }
    // m_conn is kept on failure, so lost stays true and the next statement tries again.
    if (PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK)
        return false;
    m_sessionEnded = false;
    m_pid = Value(backendPID());
    // The new session starts as the old one was set up (role, search path, date style).
    for (const std::string &setting : m_sessionSettings) {
        // Sent straight through libpq, because run would record the setting again while the list
        // is being walked. The order is the one they were first run in, so of a setting given
        // twice the later value wins. One that fails is passed over.
        pg_result *res = PQEXEC(m_handle.get(), m_conn, setting.c_str());
        if (res)
            PQCLEAR(m_handle.get(), res);
    }
    // Hooks run after the settings, so their statements find the role and search path in place.
    // The list is being walked, so a hook must not register or remove hooks.
    for (const auto &[id, hook] : m_reconnectHooks)
        hook();
    return true;
}

int TDravlink::onReconnect(std::function<void()> hook)
{
    // Ids count upward and are not reused, so removing a hook that is already gone has no effect.
    // A hook that captures an object has to be removed before that object ends.
    m_reconnectHooks.emplace_back(++m_lastHookId, std::move(hook));
    return m_lastHookId;
}

void TDravlink::removeReconnectHook(int id)
{
    std::erase_if(m_reconnectHooks, [id](const auto &entry) { return entry.first == id; });
}

bool TDravlink::lost() const
{
    // A notice can announce the end while libpq still counts the connection as open, hence the
    // separate flag. Without m_connected nothing counts as lost.
    return m_conn && m_connected && (m_sessionEnded || PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK);
}

void TDravlink::receiveNotice(void *self, const pg_result *res)
{
    auto *db = static_cast<TDravlink *>(self);
    // A crash of another server process or an immediate stop ends the session with a
    // warning of operator intervention, and then the socket closes.
    const std::string state = _XBPPGDEREF(PQRESULTERRORFIELD(db->m_handle.get(), res, PG_DIAG_SQLSTATE));
    if (state.starts_with("57P"))
        db->m_sessionEnded = true;
    // Notices go on to the receiver that was installed before this one, so they are still handled
    // as usual.
    if (db->m_passNotice)
        db->m_passNotice(nullptr, res);
}

bool TDravlink::exec(const std::string &sql)
{
    return run(sql, false);
}

bool TDravlink::execSingle(const std::string &sql)
{
    return run(sql, true);
}

bool TDravlink::run(const std::string &sql, bool single)
{
    host::setPgReady(false);
    // Dropped first, so that a failure cannot leave the previous statement's result in place.
    Result.reset();
    // A connection lost earlier (the server restarted) is opened again first, so the
    // statement the user repeats runs on a working session.
    if (lost())
        reconnect();
    // The extended protocol takes exactly one statement.
    pg_result *res = single ? PQEXECPARAMS(m_handle.get(), m_conn, sql.c_str(), 0, nullptr, nullptr, nullptr,
                                           nullptr, 0)
                            : PQEXEC(m_handle.get(), m_conn, sql.c_str());
    // take runs first, as the argument of report, so Result and the loss flags are set when report
    // reads them.
    const bool ok = report(take(res), sql);
    // Recorded after success, since a refused setting would be refused again at each reconnect.
    if (ok && isSessionSetting(sql))
        m_sessionSettings.push_back(sql);
    host::setPgReady(true);
    return ok;
}

bool TDravlink::sessionLost(pg_result *res)
{
    // Until connect has succeeded, a failure is an ordinary error and not a loss.
    if (!m_connected)
        return false;
    if (!res || m_sessionEnded || PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK)
        return true;
    if (!PQRESULTERRORFIELD(m_handle.get(), res, PG_DIAG_SQLSTATE)
        && PQRESULTSTATUS(m_handle.get(), res) == PGRES_FATAL_ERROR) {
        // A failure of the client library itself ("server closed the connection
        // unexpectedly"): the connection may still look open until what is left on
        // it has been read.
        PQCONSUMEINPUT(m_handle.get(), m_conn);
        // Reading may have delivered the final notice, whose receiver sets m_sessionEnded, or
        // found the socket closed, which changes the status; so both are asked again.
        return m_sessionEnded || PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK;
    }
    // The server ends the session with a connection exception (class 08) or an operator
    // intervention (57P: shut down, restarted, session ended), as a fatal error; the same
    // classes as an ordinary error are about another connection (dblink) and leave ours.
    const std::string state = _XBPPGDEREF(PQRESULTERRORFIELD(m_handle.get(), res, PG_DIAG_SQLSTATE));
    // A cancelled query, 57014, starts with "570" and stays an ordinary error, while 57P01 goes on
    // to the severity test.
    if (!state.starts_with("08") && !state.starts_with("57P"))
        return false;
    // The plain severity field may be translated to the server's language, so the untranslated one
    // is asked first. A server that does not send it is judged by the other.
    std::string severity = _XBPPGDEREF(PQRESULTERRORFIELD(m_handle.get(), res, PG_DIAG_SEVERITY_NONLOCALIZED));
    if (severity.empty())
        severity = _XBPPGDEREF(PQRESULTERRORFIELD(m_handle.get(), res, PG_DIAG_SEVERITY));
    return severity == "FATAL" || severity == "PANIC";
}

bool TDravlink::take(pg_result *res)
{
    const bool lostNow = sessionLost(res);
    // Reconnected before anything is shown; the reconnect hooks may run statements of
    // their own, so this statement's outcome is set after them.
    const bool back = lostNow && reconnect();
    Result = res ? wrap(res) : nullptr;
    m_lastLost = lostNow;
    m_lastReconnected = back;
    return res != nullptr;
}

bool TDravlink::report(bool gotResult, const std::string &sql)
{
    // Tested first, because a lost session can also come without a result and would then show the
    // library's text and the query.
    if (m_lastLost) {
        // The waiter repeats the action; neither the statement nor the client library's
        // own text means anything to the one who sees this.
        // The program's text is CP852: "\xe7" is "š".
        host::messageBox("Paznja", m_lastReconnected
                                       ? "Veza sa bazom podataka je bila prekinuta i ponovo je uspostavljena.\r\n"
                                         "Poslednja radnja nije izvr\xe7" "ena: ponovite radnju."
                                       : "Veza sa bazom podataka je prekinuta.\r\n"
                                         "Poslednja radnja nije izvr\xe7" "ena: ponovite radnju kada server ponovo proradi.");
        return false;
    }
    if (!gotResult) {
        // Without a result the reason is found on the connection. The query is shown too, so the
        // whole text goes through the masking.
        host::messageBox("Exec", maskPasswords(errorMessage() + "\r\nQUERY: " + sql));
        return false;
    }
    const std::string message = Result->resultErrorMessage();
    // A statement that succeeded has an empty error text, so the text alone decides here, and
    // reportWait is asked for failures only.
    if (hasText(message) && reportWait(*Result))
        return false;
    if (hasText(message)) {
        host::messageBox("Result:" + std::to_string(Result->resultStatus()),
                         maskPasswords(message + "\r\nQUERY:" + sql));
        return false;
    }
    return true;
}

bool TDravlink::reportWait(TResult &result)
{
    const std::string state = _XBPPGDEREF(result.resultErrorField(PG_DIAG_SQLSTATE));
    // The statement waited for data another session holds (lock_timeout, a deadlock)
    // or ran out of the time the database gives it: it changed nothing, and neither
    // the server's text nor the statement means anything to the one who sees this.
    // The texts are the program's code page (852): "Ni\xE7ta" is "Ništa", "zavr\xE7io" "završio".
    if (state == "55P03" || state == "40P01") {
        host::messageBox("Paznja", "Podaci su zauzeti na drugoj kasi.\r\nNi\xE7ta nije upisano: ponovite radnju.");
        return true;
    }
    if (state == "57014") {
        host::messageBox("Paznja", "Server nije zavr\xE7io radnju na vreme.\r\nNi\xE7ta nije upisano: ponovite radnju.");
        return true;
    }
    return false;
}

bool TDravlink::execParams(const std::string &command, int nParams,
                           const std::vector<unsigned int> &paramTypes,
                           const std::vector<std::optional<std::string>> &paramValues,
                           const std::vector<int> &paramLengths,
                           const std::vector<int> &paramFormats, int resultFormat)
{
    // Unlike exec, this shows no message and does not judge the status: true means that a result
    // arrived, possibly one carrying an error. A vector that is not empty needs nParams entries.
    Result.reset();
    if (lost())
        reconnect();
    std::vector<const char *> values;
    values.reserve(paramValues.size());
    // An absent optional becomes a null pointer, which libpq sends as SQL NULL; an empty string
    // stays an empty string.
    for (const auto &v : paramValues)
        values.push_back(v ? v->c_str() : nullptr);
    pg_result *res = PQEXECPARAMS(m_handle.get(), m_conn, command.c_str(), nParams,
                                  paramTypes.empty() ? nullptr : paramTypes.data(),
                                  values.empty() ? nullptr : values.data(),
                                  paramLengths.empty() ? nullptr : paramLengths.data(),
                                  paramFormats.empty() ? nullptr : paramFormats.data(),
                                  resultFormat);
    return take(res);
}

std::string TDravlink::escapeString(const std::string &text)
{
    // The worst case is each character doubled plus a closing zero: O'Neil, 6 characters, gets 13
    // and uses 7 as O''Neil.
    std::string buffer(2 * text.size() + 1, ' ');
    size_t n = PQESCAPESTRING(m_handle.get(), buffer, text.data(), text.size());
    return buffer.substr(0, n);
}

std::string TDravlink::escapeByteaConn(const std::string &bytes)
{
    size_t size = 0;
    unsigned char *p = PQESCAPEBYTEACONN(m_handle.get(), m_conn,
                                         reinterpret_cast<const unsigned char *>(bytes.data()),
                                         bytes.size(), size);
    // Taken over into a string before the library's buffer is freed.
    std::string text = _XBPPGDEREF(p);
    PQFREEMEM(m_handle.get(), p);
    return text;
}

std::string TDravlink::escapeBytea(const std::string &bytes)
{
    size_t size = 0;
    unsigned char *p = PQESCAPEBYTEA(m_handle.get(),
                                     reinterpret_cast<const unsigned char *>(bytes.data()),
                                     bytes.size(), size);
    std::string text = _XBPPGDEREF(p);
    PQFREEMEM(m_handle.get(), p);
    return text;
}

std::string TDravlink::unescapeBytea(const std::string &text)
{
    size_t size = 0;
    unsigned char *p = PQUNESCAPEBYTEA(m_handle.get(),
                                       reinterpret_cast<const unsigned char *>(text.c_str()), size);
    if (!p)
        return std::string();
    // The size is given because the bytes may contain zeros, at which a C string would end.
    std::string bytes(reinterpret_cast<const char *>(p), size);
    PQFREEMEM(m_handle.get(), p);
    return bytes;
}

TResultPtr TDravlink::makeEmptyPGResult(int status)
{
    return wrap(PQMAKEEMPTYPGRESULT(m_handle.get(), m_conn, status));
}

std::string TDravlink::db()
{
    return _XBPPGDEREF(PQDB(m_handle.get(), m_conn));
}

std::string TDravlink::user()
{
    return _XBPPGDEREF(PQUSER(m_handle.get(), m_conn));
}

std::string TDravlink::pass()
{
    return _XBPPGDEREF(PQPASS(m_handle.get(), m_conn));
}

std::string TDravlink::host()
{
    return _XBPPGDEREF(PQHOST(m_handle.get(), m_conn));
}

std::string TDravlink::port()
{
    return _XBPPGDEREF(PQPORT(m_handle.get(), m_conn));
}

std::string TDravlink::options()
{
    return _XBPPGDEREF(PQOPTIONS(m_handle.get(), m_conn));
}

int TDravlink::status()
{
    return PQSTATUS(m_handle.get(), m_conn);
}

std::string TDravlink::errorMessage()
{
    return _XBPPGDEREF(PQERRORMESSAGE(m_handle.get(), m_conn));
}

int TDravlink::backendPID()
{
    // Asks the present session, while the member Pid keeps the number read at connect or
    // reconnect.
    return PQBACKENDPID(m_handle.get(), m_conn);
}

bool TDravlink::connectStart(const std::string &connInfo)
{
    finish();
    // This call waits until the login has succeeded or failed, so the status can be judged right
    // after it.
    m_conn = PQCONNECTDB(m_handle.get(), connInfo.c_str());
    if (PQSTATUS(m_handle.get(), m_conn) != CONNECTION_OK) {
        finish();
        return false;
    }
    return true;
}

int TDravlink::connectPoll()
{
    return PQCONNECTPOLL(m_handle.get(), m_conn);
}

int TDravlink::resetStart()
{
    // Starts a reset without waiting: 1 means it has begun, and resetPoll is then called until it
    // reports success or failure.
    return PQRESETSTART(m_handle.get(), m_conn);
}

int TDravlink::resetPoll()
{
    return PQRESETPOLL(m_handle.get(), m_conn);
}

bool TDravlink::setnonblocking(bool on)
{
    // libpq returns 0 for success here, whereas sendQuery expects 1.
    return PQSETNONBLOCKING(m_handle.get(), m_conn, on ? 1 : 0) == 0;
}

bool TDravlink::isnonblocking()
{
    return PQISNONBLOCKING(m_handle.get(), m_conn) == 1;
}

bool TDravlink::sendQuery(const std::string &sql)
{
    return PQSENDQUERY(m_handle.get(), m_conn, sql.c_str()) == 1;
}

TResultPtr TDravlink::getResult()
{
    // libpq wants results fetched until it gives null before another query is sent.
    return wrap(PQGETRESULT(m_handle.get(), m_conn));
}

int TDravlink::consumeInput()
{
    return PQCONSUMEINPUT(m_handle.get(), m_conn);
}

bool TDravlink::isBusy()
{
    return PQISBUSY(m_handle.get(), m_conn) == 1;
}

bool TDravlink::flush()
{
    // False covers both data still waiting to be sent and a failure.
    return PQFLUSH(m_handle.get(), m_conn) == 0;
}

int TDravlink::socket()
{
    return PQSOCKET(m_handle.get(), m_conn);
}

bool TDravlink::requestCancel()
{
    // True means that the request was sent; the statement may still finish normally.
    return PQREQUESTCANCEL(m_handle.get(), m_conn) == 1;
}

TDravlink &TDravlink::trace(FILE *stream)
{
    // The stream has to stay open until untrace or the end of the session.
    PQTRACE(m_handle.get(), m_conn, stream);
    return *this;
}

TDravlink &TDravlink::untrace()
{
    PQUNTRACE(m_handle.get(), m_conn);
    return *this;
}

Value TDravlink::notify()
{
    // Takes one waiting notification per call. libpq finds them while reading input, so
    // consumeInput or a statement has to come before.
    PGnotify *n = PQNOTIFIES(m_handle.get(), m_conn);
    if (!n)
        return Value();
    Value channel(_XBPPGDEREF(n->relname));
    // The channel name is read before this, as it is freed together with the notification.
    PQFREEMEM(m_handle.get(), n);
    return channel;
}

namespace {

template<class T>
T reportLo(const char *prefix, T result, bool failed, bool titled = true)
{
    // Shows the failing number, -1 as "LoOpen: Greska (-1) !", and hands the result on unchanged.
    // The caller decides what failure is, since descriptors and counts fail below 0 and oids at 0.
    if (failed)
        host::messageBox(titled ? "Paznja" : "",
                         std::string(prefix) + std::to_string(static_cast<long long>(result)) + ") !");
    return result;
}

} // namespace

int TDravlink::LoOpen(unsigned int oid)
{
    // The descriptor is valid until the end of the transaction it was opened in, so opening,
    // reading or writing, and closing belong in one transaction.
    int r = LO_OPEN(m_handle.get(), m_conn, oid, LoMode);
    return reportLo("LoOpen: Greska (", r, r < 0);
}

int TDravlink::LoClose(int fd)
{
    int r = LO_CLOSE(m_handle.get(), m_conn, fd);
    return reportLo("LoClose: Greska (", r, r < 0);
}

int TDravlink::LoRead(int fd, std::string &data, size_t length)
{
    std::string buffer;
    int r = LO_READ(m_handle.get(), m_conn, fd, buffer, length);
    // At the end of the object r is 0 and data is empty. An error leaves data empty too, so the
    // return value tells them apart.
    data = r > 0 ? buffer.substr(0, static_cast<size_t>(r)) : std::string();
    return reportLo("LoRead: Greska (", r, r < 0);
}

int TDravlink::LoWrite(int fd, const std::string &data)
{
    int r = LO_WRITE(m_handle.get(), m_conn, fd, data.data(), data.size());
    return reportLo("LoWrite: Greska (", r, r < 0);
}

int TDravlink::LoSeek(int fd, int offset, int whence)
{
    int r = LO_LSEEK(m_handle.get(), m_conn, fd, offset, whence);
    return reportLo("LoSeek: Greska (", r, r < 0);
}

unsigned int TDravlink::LoCreat()
{
    unsigned int r = LO_CREAT(m_handle.get(), m_conn, LoMode);
    return reportLo("LoCreat: Greska (", r, r == 0);
}

unsigned int TDravlink::LoCreate(unsigned int oid)
{
    // An oid of 0 lets the server choose one. A result of 0 means failure, for example when the
    // oid is already taken.
    unsigned int r = LO_CREATE(m_handle.get(), m_conn, oid);
    return reportLo("LoCreate: Greska (", r, r == 0);
}

int TDravlink::LoTell(int fd)
{
    int r = LO_TELL(m_handle.get(), m_conn, fd);
    return reportLo("LoTell: Greska (", r, r < 0, false);
}

int TDravlink::LoUnLink(unsigned int oid)
{
    int r = LO_UNLINK(m_handle.get(), m_conn, oid);
    return reportLo("LoUnLink: Greska (", r, r < 0);
}

unsigned int TDravlink::LoImport(const std::string &file)
{
    // The path is read by this process, not by the server.
    unsigned int r = LO_IMPORT(m_handle.get(), m_conn, file.c_str());
    return reportLo("LoImport: Greska (", r, r == 0);
}

int TDravlink::LoExport(unsigned int oid, const std::string &file)
{
    int r = LO_EXPORT(m_handle.get(), m_conn, oid, file.c_str());
    return reportLo("LoExport: Greska (", r, r < 0);
}

Value TDravlink::get(std::string_view name)
{
    if (sameName(name, "Handle"))
        return address(m_handle.get());
    // A closed connection reads as 0 here, while a missing library handle reads as Nil.
    if (sameName(name, "ConnId"))
        return Value(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_conn)));
    if (sameName(name, "Connected"))
        return Value(m_connected);
    if (sameName(name, "Pid"))
        return m_pid;
    if (sameName(name, "Ip"))
        return m_ip;
    if (sameName(name, "Types")) {
        // Built anew for each read, so changing the array does not change Types; set takes a whole
        // list back.
        Array a;
        for (const TypeEntry &t : Types)
            a.push_back(Value::array({Value(t.oid), Value(t.name)}));
        return Value::array(std::move(a));
    }
    if (sameName(name, "Tables")) {
        Array a;
        for (const TableEntry &t : Tables)
            a.push_back(Value::array({Value(t.schema), Value(t.table)}));
        return Value::array(std::move(a));
    }
    if (sameName(name, "Result"))
        return Result ? Value(Result) : Value();
    return Value();
}

bool TDravlink::set(std::string_view name, const Value &v)
{
    if (sameName(name, "Types")) {
        // The whole list is replaced, from pairs in the form get returns: the oid first, then the
        // name.
        Types.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            Value pair = v.at(i);
            Types.push_back({static_cast<unsigned int>(pair.at(0).toInt()), pair.at(1).toText()});
        }
        return true;
    }
    if (sameName(name, "Tables")) {
        Tables.clear();
        for (size_t i = 0; i < v.size(); ++i) {
            Value pair = v.at(i);
            Tables.push_back({pair.at(0).toText(), pair.at(1).toText()});
        }
        return true;
    }
    if (sameName(name, "Result")) {
        // An object of another type casts to null, so it clears Result, and true is still
        // returned.
        Result = std::dynamic_pointer_cast<TResult>(v.toObject());
        return true;
    }
    return false;
}

Value TDravlink::call(std::string_view m, const std::vector<Value> &args)
{
    // Missing arguments arrive as an empty text through textArg or as Nil through arg, so the
    // branches need no count of their own.
    auto is = [m](const char *name) { return sameName(m, name); };
    if (is("init")) {
        init();
        return Value(self());
    }
    if (is("connect"))
        return Value(connect(textArg(args, 0)));
    if (is("disconnect")) {
        disconnect();
        return Value(self());
    }
    if (is("reset"))
        return Value(reset());
    if (is("exec"))
        return Value(exec(textArg(args, 0)));
    if (is("escapeString"))
        return Value(escapeString(textArg(args, 0)));
    if (is("escapeByteaConn"))
        return Value(escapeByteaConn(textArg(args, 0)));
    if (is("escapeBytea"))
        return Value(escapeBytea(textArg(args, 0)));
    if (is("unescapeBytea"))
        return Value(unescapeBytea(textArg(args, 0)));
    if (is("makeEmptyPGResult")) {
        TResultPtr r = makeEmptyPGResult(static_cast<int>(arg(args, 0).toInt()));
        return r ? Value(r) : Value();
    }
    if (is("db"))
        return Value(db());
    if (is("user"))
        return Value(user());
    if (is("pass"))
        return Value(pass());
    if (is("host"))
        return Value(host());
    if (is("port"))
        return Value(port());
    if (is("options"))
        return Value(options());
    if (is("status"))
        return Value(status());
    if (is("errorMessage"))
        return Value(errorMessage());
    if (is("backendPID"))
        return Value(backendPID());
    return callAsync(m, args);
}

bool connectPrivately(const TDravlinkPtr &db, const std::vector<std::pair<std::string, std::string>> &keywords,
                      const std::string &password)
{
    std::vector<std::pair<std::string, std::string>> given = keywords;
    // Added last, because libpq keeps the later value of a repeated keyword. An empty password is
    // left out, which lets libpq use its own sources, such as the password file.
    if (!password.empty())
        given.emplace_back("password", password);
    return db->connectParams(given);
}

} // namespace dravlink
