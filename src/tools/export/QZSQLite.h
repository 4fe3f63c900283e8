// A thin layer over SQLite's C interface for the export tool: a connection to an existing
// database file and prepared statements, each freed with its owner. Every failure raises
// ESQLiteError with SQLite's own message.
//
// A library file comes from outside, so a connection is opened in SQLite's defensive mode with
// the schema untrusted: the file's views and triggers cannot call functions with side effects,
// and statements cannot write the file's pages behind SQLite's back.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/QZXBase.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qz::tools::qzexport {

QZ_DECLARE_EXCEPTION(ESQLiteError, Exception);

class TSQLiteDatabase {
 public:
  TSQLiteDatabase() = default;
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Opens the existing file for reading and writing; a missing file is an error, never created.
  // A busy database is waited for up to BusyTimeoutMs per statement.
  void Open(const WideString& fileName, int busyTimeoutMs);
  // Closes the connection; every statement must have been freed. Closing a closed one does
  // nothing.
  void Close();
  bool Connected() const noexcept { return FHandle != nullptr; }

  // Runs one or more statements that answer no rows.
  void Exec(std::string_view sql);
  // True outside an explicit transaction (SQLite ends a transaction itself after some errors).
  bool AutoCommit() const;
  // SQLite's message of the last failure on this connection.
  WideString LastErrorMessage() const;

  sqlite3* Handle() const noexcept { return FHandle; }

 private:
  sqlite3* FHandle = nullptr;
};

// Copies the database File into the new file Target as SQLite reads File now, in one read
// transaction: the copy holds one committed state whatever other connections write meanwhile,
// with the commits that File's write-ahead log holds and without the changes of a transaction
// that a killed writer left in File's journal. File is only read, unless such a journal must
// first be rolled back into it, which SQLite does for whatever opens it next. A database that
// another connection holds is waited for up to BusyTimeoutMs. Raises ESQLiteError.
void CopyDatabase(const WideString& file, const WideString& target, int busyTimeoutMs);

class TSQLiteStatement {
 public:
  TSQLiteStatement(TSQLiteDatabase& database, std::string_view sql);
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

  // Parameters are numbered from 1.
  void BindInt64(int index, int64_t value);
  void BindBlob(int index, std::string_view bytes);
  void BindText(int index, WideStringView text);
  // Runs to the next row: true when there is one, false when the statement is done.
  bool Step();
  // Makes the statement ready to run again; the bindings stay.
  void Reset();

  // Columns are numbered from 0. A NULL reads as 0, as empty bytes and as empty text.
  bool ColumnIsNull(int column) const;
  bool ColumnIsInteger(int column) const;
  int64_t ColumnInt64(int column) const;
  // The bytes stay valid until the next Step, Reset or column read of another kind.
  std::string_view ColumnBlob(int column) const;
  WideString ColumnText(int column) const;

 private:
  [[noreturn]] void RaiseLastError() const;
  TSQLiteDatabase& FDatabase;
  sqlite3_stmt* FHandle = nullptr;
};

}  // namespace qz::tools::qzexport
