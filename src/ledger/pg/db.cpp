/*
 * Runs SQL over libpq without blocking past a deadline. A statement goes out through exec or
 * execPrepared, answer flushes it and collects its results, and waitFor does the waiting in
 * between. Errors are thrown as Failure, whose last argument tells whether the connection is lost;
 * once it is, m_conn is null and further statements are refused. Passwords are replaced in
 * messages from the server and libpq before they are thrown. Transaction wraps BEGIN and COMMIT
 * around statements and rolls back if it is destroyed uncommitted.
 */
#include "ledger/pg/db.h"

#include "ledger/libpq.h"

#include "platform/sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace raffle::pg {

namespace {

// libpq, loaded by Connection::open before any connection or result exists. Should a call
// come without it all the same, it fails as a lost connection whose reason names the
// missing library, as a connection attempt without it does, instead of following a null
// pointer.
const LibPq &pq()
{
    const LibPq *library = libPq();
    if (!library)
        throw Failure({}, libPqProblem(), true);
    return *library;
}

// The first line of libpq's message, without "connection to server ... failed: ", which
// names the server in its own way (the caller says where).
std::string reasonOf(const char *message)
{
    std::string text = message ? message : "";
    if (const std::size_t end = text.find('\n'); end != std::string::npos)
        text.erase(end);
    const std::string failed = "failed: ";
    // The prefix is cut only from messages that begin this way: "connection to server at ...
    // failed: Connection refused" becomes "Connection refused", while another message containing
    // "failed: " stays whole.
    if (text.rfind("connection to server", 0) == 0) {
        if (const std::size_t at = text.find(failed); at != std::string::npos)
            text.erase(0, at + failed.size());
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return text.empty() ? "no answer" : text;
}

// The errors after which the server has closed the session: the connection's own (class
// 08) and those of a server shutting down or crashed (57P01 to 57P03).
bool endsSession(const std::string &sqlState)
{
    return sqlState.rfind("08", 0) == 0 || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03";
}

} // namespace

// ---- Params -------------------------------------------------------------------------------

Params &Params::text(std::string value)
{
    // m_values and m_formats grow together, since libpq pairs them by index; format 0 is text and
    // 1 is binary.
    m_values.emplace_back(std::move(value));
    m_formats.push_back(0);
    return *this;
}

Params &Params::bytes(const QByteArray &value)
{
    m_values.emplace_back(std::string(value.constData(), static_cast<std::size_t>(value.size())));
    m_formats.push_back(1);
    return *this;
}

Params &Params::null()
{
    m_values.emplace_back(std::nullopt);
    m_formats.push_back(0);
    return *this;
}

std::vector<const char *> Params::values() const
{
    // The pointers lead into m_values, so they hold only while this Params lives and is not added
    // to. A null pointer sends SQL NULL, which is not the same as an empty text.
    std::vector<const char *> values;
    for (const std::optional<std::string> &value : m_values)
        values.push_back(value ? value->c_str() : nullptr);
    return values;
}

std::vector<int> Params::lengths() const
{
    // libpq needs the length for binary values, which may contain zero bytes; it ignores it for
    // texts and NULL.
    std::vector<int> lengths;
    for (const std::optional<std::string> &value : m_values)
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    return lengths;
}

std::vector<int> Params::formats() const
{
    return m_formats;
}

// ---- Result -------------------------------------------------------------------------------

Result::~Result()
{
    // Asks libPq() rather than pq(), which can throw, and an exception leaving a destructor would
    // end the program.
    if (const LibPq *library = libPq())
        library->PQclear(m_result);
}

int Result::rows() const
{
    return pq().PQntuples(m_result);
}

bool Result::isNull(int row, int column) const
{
    return pq().PQgetisnull(m_result, row, column) != 0;
}

std::string Result::text(int row, int column) const
{
    // A NULL field reads as an empty text here, as 0 in integer() and as false in boolean();
    // isNull() tells them apart.
    return std::string(pq().PQgetvalue(m_result, row, column),
                       static_cast<std::size_t>(pq().PQgetlength(m_result, row, column)));
}

std::int64_t Result::integer(int row, int column) const
{
    return std::strtoll(pq().PQgetvalue(m_result, row, column), nullptr, 10);
}

bool Result::boolean(int row, int column) const
{
    return pq().PQgetvalue(m_result, row, column)[0] == 't';
}

QByteArray Result::bytes(int row, int column) const
{
    // bytea in the text format is "\x" and two hex digits per byte.
    const char *value = pq().PQgetvalue(m_result, row, column);
    const int length = pq().PQgetlength(m_result, row, column);
    if (length < 2 || value[0] != '\\' || value[1] != 'x')
        return {};
    // For "\x4a4b" the length is 6, and the 4 digits after the prefix give 2 bytes. fromRawData
    // only borrows libpq's buffer, but fromHex makes a new array, so the returned bytes outlive
    // the Result.
    return QByteArray::fromHex(QByteArray::fromRawData(value + 2, length - 2));
}

// ---- Connection ---------------------------------------------------------------------------

std::unique_ptr<Connection> Connection::open(const std::vector<std::pair<std::string, std::string>> &keywords)
{
    std::vector<const char *> names;
    std::vector<const char *> values;
    for (const auto &[name, value] : keywords) {
        names.push_back(name.c_str());
        values.push_back(value.c_str());
    }
    // libpq finds the end of both arrays by a null entry. The other pointers lead into `keywords`,
    // which must stay unchanged until the connect returns.
    names.push_back(nullptr);
    values.push_back(nullptr);
    // A kiosk without the client library cannot reach the server; it says so, and keeps
    // trying like it does for a server that is away.
    if (!libPq())
        throw Failure({}, libPqProblem(), true);
    // The final 1 lets libpq expand a dbname that is itself a connection string or URI.
    PGconn *conn = pq().PQconnectdbParams(names.data(), values.data(), 1);
    if (!conn)
        throw Failure({}, "out of memory", true);
    if (pq().PQstatus(conn) != CONNECTION_OK) {
        // Message, password and place are read from the connection, so the Failure is built before
        // PQfinish frees it. A failed connection must be finished too.
        Failure failure({}, withoutPassword(reasonOf(pq().PQerrorMessage(conn)), pq().PQpass(conn)), true,
                        whereOf(conn));
        pq().PQfinish(conn);
        throw failure;
    }
    // Every wait is then the ledger's own, with its deadline (see exec).
    pq().PQsetnonblocking(conn, 1);
    return std::unique_ptr<Connection>(new Connection(conn));
}

Connection::~Connection()
{
    if (const LibPq *library = libPq())
        library->PQfinish(m_conn);
}

void Connection::lose(const std::string &message)
{
    // Closing the socket is what tells the server to give up the session: a transaction
    // not yet committed is rolled back.
    const std::string text = withoutPassword(message, password());
    // The password has to be read before this, as password() is empty once m_conn is null. This
    // method ends in a throw, and its callers count on not getting control back.
    pq().PQfinish(m_conn);
    m_conn = nullptr;
    throw Failure({}, text, true);
}

namespace {

// Each thread has its own callback: one set on the interface thread is not called during waits on
// a worker thread.
thread_local std::function<void()> betweenLooks;

} // namespace

void setWhileWaiting(std::function<void()> callback)
{
    betweenLooks = std::move(callback);
}

const std::function<void()> &whileWaiting()
{
    return betweenLooks;
}

void Connection::waitFor(short events, Deadline deadline)
{
    for (;;) {
        // Worked out again on each round from the fixed deadline, so many short waits cannot add
        // up to more than the time allowed.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            lose("no answer in time");
        // With a callback the wait is cut into slices of at most waitSlice, and the callback runs
        // after each slice that brings nothing. It runs while a statement is under way, so it must
        // not send another on this connection.
        if (betweenLooks)
            left = std::min(left, waitSlice);
        const int ready = platform::waitForSocket(pq().PQsocket(m_conn), events, static_cast<int>(left.count()));
        if (ready > 0)
            return;
        if (ready < 0)
            lose("poll failed");
        if (betweenLooks)
            betweenLooks();
    }
}

Result Connection::exec(const std::string &sql, const Params &params, Deadline deadline)
{
    if (!m_conn || pq().PQstatus(m_conn) != CONNECTION_OK)
        throw Failure({}, "no connection", true);
    int sent = 0;
    // Without parameters the simple protocol is used, which accepts several statements in one
    // string, such as two SETs parted by a semicolon. The form with parameters takes a single
    // statement.
    if (params.count() == 0) {
        sent = pq().PQsendQuery(m_conn, sql.c_str());
    } else {
        const std::vector<const char *> values = params.values();
        const std::vector<int> lengths = params.lengths();
        const std::vector<int> formats = params.formats();
        // The null types leave the server to infer each parameter's type. The final 0 asks for
        // results as text, which Result's readers rely on.
        sent = pq().PQsendQueryParams(m_conn, sql.c_str(), params.count(), nullptr, values.data(), lengths.data(),
                                      formats.data(), 0);
    }
    if (!sent)
        lose(reasonOf(pq().PQerrorMessage(m_conn)));
    return answer(deadline);
}

Result Connection::execPrepared(const std::string &name, const std::string &sql, const Params &params,
                                Deadline deadline)
{
    if (!m_conn || pq().PQstatus(m_conn) != CONNECTION_OK)
        throw Failure({}, "no connection", true);
    // A statement is prepared once per connection. For a name already known `sql` is not looked
    // at, so a name must stand for the same SQL throughout.
    if (!m_prepared.contains(name)) {
        if (!pq().PQsendPrepare(m_conn, name.c_str(), sql.c_str(), params.count(), nullptr))
            lose(reasonOf(pq().PQerrorMessage(m_conn)));
        answer(deadline);
        // Recorded only after the server accepted it: if answer throws, the next call prepares the
        // statement again.
        m_prepared.insert(name);
    }
    const std::vector<const char *> values = params.values();
    const std::vector<int> lengths = params.lengths();
    const std::vector<int> formats = params.formats();
    if (!pq().PQsendQueryPrepared(m_conn, name.c_str(), params.count(), values.data(), lengths.data(), formats.data(),
                                  0))
        lose(reasonOf(pq().PQerrorMessage(m_conn)));
    return answer(deadline);
}

Result Connection::answer(Deadline deadline)
{
    // PQflush gives 1 while data is still unsent. Input is read as well, because a server blocked
    // on its own output might otherwise stop taking ours.
    for (int flushed = pq().PQflush(m_conn); flushed != 0; flushed = pq().PQflush(m_conn)) {
        if (flushed < 0)
            lose(reasonOf(pq().PQerrorMessage(m_conn)));
        waitFor(platform::socketReadable | platform::socketWritable, deadline);
        if (!pq().PQconsumeInput(m_conn))
            lose(reasonOf(pq().PQerrorMessage(m_conn)));
    }

    // Every result is read, so that the connection is ready for the next statement; the
    // first error, or else the last result, is the answer.
    PGresult *answer = nullptr;
    PGresult *error = nullptr;
    for (;;) {
        // PQgetResult would block while libpq is busy, outside the deadline, so input is awaited
        // here first.
        while (pq().PQisBusy(m_conn)) {
            waitFor(platform::socketReadable, deadline);
            if (!pq().PQconsumeInput(m_conn)) {
                pq().PQclear(answer);
                pq().PQclear(error);
                lose(reasonOf(pq().PQerrorMessage(m_conn)));
            }
        }
        PGresult *result = pq().PQgetResult(m_conn);
        if (!result)
            break;
        const ExecStatusType status = pq().PQresultStatus(result);
        // Of two errors the first is kept and the second cleared below. Of three successful
        // statements, the third one's result remains.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !error) {
            error = result;
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            pq().PQclear(answer);
            answer = result;
        } else {
            pq().PQclear(result);
        }
    }
    if (!error)
        return Result(answer);
    pq().PQclear(answer);
    // State and message point into `error`, so both are copied to strings before it is cleared.
    const char *state = pq().PQresultErrorField(error, PG_DIAG_SQLSTATE);
    const std::string sqlState = state ? state : "";
    const std::string message = withoutPassword(reasonOf(pq().PQresultErrorMessage(error)), password());
    pq().PQclear(error);
    // A violated unique constraint (23505) leaves the connection usable and m_conn in place; 57P01
    // closes it here, so the next statement fails at once with "no connection".
    const bool lost = pq().PQstatus(m_conn) != CONNECTION_OK || endsSession(sqlState);
    if (lost) {
        pq().PQfinish(m_conn);
        m_conn = nullptr;
    }
    throw Failure(sqlState, message, lost);
}

bool Connection::alive()
{
    if (!m_conn)
        return false;
    // Reads what has already arrived, such as the server's closing of the socket, without sending
    // a query.
    if (pq().PQconsumeInput(m_conn) && pq().PQstatus(m_conn) == CONNECTION_OK)
        return true;
    pq().PQfinish(m_conn);
    m_conn = nullptr;
    return false;
}

std::string Connection::where() const
{
    return whereOf(m_conn);
}

std::string Connection::password() const
{
    const char *password = m_conn ? pq().PQpass(m_conn) : nullptr;
    return password ? password : "";
}

int Connection::backendPid() const
{
    return m_conn ? pq().PQbackendPID(m_conn) : 0;
}

std::string whereOf(PGconn *conn)
{
    // A std::string must not be built from a null pointer, so a missing part becomes empty. The
    // whole reads like "db:5432/raffle".
    const auto value = [](const char *text) { return std::string(text ? text : ""); };
    if (!conn)
        return {};
    return value(pq().PQhost(conn)) + ":" + value(pq().PQport(conn)) + "/" + value(pq().PQdb(conn));
}

bool readable(const std::string &connection)
{
    const bool uri = connection.rfind("postgresql://", 0) == 0 || connection.rfind("postgres://", 0) == 0;
    // A text with neither a URI prefix nor "=" is a plain database name to libpq, so there is
    // nothing to parse.
    if (!uri && connection.find('=') == std::string::npos)
        return true;
    // Without libpq the string cannot be read; the connection attempt then says why.
    if (!libPq())
        return true;
    char *error = nullptr;
    PQconninfoOption *options = pq().PQconninfoParse(connection.c_str(), &error);
    pq().PQfreemem(error);
    pq().PQconninfoFree(options);
    return options != nullptr;
}

std::string passwordIn(const std::string &connection)
{
    std::string password;
    if (!libPq())
        return password;
    PQconninfoOption *options = pq().PQconninfoParse(connection.c_str(), nullptr);
    // The array ends with an entry whose keyword is null. A string that cannot be parsed gives a
    // null array, so the loop is skipped and the password stays empty.
    for (PQconninfoOption *option = options; option && option->keyword; ++option) {
        if (std::string(option->keyword) == "password" && option->val)
            password = option->val;
    }
    pq().PQconninfoFree(options);
    return password;
}

std::string withoutPassword(std::string text, const std::string &password)
{
    // An empty password would be found at every position, and the loop below would never end.
    if (password.empty())
        return text;
    // The search goes on after the three stars, so a password of "*" does not match the ones just
    // put in.
    for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
        text.replace(at, password.size(), "***");
    return text;
}

// ---- Transaction --------------------------------------------------------------------------

Transaction::Transaction(Connection &db, Deadline deadline) : m_db(db), m_deadline(deadline)
{
    // If BEGIN throws, the object was never constructed and its destructor does not run, so no
    // ROLLBACK is sent.
    m_db.exec("BEGIN", m_deadline);
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        // Uses the transaction's own deadline. If that has passed, the wait gives up and closes
        // the connection, which also makes the server roll back.
        m_db.exec("ROLLBACK", m_deadline);
    } catch (const Failure &) {
        // A connection that is gone has rolled back on the server.
    }
}

void Transaction::commit()
{
    // Cleared before the COMMIT, so that a failed one is not followed by a ROLLBACK. When the
    // connection is lost while waiting for the answer, the commit may still have taken effect on
    // the server.
    m_open = false;
    m_db.exec("COMMIT", m_deadline);
}

} // namespace raffle::pg
