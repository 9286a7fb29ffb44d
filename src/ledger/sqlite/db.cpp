#include "ledger/sqlite/db.h"

#include "platform/files.h"

namespace raffle::sqlite {

Connection::Connection(const std::filesystem::path &file, int flags)
{
    const std::u8string name = file.u8string();
    const int rc = sqlite3_open_v2(reinterpret_cast<const char *>(name.c_str()), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The handle exists even when the open failed; it carries the reason.
        Failure failure(m_db ? sqlite3_extended_errcode(m_db) : rc, m_db ? sqlite3_system_errno(m_db) : 0,
                        m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw failure;
    }
    sqlite3_extended_result_codes(m_db, 1);
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

bool Connection::fileMoved() const
{
    // SQLite's Windows file layer does not answer SQLITE_FCNTL_HAS_MOVED but hands out its
    // handle, whose file is compared with the one at the name; the other layers answer.
    void *held = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_WIN32_GET_HANDLE, &held) == SQLITE_OK) {
        const char *name = sqlite3_db_filename(m_db, "main");
        return name && *name && platform::heldFileGone(held, std::u8string(reinterpret_cast<const char8_t *>(name)));
    }
    int moved = 0;
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

void Connection::fail(int code) const
{
    const int extended = sqlite3_extended_errcode(m_db);
    // The connection's last error belongs to the call that failed when their primary
    // codes agree; otherwise the code alone is all that is known.
    if ((extended & 0xff) == (code & 0xff))
        throw Failure(extended, sqlite3_system_errno(m_db), sqlite3_errmsg(m_db));
    throw Failure(code, 0, sqlite3_errstr(code));
}

void Connection::execute(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

std::int64_t Connection::integer(const char *sql)
{
    Statement statement(*this, sql);
    return statement.step() ? statement.integer(0) : 0;
}

std::string Connection::text(const char *sql)
{
    Statement statement(*this, sql);
    return statement.step() ? statement.text(0) : std::string();
}

Statement::Statement(const Connection &db, const char *sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &m_statement, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement &Statement::bind(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

Statement &Statement::bind(int index, const std::string &utf8)
{
    const int rc = sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &bytes)
{
    // SQLITE_STATIC: the bytes outlive the statement's step, which is where they are read.
    const int rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                       SQLITE_STATIC);
    if (rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK)
        m_db.fail(rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail(rc);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

QByteArray Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? QByteArray(bytes, size) : QByteArray();
}

Transaction::Transaction(Connection &db) : m_db(db)
{
    m_db.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // A failed statement may already have ended the transaction; then there is nothing
    // left to roll back.
    if (m_open && !sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.execute("COMMIT");
    m_open = false;
}

} // namespace raffle::sqlite
