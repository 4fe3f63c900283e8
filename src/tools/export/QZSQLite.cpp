#include "tools/export/QZSQLite.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "base/QZXSysPath.h"

namespace qz::tools::qzexport {

namespace {

WideString MessageOf(sqlite3* handle, int code) {
  if (handle != nullptr) return SysPathToWide(sqlite3_errmsg(handle));
  return SysPathToWide(sqlite3_errstr(code));
}

struct TConnectionCloser {
  void operator()(sqlite3* handle) const noexcept { sqlite3_close_v2(handle); }
};
using TConnection = std::unique_ptr<sqlite3, TConnectionCloser>;

// A connection with this tool's settings: extended result codes, no function with side effects
// in the file's schema, no write behind SQLite's back, and the busy time-out.
TConnection OpenConnection(const WideString& fileName, int flags, int busyTimeoutMs) {
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(WideToSysPath(fileName).c_str(), &handle, flags, nullptr);
  TConnection connection(handle);
  if (code != SQLITE_OK) throw ESQLiteError(MessageOf(handle, code));
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_timeout(handle, busyTimeoutMs);
  return connection;
}

// Reads the schema's version: the read that finds a journal to roll back or a log to take in.
int ReadSchemaVersion(sqlite3* handle) {
  return sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
}

}  // namespace

void CopyDatabase(const WideString& file, const WideString& target, int busyTimeoutMs) {
  TConnection source = OpenConnection(file, SQLITE_OPEN_READONLY, busyTimeoutMs);
  int code = ReadSchemaVersion(source.get());
  if (code == SQLITE_READONLY_ROLLBACK) {
    // A writer died in a transaction: what it changed is undone from its journal, which only a
    // connection that may write the file can do.
    source = OpenConnection(file, SQLITE_OPEN_READWRITE, busyTimeoutMs);
    code = ReadSchemaVersion(source.get());
  }
  if (code != SQLITE_OK) throw ESQLiteError(MessageOf(source.get(), code));
  TConnection copy = OpenConnection(
      target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, busyTimeoutMs);
  // A new file that a failure throws away needs neither a journal nor a sync.
  code = sqlite3_exec(copy.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr,
                      nullptr, nullptr);
  if (code != SQLITE_OK) throw ESQLiteError(MessageOf(copy.get(), code));
  sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
  if (backup == nullptr) throw ESQLiteError(MessageOf(copy.get(), SQLITE_ERROR));
  // All pages in one step: one read transaction from the first page to the last.
  const int step = sqlite3_backup_step(backup, -1);
  // The finish tells errors, not a copy that stopped short (a database still locked).
  code = sqlite3_backup_finish(backup);
  if (code != SQLITE_OK) throw ESQLiteError(MessageOf(copy.get(), code));
  if (step != SQLITE_DONE) throw ESQLiteError(MessageOf(nullptr, step));
  code = sqlite3_close(copy.release());
  if (code != SQLITE_OK) throw ESQLiteError(MessageOf(nullptr, code));
}

// ----- TSQLiteDatabase -------------------------------------------------------------------------

TSQLiteDatabase::~TSQLiteDatabase() {
  // Statements are freed before their connection, so the close succeeds; one that does not is
  // let go by SQLite when its last statement goes.
  if (FHandle != nullptr) sqlite3_close_v2(FHandle);
}

void TSQLiteDatabase::Open(const WideString& fileName, int busyTimeoutMs) {
  Close();
  FHandle = OpenConnection(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, busyTimeoutMs)
                .release();
}

void TSQLiteDatabase::Close() {
  if (FHandle == nullptr) return;
  const int code = sqlite3_close(FHandle);
  if (code != SQLITE_OK) throw ESQLiteError(MessageOf(FHandle, code));
  FHandle = nullptr;
}

void TSQLiteDatabase::Exec(std::string_view sql) {
  if (FHandle == nullptr) throw ESQLiteError(u"The database is not open");
  const std::string text(sql);
  char* error = nullptr;
  const int code = sqlite3_exec(FHandle, text.c_str(), nullptr, nullptr, &error);
  if (code != SQLITE_OK) {
    const WideString message = error != nullptr ? SysPathToWide(error) : MessageOf(FHandle, code);
    sqlite3_free(error);
    throw ESQLiteError(message);
  }
}

bool TSQLiteDatabase::AutoCommit() const {
  return FHandle == nullptr || sqlite3_get_autocommit(FHandle) != 0;
}

WideString TSQLiteDatabase::LastErrorMessage() const { return MessageOf(FHandle, SQLITE_ERROR); }

// ----- TSQLiteStatement ------------------------------------------------------------------------

TSQLiteStatement::TSQLiteStatement(TSQLiteDatabase& database, std::string_view sql)
    : FDatabase(database) {
  if (!database.Connected()) throw ESQLiteError(u"The database is not open");
  const int code = sqlite3_prepare_v2(database.Handle(), sql.data(), static_cast<int>(sql.size()),
                                      &FHandle, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(FHandle);
    FHandle = nullptr;
    RaiseLastError();
  }
}

TSQLiteStatement::~TSQLiteStatement() { sqlite3_finalize(FHandle); }

void TSQLiteStatement::RaiseLastError() const { throw ESQLiteError(FDatabase.LastErrorMessage()); }

void TSQLiteStatement::BindInt64(int index, int64_t value) {
  if (sqlite3_bind_int64(FHandle, index, value) != SQLITE_OK) RaiseLastError();
}

void TSQLiteStatement::BindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob64(FHandle, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    RaiseLastError();
  }
}

void TSQLiteStatement::BindText(int index, WideStringView text) {
  const std::string bytes = WideToSysPath(text);
  if (sqlite3_bind_text64(FHandle, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    RaiseLastError();
  }
}

bool TSQLiteStatement::Step() {
  const int code = sqlite3_step(FHandle);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // The statement's own failure; reset so that it can run again after a retry.
  const WideString message = FDatabase.LastErrorMessage();
  sqlite3_reset(FHandle);
  throw ESQLiteError(message);
}

void TSQLiteStatement::Reset() { sqlite3_reset(FHandle); }

bool TSQLiteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(FHandle, column) == SQLITE_NULL;
}

bool TSQLiteStatement::ColumnIsInteger(int column) const {
  return sqlite3_column_type(FHandle, column) == SQLITE_INTEGER;
}

int64_t TSQLiteStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(FHandle, column);
}

std::string_view TSQLiteStatement::ColumnBlob(int column) const {
  const void* bytes = sqlite3_column_blob(FHandle, column);
  const int size = sqlite3_column_bytes(FHandle, column);
  if (bytes == nullptr || size <= 0) return {};
  return {static_cast<const char*>(bytes), static_cast<size_t>(size)};
}

WideString TSQLiteStatement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(FHandle, column);
  const int size = sqlite3_column_bytes(FHandle, column);
  if (text == nullptr || size <= 0) return {};
  // Library texts are UTF-8; bytes that are not come back unchanged through the file-name
  // conversion, so a stored path names the same file.
  return SysPathToWide(
      std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(size)));
}

}  // namespace qz::tools::qzexport
