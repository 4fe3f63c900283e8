// Library files for the export tests, written through SQLite: the tables the export reads, a
// kept table, and the dropped ones with rows of their own; a byte-substitution table made from
// a seed; and the debug-log lines the code under test sends.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/QZProcessObject.h"
#include "foundation/encoding/QZXIconv.h"
#include "foundation/files/uLoggerVex.h"
#include "platform/WindowMessages.h"
#include "testsupport/TestSupport.h"
#include "tools/export/uExportMain.h"
#include "tools/export/uScrambledFile.h"

namespace qz::tools::qzexport::test {

namespace fs = std::filesystem;

// Runs SQL on the database file, created when missing; fails the test on an error.
inline void RunSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(code, SQLITE_OK) << message;
}

// The rows of a one-column query, as text.
inline std::vector<std::string> QueryColumn(const fs::path& file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const void* bytes = sqlite3_column_blob(stmt, 0);
      const int size = sqlite3_column_bytes(stmt, 0);
      rows.emplace_back(bytes ? static_cast<const char*>(bytes) : "", static_cast<size_t>(size));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

inline std::string HexBlob(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (char c : bytes) {
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out + "'";
}

inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Text written into every dropped table: it must not survive in the packed copy.
inline const std::string kDeletedSecret = "DELETED-NOTE-SECRET-4711";

struct TLibraryContents {
  std::map<std::string, std::string> Settings = {
      {"db_id", "{6B3D1F5E-0C1A-4B8E-9F00-112233445566}"}, {"dbver", "7"}, {"attach_dir", ""}};
  struct TResource {
    int64_t Id;
    int Type;
    std::string Url;
  };
  std::vector<TResource> Resources;
  // item_id and content; content "NULL" stands for a null note.
  std::vector<std::pair<int64_t, std::string>> Notes;
  // Whether to create the dropped tables at all.
  bool SyncTables = true;
  // The database's page size; 0: SQLite's default.
  int PageSize = 0;
};

// Writes a library file as Contents says, with the kept table "reference" besides.
inline void WriteLibrary(const fs::path& file, const TLibraryContents& contents) {
  std::string sql =
      (contents.PageSize > 0 ? "PRAGMA page_size=" + std::to_string(contents.PageSize) + ";" : "") +
      "BEGIN;"
      "CREATE TABLE dbstrings(name TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE resource(id INTEGER PRIMARY KEY, type INTEGER, title TEXT, url TEXT);"
      "CREATE TABLE note_content(item_id INTEGER, content BLOB);"
      "CREATE TABLE reference(id INTEGER PRIMARY KEY, title TEXT);"
      "INSERT INTO reference VALUES (1, 'On export'), (2, 'On packing');";
  for (const auto& [name, value] : contents.Settings) {
    sql += "INSERT INTO dbstrings VALUES (" + Quoted(name) + ", " + Quoted(value) + ");";
  }
  for (const auto& r : contents.Resources) {
    sql += "INSERT INTO resource VALUES (" + std::to_string(r.Id) + ", " + std::to_string(r.Type) +
           ", 'title " + std::to_string(r.Id) + "', " + Quoted(r.Url) + ");";
  }
  for (const auto& [item, content] : contents.Notes) {
    sql += "INSERT INTO note_content VALUES (" + std::to_string(item) + ", " +
           (content == "NULL" ? std::string("NULL") : HexBlob(content)) + ");";
  }
  if (contents.SyncTables) {
    for (std::string_view table : kDroppedTables) {
      if (table == "dbstrings") continue;
      sql += "CREATE TABLE " + std::string(table) + "(x);";
      sql += "INSERT INTO " + std::string(table) + " VALUES (" + Quoted(kDeletedSecret) + ");";
    }
  }
  RunSql(file, sql + "COMMIT;");
}

// A random byte-substitution table (entry b: the plain byte of stored byte b).
inline TByteTable GeneratedTable(unsigned seed) {
  TByteTable table;
  std::iota(table.begin(), table.end(), 0);
  std::mt19937 random(seed);
  std::shuffle(table.begin(), table.end(), random);
  return table;
}

// Plain bytes stored through Table: every byte p becomes the b with Table[b] == p.
inline std::string Substitute(const std::string& plain, const TByteTable& table) {
  uint8_t stored[256];
  for (int b = 0; b < 256; ++b) stored[table[b]] = static_cast<uint8_t>(b);
  std::string out = plain;
  for (char& c : out) c = static_cast<char>(stored[static_cast<uint8_t>(c)]);
  return out;
}

// The debug-log lines sent while the object lives (the logger's start line left out).
class TDebugLogCapture {
 public:
  TDebugLogCapture()
      : FWindows(MakeWindows(FLines)),
        FLent(ProcessLoggerVex, std::make_unique<TLoggerVex>(FWindows, false)) {
    FLines->clear();
  }
  const std::vector<std::string>& Lines() const { return *FLines; }

 private:
  static std::shared_ptr<platform::TMemoryWindowMessages> MakeWindows(
      std::shared_ptr<std::vector<std::string>>& lines) {
    SetSystemAnsiCodePage(1252);
    lines = std::make_shared<std::vector<std::string>>();
    auto windows = std::make_shared<platform::TMemoryWindowMessages>();
    windows->AddWindow(u"TFormVex", u"DebuggerVex",
                       [lines](const platform::TWindowMessage& m) -> platform::LRESULT {
                         const size_t lf = m.CopyData.find('\n');
                         lines->push_back(m.CopyData.substr(lf + 1, m.CopyData.size() - lf - 2));
                         return 1;
                       });
    return windows;
  }

  std::shared_ptr<std::vector<std::string>> FLines;
  std::shared_ptr<platform::TMemoryWindowMessages> FWindows;
  TScopedProcessObject<TLoggerVex> FLent;
};

}  // namespace qz::tools::qzexport::test
