#include "ledger/sqlite/db.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifdef _WIN32
namespace {

bool sameFile(const BY_HANDLE_FILE_INFORMATION &one, const BY_HANDLE_FILE_INFORMATION &other)
{
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

} // namespace
#endif

bool Connection::fileMoved() const
{
#ifdef _WIN32
    // SQLite's Windows file layer does not answer SQLITE_FCNTL_HAS_MOVED: the file its handle
    // holds is compared with the one at the name, by volume and file index. A delete that
    // another handle's sharing let through leaves the file pending deletion until the last
    // handle closes, still at its name for a while: that counts as gone too.
    HANDLE held = INVALID_HANDLE_VALUE;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_WIN32_GET_HANDLE, &held) != SQLITE_OK || held == nullptr ||
        held == INVALID_HANDLE_VALUE)
        return false;
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(held, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        return true;
    BY_HANDLE_FILE_INFORMATION heldInfo{};
    if (!::GetFileInformationByHandle(held, &heldInfo))
        return false;
    if (heldInfo.nNumberOfLinks == 0)
        return true;
    const char *name = sqlite3_db_filename(m_db, "main");
    if (!name || !*name)
        return false;
    const std::filesystem::path file(std::u8string(reinterpret_cast<const char8_t *>(name)));
    // No access asked and every sharing allowed: the look neither disturbs SQLite's locks,
    // which belong to its own handle, nor is refused by its sharing.
    const HANDLE named = ::CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED;
    }
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    const bool moved = ::GetFileInformationByHandle(named, &namedInfo) && !sameFile(heldInfo, namedInfo);
    ::CloseHandle(named);
    return moved;
#else
    int moved = 0;
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
#endif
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
