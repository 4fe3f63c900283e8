// Writes a generated library file for timing qzexport: references, notes stored as RTF, a few
// attachment rows with their files, and the synchronisation and deletion-tracking tables that
// the export drops, filled as a library that has been in use for years fills them. The default
// scale makes a library of about 50 MB; the same seed and scale write the same library.
//
//   qzexportgen --out LIBRARY.qzl [--scale S] [--seed N]
//
// The attachments go to the folder "Attach" beside the library ("attach_dir" names it
// relatively). The library must not exist yet.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr, "usage: qzexportgen --out LIBRARY.qzl [--scale S] [--seed N]\n");
  return 2;
}

class TWriter {
 public:
  explicit TWriter(const std::string& file) {
    if (sqlite3_open(file.c_str(), &FDb) != SQLITE_OK) Fail("open");
  }
  ~TWriter() { sqlite3_close(FDb); }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "qzexportgen: %s\n  in %s\n", error ? error : "?", sql.c_str());
      std::exit(1);
    }
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(sql.c_str());
    return stmt;
  }
  void Run(sqlite3_stmt* stmt) {
    if (sqlite3_step(stmt) != SQLITE_DONE) Fail("insert");
    sqlite3_reset(stmt);
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "qzexportgen: %s: %s\n", what, sqlite3_errmsg(FDb));
    std::exit(1);
  }
  sqlite3* FDb = nullptr;
};

class TText {
 public:
  explicit TText(unsigned seed) : FRandom(seed) {}
  std::string Words(size_t count) {
    static const char* const kWords[] = {
        "citation", "library",  "reference", "analysis", "method",  "results", "model",
        "sample",   "evidence", "journal",   "review",   "theory",  "data",    "study",
        "effect",   "system",   "network",   "protein",  "climate", "policy",  "learning"};
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += kWords[FRandom() % std::size(kWords)];
    }
    return text;
  }
  unsigned Next() { return FRandom(); }

 private:
  std::mt19937 FRandom;
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* stmt, int index, const std::string& bytes) {
  sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  double scale = 1.0;
  unsigned seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atof(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      return Usage();
    }
  }
  if (out.empty() || scale <= 0) return Usage();
  if (fs::exists(out)) {
    std::fprintf(stderr, "qzexportgen: %s exists\n", out.c_str());
    return 1;
  }
  const auto count = [scale](int n) { return static_cast<int>(n * scale); };
  TText text(seed);
  TWriter db(out);
  db.Exec(
      "CREATE TABLE dbstrings(name TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE reference(id INTEGER PRIMARY KEY, title TEXT, author TEXT, abstract TEXT);"
      "CREATE TABLE note_content(item_id INTEGER, content BLOB);"
      "CREATE TABLE resource(id INTEGER PRIMARY KEY, type INTEGER, title TEXT, url TEXT);"
      "CREATE INDEX note_item ON note_content(item_id);"
      "INSERT INTO dbstrings VALUES ('db_id', '{6B3D1F5E-0C1A-4B8E-9F00-112233445566}'),"
      "  ('dbver', '7'), ('attach_dir', 'Attach');");
  db.Exec("BEGIN");

  sqlite3_stmt* reference = db.Prepare("INSERT INTO reference VALUES (?, ?, ?, ?)");
  for (int id = 1; id <= count(16000); ++id) {
    sqlite3_bind_int(reference, 1, id);
    BindText(reference, 2, text.Words(8));
    BindText(reference, 3, text.Words(3));
    BindText(reference, 4, text.Words(60));
    db.Run(reference);
  }
  sqlite3_finalize(reference);

  // Notes as the main application stores them when they are RTF already.
  sqlite3_stmt* note = db.Prepare("INSERT INTO note_content VALUES (?, ?)");
  for (int id = 1; id <= count(6500); ++id) {
    sqlite3_bind_int(note, 1, id);
    BindBlob(note, 2,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " +
                 text.Words(100 + text.Next() % 400) + "\\par}");
    db.Run(note);
  }
  sqlite3_finalize(note);

  const fs::path attach = fs::path(out).parent_path() / "Attach";
  fs::create_directories(attach);
  sqlite3_stmt* resource = db.Prepare("INSERT INTO resource VALUES (?, ?, ?, ?)");
  for (int id = 1; id <= count(2000); ++id) {
    const bool file = id % 20 == 0;
    sqlite3_bind_int(resource, 1, id);
    sqlite3_bind_int(resource, 2, file ? 4 : 1);
    BindText(resource, 3, text.Words(4));
    const std::string name = "paper" + std::to_string(id) + ".pdf";
    BindText(resource, 4, file ? "<AttachFilePath>\\" + name : "https://example.org/" + name);
    db.Run(resource);
    if (file) std::ofstream(attach / name, std::ios::binary) << "%PDF " << text.Words(2000);
  }
  sqlite3_finalize(resource);

  // What years of synchronisation leave behind: change lists and deleted items.
  for (const char* table : {"changedlist",
                            "changedlistmirror",
                            "changedlistserver",
                            "del_category",
                            "del_note",
                            "del_note_detail",
                            "del_note_mp_cates",
                            "del_note_mp_multiparts",
                            "del_note_mp_names",
                            "del_reference",
                            "del_reference_detail",
                            "del_reference_mp_cates",
                            "del_reference_mp_multiparts",
                            "del_reference_mp_names",
                            "del_relations",
                            "del_rel_note",
                            "del_rel_ref",
                            "del_resource",
                            "filelist",
                            "idmap",
                            "typenamemap",
                            "uploadlist"}) {
    db.Exec(std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, value TEXT)");
    sqlite3_stmt* row = db.Prepare(std::string("INSERT INTO ") + table + " VALUES (?, ?)");
    for (int id = 1; id <= count(2000); ++id) {
      sqlite3_bind_int(row, 1, id);
      BindText(row, 2, text.Words(20));
      db.Run(row);
    }
    sqlite3_finalize(row);
  }
  db.Exec("CREATE TABLE del_note_content(item_id INTEGER, content BLOB)");
  sqlite3_stmt* deleted = db.Prepare("INSERT INTO del_note_content VALUES (?, ?)");
  for (int id = 1; id <= count(3200); ++id) {
    sqlite3_bind_int(deleted, 1, id);
    BindBlob(deleted, 2, "{\\rtf1 " + text.Words(200 + text.Next() % 400) + "}");
    db.Run(deleted);
  }
  sqlite3_finalize(deleted);
  db.Exec("COMMIT");
  return 0;
}
