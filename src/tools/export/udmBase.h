// The export tool's connection to one library file: opening it (with the library's "db_id" and
// "dbver"), reading its settings, and running statements that are retried and logged instead of
// raising. Every failed statement goes to the debug-log viewer as
//   "---- ExecUniQuery(<statement name>) Exception : <class> ---->><message>".
#pragma once

#include <cstdint>
#include <string_view>

#include "base/QZXBase.h"
#include "tools/export/QZSQLite.h"

namespace qz::tools::qzexport {

// A library file that cannot be exported: not a library, damaged, or missing a setting the
// export needs. The message says why; the caller names the file.
QZ_DECLARE_EXCEPTION(ELibraryFileError, Exception);

// The name under which the general statements are logged.
inline constexpr char16_t kSqlExecutorName[] = u"uqSqlExecutor";

class TdmAgentBase {
 public:
  // BusyTimeoutMs: how long a statement waits for a database another process holds.
  explicit TdmAgentBase(int busyTimeoutMs = 30000) : FBusyTimeoutMs(busyTimeoutMs) {}
  virtual ~TdmAgentBase() = default;
  TdmAgentBase(const TdmAgentBase&) = delete;
  TdmAgentBase& operator=(const TdmAgentBase&) = delete;

  // Opens the library (closing one open before), checks that SQLite finds it sound, and reads
  // "db_id" and "dbver". A file SQLite cannot open or finds damaged, one without the settings
  // table, and one whose "dbver" is missing or not a whole number raise ELibraryFileError; the
  // connection is closed again then.
  virtual void OpenDatabase(const WideString& path);
  // Writes Prefix + ": " + the message to the debug log; nothing without an exception.
  virtual void LogError(const Exception* e, WideStringView prefix);
  virtual void StartTransaction();
  virtual void CommitTransaction();
  // Undoes the open transaction; nothing when SQLite has ended it already. Raises nothing.
  virtual void RollbackTransaction() noexcept;
  void Close();

  // The value of the library setting Name, empty when there is none.
  WideString GetDbString(WideStringView name);
  // Runs Sql (named Name in the log); a failure is logged and the statement tried again, three
  // times in all. True when a try succeeded; raises nothing.
  bool ExecQuery(WideStringView name, std::string_view sql);
  // ExecQuery of the general statement.
  bool ExecSQL(std::string_view sql) { return ExecQuery(kSqlExecutorName, sql); }
  // "drop table <name>;"
  bool ExecDropTable(std::string_view tableName);

  int BusyTimeoutMs() const noexcept { return FBusyTimeoutMs; }
  const WideString& DbId() const noexcept { return FDbId; }
  int32_t DbVer() const noexcept { return FDbVer; }
  TSQLiteDatabase& Connection() noexcept { return FConnection; }

 protected:
  // The debug-log line of a failed statement.
  void LogStatementError(WideStringView name, const Exception& e);

 private:
  void ReadDbVer();

  int FBusyTimeoutMs;
  TSQLiteDatabase FConnection;
  WideString FDbId;
  int32_t FDbVer = 0;
};

}  // namespace qz::tools::qzexport
