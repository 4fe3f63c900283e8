#include "tools/export/QZSQLite.h"

#include <sqlite3.h>

#include <string>

#include "base/QZXSysPath.h"

namespace qz::tools::qzexport {

namespace {

WideString MessageOf(sqlite3* handle, int code) {
  if (handle != nullptr) return SysPathToWide(sqlite3_errmsg(handle));
  return SysPathToWide(sqlite3_errstr(code));
}

}  // namespace

// ----- TSQLiteDatabase -------------------------------------------------------------------------

TSQLiteDatabase::~TSQLiteDatabase() {
  // Statements are freed before their connection, so the close succeeds; one that does not is
  // let go by SQLite when its last statement goes.
  if (FHandle != nullptr) sqlite3_close_v2(FHandle);
}

void TSQLiteDatabase::Open(const WideString& fileName, int busyTimeoutMs) {
  Close();
  sqlite3* handle = nullptr;
  const std::string name = WideToSysPath(fileName);
  const int code =
      sqlite3_open_v2(name.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (code != SQLITE_OK) {
    const WideString message = MessageOf(handle, code);
    sqlite3_close_v2(handle);
    throw ESQLiteError(message);
  }
  FHandle = handle;
  sqlite3_extended_result_codes(FHandle, 1);
  sqlite3_db_config(FHandle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(FHandle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_timeout(FHandle, busyTimeoutMs);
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
