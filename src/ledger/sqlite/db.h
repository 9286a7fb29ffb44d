#pragma once

// A thin layer over the SQLite C API for the ledger's own use: a connection, prepared
// statements and a write transaction that throw Failure with SQLite's result code and the
// system error behind it. Nothing here is part of the ledger's interface.

#include <QByteArray>

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace raffle::sqlite {

// What SQLite refused, as it said it: the extended result code, the errno of the system
// call behind it (0 when none), and its English message (UTF-8).
class Failure : public std::exception {
public:
    Failure(int code, int systemError, std::string message)
        : m_code(code), m_systemError(systemError), m_message(std::move(message))
    {
    }
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    int systemError() const { return m_systemError; }
    const std::string &message() const { return m_message; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    int m_code;
    int m_systemError;
    std::string m_message;
};

class Connection {
public:
    // Opens `file` with the given SQLITE_OPEN_* flags; throws Failure when SQLite cannot.
    Connection(const std::filesystem::path &file, int flags);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }

    // Runs one or more statements that return nothing the caller needs.
    void execute(const char *sql);
    // The first column of the first row of a statement that returns one value.
    std::int64_t integer(const char *sql);
    std::string text(const char *sql);

    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

    // True when the main file is no longer the one at its name: deleted, renamed, or
    // replaced by another under the name. Writes would then go into a file nobody finds.
    bool fileMoved() const;

    // The connection's last error as a Failure.
    [[noreturn]] void fail(int code) const;

private:
    sqlite3 *m_db = nullptr;
};

class Statement {
public:
    Statement(const Connection &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters count from 1, as in SQL.
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, const std::string &utf8);
    Statement &bindBlob(int index, const QByteArray &bytes);
    Statement &bindNull(int index);

    // Steps once: true with a row to read, false when the statement is done.
    bool step();
    // Steps to the end, for a statement that returns no rows.
    void run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    // Columns count from 0, as in SQLite.
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    QByteArray blob(int column) const;

private:
    const Connection &m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// BEGIN IMMEDIATE: the write lock is taken at once, waiting at most the busy timeout,
// so a busy file fails here and not halfway through the writes. Rolled back unless
// committed.
class Transaction {
public:
    explicit Transaction(Connection &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_db;
    bool m_open = true;
};

} // namespace raffle::sqlite
