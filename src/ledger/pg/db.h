#pragma once

// A thin layer over libpq for the shared ledger's own use: a connection whose every
// statement has a deadline, statements with parameters, results read by row and column,
// and a transaction that is rolled back unless committed. Nothing here is part of the
// ledger's interface.

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace raffle::pg {

using Deadline = std::chrono::steady_clock::time_point;

// What a wait for the server does on this thread between short looks at its socket; empty
// (the default): nothing, the wait blocks. The ledger dispatches the interface's events
// there while a landing waits, so that the public screen does not stand still.
void setWhileWaiting(std::function<void()> callback);
const std::function<void()> &whileWaiting();
// The longest look at the socket between two calls of whileWaiting().
constexpr std::chrono::milliseconds waitSlice{10};

inline Deadline in(std::chrono::milliseconds wait)
{
    return std::chrono::steady_clock::now() + wait;
}

// What the server or libpq refused: the server's SQLSTATE (empty when the server said
// nothing, as when the connection broke), its message (the server's or libpq's words),
// and whether the connection is gone. A statement whose connection is gone may or may not
// have taken effect; its caller decides how to find out. A connection that could not be
// made also names the server it was for (see Connection::where), apart from the reason.
class Failure : public std::exception {
public:
    Failure(std::string sqlState, std::string message, bool connectionLost, std::string where = {})
        : m_sqlState(std::move(sqlState)), m_message(std::move(message)), m_connectionLost(connectionLost),
          m_where(std::move(where))
    {
    }
    const std::string &sqlState() const { return m_sqlState; }
    const std::string &message() const { return m_message; }
    bool connectionLost() const { return m_connectionLost; }
    const std::string &where() const { return m_where; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_sqlState;
    std::string m_message;
    bool m_connectionLost;
    std::string m_where;
};

// The parameters of a statement, $1 first: texts and numbers in the text format, bytes
// in the binary format (for bytea), or NULL.
class Params {
public:
    Params &text(std::string value);
    Params &integer(std::int64_t value) { return text(std::to_string(value)); }
    Params &boolean(bool value) { return text(value ? "t" : "f"); }
    Params &bytes(const QByteArray &value);
    Params &null();

    int count() const { return static_cast<int>(m_values.size()); }
    std::vector<const char *> values() const;
    std::vector<int> lengths() const;
    std::vector<int> formats() const;

private:
    std::vector<std::optional<std::string>> m_values;
    std::vector<int> m_formats;
};

// The rows a statement returned, in the text format.
class Result {
public:
    explicit Result(PGresult *result) : m_result(result) {}
    ~Result();
    Result(Result &&other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
    Result &operator=(Result &&) = delete;
    Result(const Result &) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    bool boolean(int row, int column) const;
    QByteArray bytes(int row, int column) const; // a bytea column

private:
    PGresult *m_result;
};

class Connection {
public:
    // Connects with libpq's key words, the first value of a "dbname" key word expanded as
    // a connection string. Blocks until the server answers or libpq gives up
    // (connect_timeout); call it off the interface thread. Throws Failure.
    static std::unique_ptr<Connection> open(const std::vector<std::pair<std::string, std::string>> &keywords);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs `sql` and returns its last result; with parameters, one statement through the
    // extended protocol, without, any number of statements. Throws Failure, and one with
    // connectionLost when the answer does not come by `deadline`: the connection is then
    // closed, so that the server ends what it was doing for it.
    Result exec(const std::string &sql, const Params &params, Deadline deadline);
    Result exec(const std::string &sql, Deadline deadline) { return exec(sql, Params(), deadline); }
    // The same for a statement run again and again (a landing's): prepared on the server under
    // `name` the first time this connection runs it, so that the server parses and plans it
    // once.
    Result execPrepared(const std::string &name, const std::string &sql, const Params &params, Deadline deadline);

    // Reads what the server sent unasked (a shutdown's notice): false once the connection
    // is gone.
    bool alive();

    // The server as "host:port/database", the host being the socket's folder for a local
    // connection; for the operator, never with the password.
    std::string where() const;
    // The password the connection was made with, to keep it out of any text shown.
    std::string password() const;

    // The server process of this connection and its start, which together name it even
    // after the server has restarted and reused the number.
    int backendPid() const;

private:
    explicit Connection(PGconn *conn) : m_conn(conn) {}
    // Sends what is queued and reads every result of the statement sent.
    Result answer(Deadline deadline);
    [[noreturn]] void lose(const std::string &message);
    void waitFor(short events, Deadline deadline);

    PGconn *m_conn;
    std::set<std::string> m_prepared;
};

// The server as "host:port/database" for a connection that could not be made, for the
// operator.
std::string whereOf(PGconn *conn);

// False for a connection string (key words or a URI) that libpq cannot read. libpq's
// message would quote the part it stumbled on, which may be a piece of the password: such a
// string is refused in the ledger's own words. A bare database name is readable.
bool readable(const std::string &connection);

// The password that a connection string (or URI) names, empty when it names none.
std::string passwordIn(const std::string &connection);

// `text` with every occurrence of `password` replaced, for a text that is shown.
std::string withoutPassword(std::string text, const std::string &password);

// BEGIN now; ROLLBACK when destroyed uncommitted, unless the connection is gone.
class Transaction {
public:
    Transaction(Connection &db, Deadline deadline);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Sends COMMIT. A Failure with connectionLost leaves the outcome unknown.
    void commit();

private:
    Connection &m_db;
    Deadline m_deadline;
    bool m_open = true;
};

} // namespace raffle::pg
