#pragma once

#include "dravlink/host.h"
#include "dravlink/pq.h"
#include "dravlink/tresult.h"
#include "dravlink/typegroup.h"
#include "dravlink/value.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravlink {

// One table that data sets and row writers may write (PGSCHEMAADD).
struct TableEntry
{
    std::string schema;
    std::string table;
};

// One database session. connect() loads the client library and disconnect() unloads it;
// every client call goes through the entry points of pq.h with the loaded library.
// Make it with New() (it must be owned by a shared pointer: its result sets refer back to it).
class TDravlink : public Object
{
public:
    static TDravlinkPtr New();
    ~TDravlink() override;

    std::string className() const override { return "TDravlink"; }
    Value get(std::string_view name) override;
    bool set(std::string_view name, const Value &v) override;
    Value call(std::string_view method, const std::vector<Value> &args) override;

    // Members written only by the class.
    PqLibrary *Handle() const { return m_handle.get(); }
    pg_conn *ConnId() const { return m_conn; }
    bool Connected() const { return m_connected; }
    Value Pid() const { return m_pid; }
    Value Ip() const { return m_ip; }
    // Members anyone may read and write.
    TypeTable Types;
    std::vector<TableEntry> Tables;
    TResultPtr Result;

    TDravlink &init();
    // Loads the client library and opens the session; true when it is open. A refused
    // connection is finished and forgotten; no message is shown.
    bool connect(const std::string &connInfo);
    // The same with keyword/value pairs handed to the client library as they are: a
    // password given so stays in memory, in no text and no file.
    bool connectParams(const std::vector<std::pair<std::string, std::string>> &keywords);
    bool setdbLogin(const std::string &host, const std::string &port, const std::string &options,
                    const std::string &tty, const std::string &dbName, const std::string &login,
                    const std::string &password);
    TDravlink &disconnect();
    bool reset();
    // Opens the lost session again (the server restarted), runs the session's "set"
    // statements again and calls the reconnect hooks; false while the server is away.
    // exec and execParams do this on their own, before anything is shown: a statement
    // that met a lost session (no result, or the server's fatal connection exception or
    // operator intervention) is shown as one box asking to repeat the action, and the
    // next statement runs on the new session. A session is lost also when the client
    // library's own failure leaves the connection gone, or when the server warned that it
    // ends the session (57P, after a crash of another server process or an immediate stop).
    bool reconnect();
    // True when the last statement (exec or execParams) failed because the session was lost.
    bool lastStatementLost() const { return m_lastLost; }
    // True when the session was open and the connection has broken.
    bool lost() const;
    // Called after every successful reconnect (to take session locks again); the id
    // removes the hook.
    int onReconnect(std::function<void()> hook);
    void removeReconnectHook(int id);

    // Runs one statement. A failure is shown at once: "Exec" with the client library's
    // error when no result came back, "Result:<status>" with the server's message otherwise.
    // Result holds the result (also a failed one) or nothing.
    bool exec(const std::string &sql);
    // The same for a statement made with values from outside (a template, a row writer):
    // the server refuses a text that holds more than one statement.
    bool execSingle(const std::string &sql);
    // Parameters as the client library takes them; an empty vector passes null, an absent
    // value passes a SQL NULL. Shows nothing; true when a result came back. report()
    // shows its failure as exec would.
    bool execParams(const std::string &command, int nParams, const std::vector<unsigned int> &paramTypes,
                    const std::vector<std::optional<std::string>> &paramValues,
                    const std::vector<int> &paramLengths, const std::vector<int> &paramFormats,
                    int resultFormat);
    // Shows the failure of the statement just run as exec does (the lost-session box,
    // one box for data busy on another session or out of statement time, "Exec" or
    // "Result:<status>"); true when it succeeded and nothing was shown.
    bool report(bool gotResult, const std::string &sql);
    // Shows the box of a failed result that waited too long (a lock another session
    // holds, a deadlock, the database's statement time); false, showing nothing, for
    // other failures.
    static bool reportWait(TResult &result);
    std::string escapeString(const std::string &text);
    std::string escapeByteaConn(const std::string &bytes);
    std::string escapeBytea(const std::string &bytes);
    std::string unescapeBytea(const std::string &text);
    TResultPtr makeEmptyPGResult(int status);

    std::string db();
    std::string user();
    std::string pass();
    std::string host();
    std::string port();
    std::string options();
    int status();
    std::string errorMessage();
    int backendPID();

    // Asynchronous calls, notifications and tracing, handed to the client library.
    bool connectStart(const std::string &connInfo);
    int connectPoll();
    int resetStart();
    int resetPoll();
    bool setnonblocking(bool on);
    bool isnonblocking();
    bool sendQuery(const std::string &sql);
    // A result set also when no result is pending (then made from none).
    TResultPtr getResult();
    int consumeInput();
    bool isBusy();
    bool flush();
    int socket();
    bool requestCancel();
    TDravlink &trace(FILE *stream);
    TDravlink &untrace();
    // The channel name of the next waiting notification; Nil when none is waiting.
    Value notify();

    // Large objects: each returns the client library's number; a failure is shown as
    // "<Method>: Greska (<number>) !" titled "Paznja" (LoTell's box has no title).
    static constexpr int LoMode = 393216; // read and write
    int LoOpen(unsigned int oid);
    int LoClose(int fd);
    // Reads up to `length` bytes into `data` (which gets as many bytes as were read).
    int LoRead(int fd, std::string &data, size_t length);
    int LoWrite(int fd, const std::string &data);
    int LoSeek(int fd, int offset, int whence);
    unsigned int LoCreat();
    unsigned int LoCreate(unsigned int oid);
    int LoTell(int fd);
    int LoUnLink(unsigned int oid);
    unsigned int LoImport(const std::string &file);
    int LoExport(unsigned int oid, const std::string &file);

    TDravlink();

private:
    bool run(const std::string &sql, bool single);
    bool loadForConnect();
    // Takes the client connection just made: open, or finished and forgotten.
    bool opened(pg_conn *conn);
    bool sessionLost(pg_result *res);
    static void receiveNotice(void *self, const pg_result *res);

    // Keeps a statement's result in Result and reconnects a lost session; true when a
    // result came back.
    bool take(pg_result *res);
    TResultPtr wrap(pg_result *result);
    std::shared_ptr<TDravlink> self();
    // Finishes the client connection, if any, and forgets it.
    void finish();
    // call() for the asynchronous calls, notifications, tracing and large objects.
    Value callAsync(std::string_view method, const std::vector<Value> &args);

    PqHandle m_handle;
    pg_conn *m_conn = nullptr;
    bool m_connected = false;
    bool m_lastLost = false;
    bool m_lastReconnected = false;
    // The server has said that it ends the session (a 57P notice).
    bool m_sessionEnded = false;
    PqNoticeReceiver m_passNotice = nullptr;
    std::vector<std::string> m_sessionSettings;
    std::vector<std::pair<int, std::function<void()>>> m_reconnectHooks;
    int m_lastHookId = 0;
    Value m_pid;
    Value m_ip;
    // The file that trace by name writes to, until untrace.
    std::unique_ptr<FILE, int (*)(FILE *)> m_traceFile{nullptr, &std::fclose};
};

// The statement that asks for the client's own address: "procpid" for servers of major
// version 8, "pid" for the others.
std::string clientAddressStatement(int majorVersion);

// `text` with the value of every password=... (and password '...') replaced by "*****",
// so that a connection string inside a statement is never shown in clear.
std::string maskPasswords(const std::string &text);

// Connects `db` with the keywords given and the password, handed to the client library
// as keyword/value pairs in memory (never in a connection text or a file); an empty
// password is not given at all. True when the connection is open.
bool connectPrivately(const TDravlinkPtr &db, const std::vector<std::pair<std::string, std::string>> &keywords,
                      const std::string &password);

} // namespace dravlink
