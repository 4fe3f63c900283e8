#include "tools/export/udmBase.h"

#include "base/QZScopeGuard.h"
#include "foundation/files/uLoggerVex.h"

namespace qz::tools::qzexport {

void TdmAgentBase::OpenDatabase(const WideString& path) {
  Close();
  FDbId.clear();
  FDbVer = 0;
  auto close = OnScopeExit([this] { FConnection.Close(); });
  try {
    FConnection.Open(path, FBusyTimeoutMs);
  } catch (const ESQLiteError& e) {
    throw ELibraryFileError(u"Cannot open the library: " + e.Message());
  }
  // SQLite reads a damaged file page by page and fails only where it meets the damage; the
  // check meets it here, before anything was changed.
  WideString verdict;
  try {
    TSQLiteStatement check(FConnection, "PRAGMA quick_check");
    verdict = check.Step() ? check.ColumnText(0) : u"no answer";
  } catch (const ESQLiteError& e) {
    verdict = e.Message();
  }
  if (verdict != u"ok") {
    throw ELibraryFileError(u"The library is damaged: " + verdict);
  }
  try {
    FDbId = GetDbString(u"db_id");
  } catch (const ESQLiteError& e) {
    throw ELibraryFileError(u"Not a library: " + e.Message());
  }
  ReadDbVer();
  close.Release();
}

void TdmAgentBase::ReadDbVer() {
  const WideString text = GetDbString(u"dbver");
  int32_t value = 0;
  if (!TryStrToInt(text, value)) {
    throw ELibraryFileError(
        Format(u"The library has no valid \"dbver\" setting ('%s' is not a whole number)", {text}));
  }
  FDbVer = value;
}

void TdmAgentBase::LogError(const Exception* e, WideStringView prefix) {
  if (e == nullptr) return;
  WriteDebugLog(WideString(prefix) + u": " + e->Message());
}

void TdmAgentBase::StartTransaction() { FConnection.Exec("BEGIN IMMEDIATE"); }

void TdmAgentBase::CommitTransaction() { FConnection.Exec("COMMIT"); }

void TdmAgentBase::RollbackTransaction() noexcept {
  if (FConnection.AutoCommit()) return;
  try {
    FConnection.Exec("ROLLBACK");
  } catch (const Exception& e) {
    LogError(&e, u"Rollback");
  }
}

void TdmAgentBase::Close() { FConnection.Close(); }

WideString TdmAgentBase::GetDbString(WideStringView name) {
  TSQLiteStatement query(FConnection,
                         "SELECT [value] FROM dbstrings\r\n"
                         "WHERE\r\n"
                         "  [name] = :name");
  query.BindText(1, name);
  return query.Step() ? query.ColumnText(0) : WideString();
}

bool TdmAgentBase::ExecQuery(WideStringView name, std::string_view sql) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      FConnection.Exec(sql);
      return true;
    } catch (const Exception& e) {
      LogStatementError(name, e);
    }
  }
  return false;
}

bool TdmAgentBase::ExecDropTable(std::string_view tableName) {
  return ExecSQL("drop table " + std::string(tableName) + ";");
}

void TdmAgentBase::LogStatementError(WideStringView name, const Exception& e) {
  WriteDebugLog(u"---- ExecUniQuery(" + WideString(name) + u") Exception : " +
                AsciiToWide(e.ClassName()) + u" ---->>" + e.Message());
}

}  // namespace qz::tools::qzexport
