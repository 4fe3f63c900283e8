/*
 * Runs whole exports of small SQLite libraries built in a scratch folder and checks what ends up
 * beside the library, what the packer was handed, what was logged and which errors were raised. A
 * test fills the fixture's contents, writes the library, calls Export and then reads the "kept"
 * copies, because the work folder is gone by the time Export returns. A shell script plays the
 * packer, and the test host's step callback lets a test act at a chosen moment inside a running
 * export. Writers that are killed, paused or busy run as second processes on the same library
 * file. The last test checks nothing and only writes seed files for the fuzz target.
 */
#include "tools/export/uExportMain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/QZXSysPath.h"
#include "platform/Processes.h"
#include "testsupport/ExpectRaises.h"
#include "testsupport/SecondProcess.h"
#include "tools/export/LibraryFixtures_test.h"
#include "tools/export/uExportWork.h"
#include "tools/export/uNoteConvert.h"

namespace qz::tools::qzexport {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::TLibraryContents;

TEST(ExportNamesTest, NamesComeFromThePathWithItsExtensionReplaced) {
  struct Case {
    WideString Path;
    WideString Copy;
    WideString Package;
    WideString Attachments;
    WideString Base;
    WideString Rotation3;  // the copy's rotation name with n = 3
  };
  // The rows differ in where the last dot stands. In "/d.x/lib" the dot belongs to the folder, so
  // the name has no extension and ".wvdt" is appended; in "/d/a.b.qzl" only ".qzl" goes and "a.b"
  // stays. The last two rows are quoted paths, and in the last one each doubled quote becomes a
  // single one.
  const std::vector<Case> cases = {
      {u"/d/My Lib.qzl", u"/d/My Lib.wvdt", u"/d/My Lib.wvpk", u"/d/My Lib.files", u"/d/My Lib",
       u"/d/My Lib_3.wvdt"},
      {u"/d/lib", u"/d/lib.wvdt", u"/d/lib.wvpk", u"/d/lib.files", u"/d/lib", u"/d/lib_3.wvdt"},
      {u"/d.x/lib", u"/d.x/lib.wvdt", u"/d.x/lib.wvpk", u"/d.x/lib.files", u"/d.x/lib",
       u"/d.x/lib_3.wvdt"},
      {u"/d/a.b.qzl", u"/d/a.b.wvdt", u"/d/a.b.wvpk", u"/d/a.b.files", u"/d/a.b", u"/d/a.b_3.wvdt"},
      {u"\"/d/q lib.qzl\"", u"/d/q lib.wvdt", u"/d/q lib.wvpk", u"/d/q lib.files", u"/d/q lib",
       u"/d/q lib_3.wvdt"},
      {u"\"/d/say \"\"hi\"\".qzl\"", u"/d/say \"hi\".wvdt", u"/d/say \"hi\".wvpk",
       u"/d/say \"hi\".files", u"/d/say \"hi\"", u"/d/say \"hi\"_3.wvdt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToSysPath(c.Path));
    const TExportNames names = DeriveExportNames(c.Path);
    EXPECT_EQ(names.Copy, c.Copy);
    EXPECT_EQ(names.Package, c.Package);
    EXPECT_EQ(names.Attachments, c.Attachments);
    EXPECT_EQ(names.Base, c.Base);
    // Library is the path already out of its quotes, so the quoted rows also get a plain rotation
    // name: "/d/q lib.qzl" with n = 3 gives "/d/q lib_3.wvdt".
    EXPECT_EQ(RotationName(names.Library, 3, u".wvdt"), c.Rotation3);
  }
  // Without its closing quote a path is taken as given.
  EXPECT_EQ(DequotePath(u"\"/d/lib.qzl"), u"\"/d/lib.qzl");
  // Quotes that do not stand at the very beginning are part of the file name and stay.
  EXPECT_EQ(DequotePath(u"/d/\"lib\".qzl"), u"/d/\"lib\".qzl");
}

// The front end of the tests: records progress, shows nothing, converts as told.
class TTestHost : public IExportHost {
 public:
  // Without a Converter the real conversion runs, so tests that set none also see its refusals and
  // log lines.
  bool ConvertNote(std::string_view content, RawByteString& rtf) override {
    return Converter ? Converter(content, rtf) : ConvertNoteToRtf(content, rtf);
  }
  // The callback runs on the export's own call stack, after the step is recorded. The export
  // stands still until it returns, which is what lets a test change files at an exact point.
  void StepProgress(const TExportProgress& progress) override {
    Steps.push_back(progress);
    if (OnStep) OnStep(progress);
  }
  void ShowPackage(const WideString& package) override { Shown.push_back(package); }

  std::function<bool(std::string_view, RawByteString&)> Converter;
  std::function<void(const TExportProgress&)> OnStep;
  std::vector<TExportProgress> Steps;
  std::vector<WideString> Shown;
};

// A library "My Lib.qzl" in a scratch folder with its attachments in "Attach/", and a packer
// script that records its arguments, keeps what it was given as "kept.wvdt" and "kept.files/",
// makes the package and ends with PackerExitCode.
class ExportTest : public ::testing::Test {
 protected:
  // Only files and the in-memory contents are prepared here. The library itself is written by
  // WriteLibrary, so a test can still change Contents before it calls that.
  ExportTest() {
    fs::create_directories(Root() / "Attach" / "sub");
    qz::test::WriteFileBytes(Root() / "Attach" / "paper.pdf", "%PDF paper");
    qz::test::WriteFileBytes(Root() / "Attach" / "sub" / "figure.png", "PNG figure");
    fs::create_directories(Root() / "elsewhere");
    qz::test::WriteFileBytes(Root() / "elsewhere" / "linked.txt", "linked file");
    qz::test::WriteFileBytes(Root() / "outside.txt", "not an attachment");
    Contents.Settings["attach_dir"] = (Root() / "Attach").string();
    // Each row is an id, a type and a path. Rows 1 to 3 are copied, the third although its
    // placeholder is in lower case. Row 4 names a file that does not exist, row 5 has a type that
    // is not exported, and row 6 climbs out of the attachment folder to a file that does exist, so
    // only the check of the path can stop it.
    Contents.Resources = {
        {1, 4, "<AttachFilePath>\\paper.pdf"},
        {2, 18, (Root() / "elsewhere" / "linked.txt").string()},
        {3, 4, "<attachfilepath>\\sub\\figure.png"},
        {4, 4, "<AttachFilePath>\\missing.pdf"},
        {5, 7, "<AttachFilePath>\\paper.pdf"},
        {6, 4, "<AttachFilePath>\\..\\outside.txt"},
    };
    // One note for each form of storage. The binary one holds a zero byte, so its literal needs
    // the s suffix to keep its full length: 3 bytes and 22 characters make the 25 bytes the log
    // reports. The text "NULL" stands for an SQL NULL, as SourceNotes also assumes.
    Contents.Notes = {
        {10, "{\\rtf1\\ansi stored as RTF}"},
        {11, "a plain text note"},
        {12, "\x05\x00\x01"s + "binary editor document"},
        {13, "NULL"},
        {14, ""},
    };
  }

  fs::path Root() const { return Dir.Path(); }
  fs::path Library() const { return Root() / "My Lib.qzl"; }
  fs::path At(const std::string& name) const { return Root() / name; }
  std::string Read(const fs::path& file) const { return qz::test::ReadFileBytes(file); }

  void WriteLibrary() { test::WriteLibrary(Library(), Contents); }
  void WritePacker() {
    const std::string dir = Root().string();
    std::string script = "#!/bin/sh\n";
    // The argument count goes first, one line per value after it, so a path with a space that was
    // split on its way would show as a count of 2 and not 1.
    script += "printf '%s\\n' \"$#\" \"$@\" > '" + dir + "/packer-args'\n";
    script += "cp -- \"$1.wvdt\" '" + dir + "/kept.wvdt'\n";
    // The old folder must go first: cp -r into a folder that exists would put the new one inside
    // it, and the files would appear one level too deep.
    script += "rm -rf '" + dir + "/kept.files'; cp -r -- \"$1.files\" '" + dir + "/kept.files'\n";
    if (PackerMakesPackage) script += "printf 'package' > \"$1.wvpk\"\n";
    // The exit comes last, so a packer told to fail has still recorded its arguments and kept its
    // input.
    script += "exit " + std::to_string(PackerExitCode) + "\n";
    qz::test::WriteFileBytes(At("packer.sh"), script);
    fs::permissions(At("packer.sh"), fs::perms::owner_all);
  }

  // The script is written again for each export, so a change of PackerExitCode or
  // PackerMakesPackage takes effect at the next call. The busy time-out is how long SQLite waits
  // for a lock held by someone else; tests that expect a refusal pass a short one.
  void Export(const TByteTable* table = nullptr, int busyTimeoutMs = 30000) {
    WritePacker();
    TdmMain dataModule(busyTimeoutMs);
    TExportContext context{Host, Processes, SysPathToWide(At("packer.sh").string()), table};
    ExportLibrary(dataModule, SysPathToWide(Library().string()), context);
  }
  // What the packer was given; empty when it did not run.
  std::vector<std::string> PackerArgs() const {
    std::vector<std::string> lines;
    if (!fs::exists(At("packer-args"))) return lines;
    std::string text = Read(At("packer-args"));
    // Each line ends at its newline, so "1\n/x/My Lib\n" gives "1" and "/x/My Lib", with no empty
    // entry after the last newline.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // Paths are relative to the folder and include subfolders as entries of their own. A folder that
  // does not exist gives the same empty set as an empty one, so an empty result does not prove
  // that the folder was made.
  std::set<std::string> Files(const fs::path& folder) const {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
  }
  // The rowid order is the order in which the notes were inserted, which makes the result
  // comparable with Contents.Notes index by index.
  std::vector<std::string> Notes(const fs::path& file) const {
    return test::QueryColumn(file, "select content from note_content order by rowid");
  }
  // A NULL note is expected as an empty string, the form in which the query gives it back. A
  // comparison with this list therefore cannot tell a NULL from an empty note.
  std::vector<std::string> SourceNotes() const {
    std::vector<std::string> notes;
    for (const auto& [item, content] : Contents.Notes)
      notes.push_back(content == "NULL" ? "" : content);
    return notes;
  }
  // This looks at the unrotated names only. Earlier outputs that were moved to "My Lib_0.wvdt" and
  // the like do not disturb it.
  void ExpectNoIntermediates() const {
    EXPECT_FALSE(fs::exists(At("My Lib.wvdt")));
    EXPECT_FALSE(fs::exists(At("My Lib.files")));
    ExpectNoWorkFolder();
  }
  void ExpectNoWorkFolder() const {
    EXPECT_EQ(WorkFolders(), std::vector<fs::path>{}) << "no work folder is left";
  }
  // The work folders beside the library.
  std::vector<fs::path> WorkFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(Root())) {
      if (IsWorkFolderName(entry.path().filename().string())) folders.push_back(entry.path());
    }
    return folders;
  }
  // The packer is given the library's name in a work folder beside the library.
  void ExpectWorkBase(const fs::path& base) const {
    EXPECT_EQ(base.filename(), "My Lib");
    EXPECT_EQ(base.parent_path().parent_path(), Root());
    EXPECT_TRUE(IsWorkFolderName(base.parent_path().filename().string())) << base;
  }

  qz::test::TempDir Dir;
  test::TDebugLogCapture Log;
  TLibraryContents Contents;
  TTestHost Host;
  platform::TLinuxProcesses Processes;
  // Both settings are read when the script is written, at the start of the next Export.
  int PackerExitCode = 0;
  bool PackerMakesPackage = true;
};

TEST_F(ExportTest, APlainLibraryBecomesACopyWithoutTheSyncTablesAndItsAttachmentFiles) {
  WriteLibrary();
  const std::string source = Read(Library());
  Export();

  EXPECT_EQ(Read(Library()), source) << "the library is never written";
  ASSERT_EQ(PackerArgs().size(), 2u);
  // The count comes from the script's own "$#": one argument, although the path holds the space of
  // "My Lib".
  EXPECT_EQ(PackerArgs()[0], "1");
  ExpectWorkBase(PackerArgs()[1]);
  EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
  EXPECT_EQ(Host.Shown, (std::vector<WideString>{SysPathToWide(At("My Lib.wvpk").string())}));
  ExpectNoIntermediates();

  // The copy the packer was given.
  const fs::path copy = At("kept.wvdt");
  EXPECT_EQ(test::QueryColumn(copy, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(test::QueryColumn(copy,
                              "select name from sqlite_master where type = 'table' "
                              "order by name"),
            (std::vector<std::string>{"note_content", "reference", "resource"}));
  EXPECT_EQ(test::QueryColumn(copy, "select title from reference order by id"),
            (std::vector<std::string>{"On export", "On packing"}));
  // The raw bytes are searched because a query sees only live tables. Pages freed by a DROP TABLE
  // can keep their old content inside the file, and only a copy written afresh is free of them.
  EXPECT_EQ(Read(copy).find(test::kDeletedSecret), std::string::npos)
      << "the dropped tables' pages are gone";
  EXPECT_EQ(Notes(copy), SourceNotes()) << "RTF passes; other forms stay as they were";

  // Attachments of types 4 and 18 whose files exist, named by their ids.
  EXPECT_EQ(Files(At("kept.files")), (std::set<std::string>{"1.dat", "2.dat", "3.dat"}));
  EXPECT_EQ(Read(At("kept.files/1.dat")), "%PDF paper");
  EXPECT_EQ(Read(At("kept.files/2.dat")), "linked file");
  EXPECT_EQ(Read(At("kept.files/3.dat")), "PNG figure");

  // The whole log is compared, so this also proves silence: the missing file of attachment 4, the
  // type of attachment 5 and the NULL and empty notes leave no line.
  EXPECT_EQ(Log.Lines(),
            (std::vector<std::string>{
                "Attachment 6 is not copied: its path \"<AttachFilePath>\\..\\outside.txt\" "
                "leaves the attachment folder",
                "The note of item 11 is stored as text, not RTF, and is left unchanged (17 bytes)",
                "The note of item 12 is stored as binary, not RTF, and is left unchanged (25 "
                "bytes)",
            }));

  // Progress: the attachment rows, the notes with content, the tables, then the end.
  int notes = 0;
  // The fixture has five note rows but only four steps are expected, as one of the two rows
  // without text is not handled as a note.
  for (const auto& step : Host.Steps) notes += step.Phase == TExportPhase::epNotes;
  EXPECT_EQ(notes, 4);
  ASSERT_FALSE(Host.Steps.empty());
  EXPECT_EQ(Host.Steps.back().Phase, TExportPhase::epDone);
}

TEST_F(ExportTest, ASubstitutedLibraryIsUndoneInTheCopyOnly) {
  WriteLibrary();
  const TByteTable table = test::GeneratedTable(99);
  const std::string stored = test::Substitute(Read(Library()), table);
  qz::test::WriteFileBytes(Library(), stored);

  // The table that Substitute applied to the stored bytes is the one the export gets to undo them.
  // The library must keep its substituted bytes, and only the copy is readable by SQLite.
  Export(&table);

  EXPECT_EQ(Read(Library()), stored);
  EXPECT_EQ(test::QueryColumn(At("kept.wvdt"), "PRAGMA integrity_check"),
            (std::vector<std::string>{"ok"}));
  EXPECT_EQ(Notes(At("kept.wvdt")), SourceNotes());
  EXPECT_EQ(Files(At("kept.files")), (std::set<std::string>{"1.dat", "2.dat", "3.dat"}));
  ExpectNoIntermediates();
}

TEST_F(ExportTest, TheAttachmentFolderMayBeRelativeToTheLibrary) {
  fs::create_directories(Root() / "Nested" / "Attach");
  qz::test::WriteFileBytes(Root() / "Nested" / "Attach" / "paper.pdf", "nested paper");
  struct Case {
    const char* Name;
    std::string AttachDir;
    std::string Url;
    std::string Copied;  // the content of 1.dat; empty: none
  };
  // The folder setting and the rest of the path are joined in different ways here. In the row with
  // the trailing separator the path has none after the placeholder, so "Attach\" and "paper.pdf"
  // still have to meet as one path. In the last row the folder does not exist; the export must
  // still succeed, with no attachment.
  const std::vector<Case> cases = {
      {"absolute", (Root() / "Attach").string(), "<AttachFilePath>\\paper.pdf", "%PDF paper"},
      {"relative", "Attach", "<AttachFilePath>\\paper.pdf", "%PDF paper"},
      {"relative with backslashes", "Nested\\Attach", "<AttachFilePath>\\paper.pdf",
       "nested paper"},
      {"with a trailing separator", "Attach\\", "<AttachFilePath>paper.pdf", "%PDF paper"},
      {"empty: the library's folder", "", "<AttachFilePath>\\Attach\\paper.pdf", "%PDF paper"},
      {"a folder that is nowhere", "C:\\Users\\someone\\Attach", "<AttachFilePath>\\paper.pdf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without this, a run whose packer did not start would be judged by the files the case before
    // it left. The packages are not cleared, so each later run moves the one before it aside: six
    // cases end with "My Lib.wvpk" and "My Lib_0.wvpk" to "My Lib_4.wvpk".
    fs::remove_all(At("kept.files"));
    fs::remove(Library());
    Contents.Settings["attach_dir"] = c.AttachDir;
    Contents.Resources = {{1, 4, c.Url}};
    WriteLibrary();
    Export();
    EXPECT_EQ(Files(At("kept.files")),
              c.Copied.empty() ? std::set<std::string>{} : std::set<std::string>{"1.dat"});
    if (!c.Copied.empty()) {
      EXPECT_EQ(Read(At("kept.files/1.dat")), c.Copied);
    }
  }
}

TEST_F(ExportTest, EarlierCopiesAndPackagesMoveToTheirFirstFreeRotationName) {
  WriteLibrary();
  qz::test::WriteFileBytes(At("My Lib.wvdt"), "old copy");
  qz::test::WriteFileBytes(At("My Lib_0.wvdt"), "older copy");
  qz::test::WriteFileBytes(At("My Lib.wvpk"), "old package");
  // A folder of the user's under the attachment folder's name is no leftover of an export.
  fs::create_directories(At("My Lib.files/mine"));
  qz::test::WriteFileBytes(At("My Lib.files/mine/thesis.tex"), "my thesis");
  fs::create_directories(At("My Lib_0.files"));

  Export();

  // Each extension counts for itself. "_0" is taken for the copy and for the folder, so these move
  // to "_1", while the package finds "_0" free. The numbers of outputs that came from one export
  // need not match.
  EXPECT_EQ(Read(At("My Lib_0.wvdt")), "older copy");
  EXPECT_EQ(Read(At("My Lib_1.wvdt")), "old copy");
  EXPECT_EQ(Read(At("My Lib_0.wvpk")), "old package");
  EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
  EXPECT_EQ(Read(At("My Lib_1.files/mine/thesis.tex")), "my thesis") << "moved aside, kept whole";
  EXPECT_EQ(Files(At("kept.files")), (std::set<std::string>{"1.dat", "2.dat", "3.dat"}))
      << "nothing of the user's folder is packed";
  ExpectNoIntermediates();
}

TEST_F(ExportTest, WithEveryRotationNameTakenNothingIsExported) {
  WriteLibrary();
  struct Case {
    const char* Name;
    std::string Output;  // what stands beside the library
    std::string Ext;     // its rotation names' extension
  };
  const std::vector<Case> cases = {
      {"the copy", "My Lib.wvdt", ".wvdt"},
      {"a folder under the attachment folder's name", "My Lib.files", ".files"},
      {"the package", "My Lib.wvpk", ".wvpk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The loop takes 10,000 names, 0 to 9999 inclusive. One free name would be enough for the old
    // output to move and the export to succeed.
    for (int n = 0; n <= kLastRotation; ++n) {
      qz::test::WriteFileBytes(At("My Lib_" + std::to_string(n) + c.Ext), "");
    }
    qz::test::WriteFileBytes(At(c.Output), "old output");
    EXPECT_RAISES_MESSAGE(Export(), EExportError,
                          SysPathToWide("\"" + At(c.Output).string() +
                                        "\" is in the way: every rotation name up to " +
                                        At("My Lib_9999" + c.Ext).string() + " is taken"));
    EXPECT_EQ(Read(At(c.Output)), "old output") << "it stays";
    EXPECT_TRUE(PackerArgs().empty());
    EXPECT_TRUE(Host.Shown.empty());
    ExpectNoWorkFolder();
    // The names are cleared again so that in the next case only its own extension is exhausted and
    // the message names the right output.
    for (int n = 0; n <= kLastRotation; ++n) fs::remove(At("My Lib_" + std::to_string(n) + c.Ext));
    fs::remove(At(c.Output));
  }
}

TEST_F(ExportTest, ALibraryThatIsNoSoundLibraryIsRefusedBeforeAnythingIsWritten) {
  // Enough notes for a database of many pages, so that a cut or a scratch hits its data.
  for (int i = 0; i < 200; ++i) Contents.Notes.push_back({100 + i, std::string(300, 'a' + i % 26)});
  WriteLibrary();
  const std::string sound = Read(Library());
  // The cut and the scratch below need at least four pages of 4096 bytes. The 200 added notes of
  // 300 bytes bring some 60,000 bytes, and this stops the test if the library's layout ever
  // changes so that the damage would miss its data.
  ASSERT_GT(sound.size(), 16384u);

  // Pages 2 and 3 overwritten: their b-tree headers are gone.
  std::string scratched = sound;
  // The range covers bytes 4096 to 12287. A page's first byte names its b-tree type, and at both
  // page starts the pattern gives 0 (4096 * 7 = 28672, which is 112 * 256), which is no valid
  // type. Page 1 with the header stays whole, so a look at the header alone would accept this
  // file.
  for (size_t i = 4096; i < 3 * 4096; ++i) scratched[i] = static_cast<char>(i * 7);
  const fs::path noSettings = At("no-settings.qzl");
  test::RunSql(noSettings, "CREATE TABLE resource(id INTEGER);");
  auto withSettings = [this](std::map<std::string, std::string> settings) {
    TLibraryContents contents;
    // The settings are replaced as a whole, so a library made here has no defaults to fall back on
    // and "dbver" is really absent unless the case gives it.
    contents.Settings = std::move(settings);
    const fs::path file = At("settings.qzl");
    fs::remove(file);
    test::WriteLibrary(file, contents);
    return Read(file);
  };
  const TByteTable table = test::GeneratedTable(5);

  struct Case {
    const char* Name;
    std::string Bytes;
    const TByteTable* Table;
    WideString Message;  // empty: any message
  };
  // The rows for words and for an empty file pass a table, so they show that undoing the
  // substitution does not turn just anything into a library. The same refusal without a table has
  // the longer message, since a substituted library might be the reason. With "7a" the whole value
  // must be a number; reading the leading 7 would not do.
  const std::vector<Case> cases = {
      {"truncated", sound.substr(0, sound.size() * 3 / 4), nullptr, u""},
      {"scratched", scratched, nullptr, u""},
      {"not SQLite", "just some words, no database", &table, u"Not a library file"},
      {"empty", "", &table, u"Not a library file"},
      {"substituted, without a table", test::Substitute(sound, table), nullptr,
       u"Not a library file: it is no SQLite database, and this build has no byte-substitution "
       u"table for substituted libraries"},
      {"SQLite without settings", Read(noSettings), nullptr,
       u"Not a library: no such table: dbstrings"},
      {"without dbver", withSettings({{"db_id", "x"}}), nullptr,
       u"The library has no valid \"dbver\" setting ('' is not a whole number)"},
      {"dbver not a number", withSettings({{"db_id", "x"}, {"dbver", "7a"}}), nullptr,
       u"The library has no valid \"dbver\" setting ('7a' is not a whole number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    qz::test::WriteFileBytes(Library(), c.Bytes);
    fs::remove(At("packer-args"));
    fs::remove(At("My Lib.wvpk"));
    // Only ELibraryFileError is caught. An EExportError would leave the loop and fail the test, so
    // this also fixes which of the two kinds a bad library raises.
    try {
      Export(c.Table);
      ADD_FAILURE() << "exported";
    } catch (const ELibraryFileError& e) {
      if (!c.Message.empty()) {
        EXPECT_EQ(WideToSysPath(e.Message()), WideToSysPath(c.Message));
      }
    }
    EXPECT_EQ(Read(Library()), c.Bytes) << "the library is left as it was";
    EXPECT_TRUE(PackerArgs().empty()) << "the packer does not run";
    EXPECT_FALSE(fs::exists(At("My Lib.wvpk")));
    ExpectNoIntermediates();
  }
}

TEST_F(ExportTest, APackerThatFailsFailsTheExport) {
  WriteLibrary();
  struct Case {
    const char* Name;
    int ExitCode;
    bool MakesPackage;
    std::string Message;
  };
  // In the first case the package is there and the exit code alone must fail the export; in the
  // second the exit code is 0 and the absent package must. Neither sign is enough by itself.
  const std::vector<Case> cases = {
      {"ends with an error", 3, true, "failed with exit code 3"},
      {"leaves no package", 0, false, "left no package"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PackerExitCode = c.ExitCode;
    PackerMakesPackage = c.MakesPackage;
    fs::remove(At("My Lib.wvpk"));
    try {
      Export();
      ADD_FAILURE() << "exported";
    } catch (const EExportError& e) {
      EXPECT_NE(WideToSysPath(e.Message()).find(c.Message), std::string::npos)
          << WideToSysPath(e.Message());
    }
    EXPECT_EQ(PackerArgs().size(), 2u);
    EXPECT_TRUE(Host.Shown.empty());
    ExpectNoIntermediates();
  }
}

TEST_F(ExportTest, ThePackerIsStartedByItsArgumentVector) {
  WriteLibrary();
  platform::TMemoryProcesses processes;
  // The process list in memory is told that the program does not start, so no real packer is
  // needed and the argument vector can be inspected as it was passed.
  processes.Scripts.push_back({.Starts = false});
  TdmMain dataModule;
  TExportContext context{Host, processes, u"/opt/pack er/pack.sh", nullptr};
  EXPECT_RAISES_MESSAGE(ExportLibrary(dataModule, SysPathToWide(Library().string()), context),
                        EExportError, u"The packer \"/opt/pack er/pack.sh\" cannot be started");
  ASSERT_EQ(processes.Starts.size(), 1u);
  // Both the program and the library name hold a space, yet there are exactly two elements: the
  // paths go through as they are, with no shell and no quoting in between.
  ASSERT_EQ(processes.Starts[0].Argv.size(), 2u);
  EXPECT_EQ(processes.Starts[0].Argv[0], u"/opt/pack er/pack.sh");
  ExpectWorkBase(WideToSysPath(processes.Starts[0].Argv[1]));
  // A packer that never started must not be waited for.
  EXPECT_EQ(processes.WaitTimeouts, std::vector<uint32_t>{});
  ExpectNoIntermediates();
}

TEST_F(ExportTest, ConvertedNotesAreWrittenAndOnesThatFailStayAsTheyWere) {
  // A second note of item 11: each row gets its own conversion.
  Contents.Notes.push_back({11, "another note of item 11"});
  WriteLibrary();
  // The text form is converted, and the binary form writes half a result and then reports failure.
  // That half must not reach the copy, so index 2 of the expected notes stays as it was.
  Host.Converter = [](std::string_view content, RawByteString& rtf) {
    if (DetectNoteForm(content) == TNoteForm::nfText) {
      rtf = "{\\rtf1 " + std::string(content) + "}";
      return true;
    }
    if (DetectNoteForm(content) == TNoteForm::nfBinary) {
      rtf = "{\\rtf1 half";  // what a converter wrote before it failed
      return false;
    }
    return ConvertNoteToRtf(content, rtf);
  };
  Export();
  std::vector<std::string> expected = SourceNotes();
  // Index 1 is the first note of item 11 and index 5 the one added above. Writing the result by
  // item instead of by row would give both the same text and fail here.
  expected[1] = "{\\rtf1 a plain text note}";
  expected[5] = "{\\rtf1 another note of item 11}";
  EXPECT_EQ(Notes(At("kept.wvdt")), expected);
  EXPECT_EQ(Log.Lines().size(), 2u) << "the escaping attachment and the binary note";
}

TEST_F(ExportTest, TablesThatCannotBeDroppedAreLoggedThreeTimesAndSkipped) {
  Contents.SyncTables = false;
  WriteLibrary();
  Export();
  EXPECT_EQ(test::QueryColumn(At("kept.wvdt"), "PRAGMA integrity_check"),
            (std::vector<std::string>{"ok"}));
  int failures = 0;
  for (const std::string& line : Log.Lines()) {
    // The whole line is compared, so "changedlistmirror" and the other absent tables, which fail
    // in the same way, do not count towards the three attempts.
    if (line ==
        "---- ExecUniQuery(uqSqlExecutor) Exception : ESQLiteError ---->>no such table: "
        "changedlist") {
      ++failures;
    }
  }
  EXPECT_EQ(failures, 3);
  EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
}

TEST_F(ExportTest, ACopyThatCannotBeWrittenIsNotPacked) {
  WriteLibrary();
  struct Case {
    const char* Name;
    // Done once the last table is dropped, with the work folder.
    std::function<void(const fs::path&)> Spoil;
    std::string Message;
  };
  // Another reader holds the working copy, so its changes cannot be committed.
  sqlite3* reader = nullptr;
  sqlite3_stmt* read = nullptr;
  const std::vector<Case> cases = {
      {"a reader holds the working copy",
       [&](const fs::path& work) {
         ASSERT_EQ(sqlite3_open((work / "library.work").c_str(), &reader), SQLITE_OK);
         ASSERT_EQ(sqlite3_prepare_v2(reader, "select * from reference", -1, &read, nullptr),
                   SQLITE_OK);
         // One step without a reset leaves the statement in the middle of its result, and with it
         // the shared lock that keeps the commit out.
         ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
       },
       "The copy's changes cannot be written: database is locked"},
      // SQLite's own words follow; they differ between its versions.
      {"the copy's name is taken",
       [&](const fs::path& work) { qz::test::WriteFileBytes(work / "My Lib.wvdt", "in the way"); },
       "The copy cannot be written: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Host.OnStep = [&](const TExportProgress& step) {
      // Only the step for the last table passes, when Done equals Total. By then the changes are
      // made but not committed, and the copy "My Lib.wvdt" is not yet written, so both cases
      // strike just before the step they are meant to break.
      if (step.Phase != TExportPhase::epDropTables || step.Done != step.Total) return;
      ASSERT_EQ(WorkFolders().size(), 1u);
      c.Spoil(WorkFolders()[0]);
    };
    try {
      // With 50 milliseconds the locked commit gives up soon; the default would wait for 30
      // seconds.
      Export(nullptr, 50);
      ADD_FAILURE() << "exported";
    } catch (const EExportError& e) {
      EXPECT_TRUE(WideToSysPath(e.Message()).starts_with(c.Message)) << WideToSysPath(e.Message());
    }
    // The statement goes before its connection, since sqlite3_close refuses while one is open. In
    // the second case both pointers are null, which SQLite accepts for both calls; setting them to
    // null below is what prevents a second release.
    sqlite3_finalize(read);
    sqlite3_close(reader);
    read = nullptr;
    reader = nullptr;
    EXPECT_TRUE(PackerArgs().empty());
    EXPECT_FALSE(fs::exists(At("My Lib.wvpk")));
    ExpectNoIntermediates();
  }
}

// Bounds the size of every file this process and its children write while it lives, so that a
// copy that would never end fails instead of filling the disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit fails
    // with EFBIG instead, and the test can report it.
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the signal gets its old handler back; the other way round, a large
  // write in between could end the process.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  sighandler_t FOldHandler = SIG_DFL;
};

// Writes a little into a named pipe whenever somebody holds it open for reading, until it goes:
// a reader that waits for a writer does not wait for ever.
class TPipeFeeder {
 public:
  explicit TPipeFeeder(fs::path pipe)
      : FThread([this, pipe = std::move(pipe)] {
          // A reader that lets go between the open and the write must not end the test.
          sigset_t pipeSignal;
          sigemptyset(&pipeSignal);
          sigaddset(&pipeSignal, SIGPIPE);
          // SIGPIPE goes to the thread that writes, so blocking it in this thread is enough and
          // the rest of the process keeps its setting. The write then just fails with EPIPE.
          pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
          while (!FStop) {
            // With O_NONBLOCK, opening a pipe that nobody reads fails at once. A blocking open
            // would wait for a reader, and the thread might never look at FStop again.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
              // The negation uses the result, because a cast to void alone does not silence GCC's
              // warning about an ignored return value. Whether the write succeeded does not matter
              // here.
              static_cast<void>(!::write(fd, "pipe data", 9));
              ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~TPipeFeeder() {
    // The flag must be set before the join. The thread sees it at its next turn, after a sleep of
    // about 5 milliseconds.
    FStop = true;
    FThread.join();
  }

 private:
  // Declared before the thread, as members are initialised in the order of declaration and the
  // thread reads the flag as soon as it starts.
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

TEST_F(ExportTest, AttachmentsThatAreNoRegularFilesAreLoggedAndSkipped) {
  ASSERT_EQ(::mkfifo((Root() / "Attach" / "pipe").c_str(), 0600), 0);
  // Each of the three refused rows would go wrong in its own way if it were simply opened and
  // copied: "/dev/zero" never ends, a pipe can block its reader, and a folder cannot be read as a
  // file.
  Contents.Resources = {
      {1, 4, "<AttachFilePath>\\paper.pdf"},
      {7, 18, "/dev/zero"},
      {8, 4, "<AttachFilePath>\\pipe"},
      {9, 4, "<AttachFilePath>\\sub"},
  };
  WriteLibrary();
  {
    // 16 << 20 is 16 MiB, far more than the export and its packer write here. The limit and the
    // feeder live only in this block, so the checks below run without them.
    const TFileSizeLimit limit(16 << 20);
    const TPipeFeeder feeder(Root() / "Attach" / "pipe");
    Export();
  }
  EXPECT_EQ(Files(At("kept.files")), (std::set<std::string>{"1.dat"}));
  const std::string attach = (Root() / "Attach").string();
  EXPECT_EQ(Log.Lines(),
            (std::vector<std::string>{
                "Attachment 7 is not copied: \"/dev/zero\" is not a regular file",
                "Attachment 8 is not copied: \"" + attach + "/pipe\" is not a regular file",
                "Attachment 9 is not copied: \"" + attach + "/sub\" is not a regular file",
                "The note of item 11 is stored as text, not RTF, and is left unchanged (17 bytes)",
                "The note of item 12 is stored as binary, not RTF, and is left unchanged (25 "
                "bytes)",
            }));
  EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
  ExpectNoIntermediates();
}

TEST_F(ExportTest, LinksInsideTheAttachmentFolderMayNotLeadOutOfIt) {
  const fs::path attach = Root() / "Attach";
  fs::create_directory_symlink(Root() / "elsewhere", attach / "escape");
  fs::create_symlink(Root() / "outside.txt", attach / "passwd");
  fs::create_symlink(attach / "sub" / "figure.png", attach / "inner");
  // The target is relative, so it is resolved from the folder that holds the link and means
  // "Attach/sub".
  fs::create_directory_symlink("sub", attach / "innerdir");
  // The attachment folder itself may be a link.
  fs::create_directory_symlink(attach, Root() / "AttachLink");
  // The attachment folder is reached through a link here. A check that compared the files'
  // resolved paths with the unresolved name of the folder would refuse even "paper.pdf".
  Contents.Settings["attach_dir"] = "AttachLink";
  // Rows 2 and 7 reach the same file through the same link. Row 2 is refused because its path
  // begins with the placeholder and so must stay inside the folder; row 7 is absolute and may lead
  // anywhere. Rows 4 and 5 also pass through links, but their targets lie inside.
  Contents.Resources = {
      {1, 4, "<AttachFilePath>\\paper.pdf"},
      {2, 4, "<AttachFilePath>\\escape\\linked.txt"},
      {3, 4, "<AttachFilePath>\\passwd"},
      {4, 4, "<AttachFilePath>\\inner"},
      {5, 4, "<AttachFilePath>\\innerdir\\figure.png"},
      // Absolute paths name files anywhere, through links too.
      {6, 18, (Root() / "elsewhere" / "linked.txt").string()},
      {7, 18, (attach / "escape" / "linked.txt").string()},
  };
  // Without notes the log holds attachment lines only.
  Contents.Notes.clear();
  WriteLibrary();
  Export();
  EXPECT_EQ(Files(At("kept.files")),
            (std::set<std::string>{"1.dat", "4.dat", "5.dat", "6.dat", "7.dat"}));
  EXPECT_EQ(Read(At("kept.files/4.dat")), "PNG figure");
  EXPECT_EQ(Read(At("kept.files/5.dat")), "PNG figure");
  EXPECT_EQ(Read(At("kept.files/7.dat")), "linked file");
  EXPECT_EQ(Log.Lines(),
            (std::vector<std::string>{
                "Attachment 2 is not copied: its path \"<AttachFilePath>\\escape\\linked.txt\" "
                "leaves the attachment folder",
                "Attachment 3 is not copied: its path \"<AttachFilePath>\\passwd\" leaves the "
                "attachment folder",
            }));
}

// Runs SQL on a connection of a writer process; false on a failure.
bool WriterSql(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Notes stored as RTF, which the export keeps as they are.
std::vector<std::pair<int64_t, std::string>> RtfNotes(int count, const std::string& text) {
  std::vector<std::pair<int64_t, std::string>> notes;
  for (int i = 0; i < count; ++i) {
    // The 80 dots make each note at least 94 bytes, so 2000 of them come to more than 180,000
    // bytes. That is far beyond a cache of two pages, which the tests below count on to have
    // changed pages written out early.
    notes.push_back({i, "{\\rtf1 " + text + " " + std::to_string(i) + std::string(80, '.') + "}"});
  }
  return notes;
}

std::vector<std::string> ContentsOf(const std::vector<std::pair<int64_t, std::string>>& notes) {
  std::vector<std::string> contents;
  for (const auto& note : notes) contents.push_back(note.second);
  return contents;
}

TEST_F(ExportTest, TheCopyHoldsWhatSQLiteReadsFromTheLibrary) {
  Contents.Notes = RtfNotes(2000, "note");
  const auto added = RtfNotes(50, "added");
  std::string insert = "BEGIN;";
  for (const auto& [item, content] : added) {
    // Adding 5000 keeps the new items (5000 to 5049) apart from the first ones (0 to 1999). The
    // rows are inserted last, so they come last in rowid order, as withAdded expects.
    insert += "INSERT INTO note_content VALUES (" + std::to_string(item + 5000) + ", " +
              test::HexBlob(content) + ");";
  }
  insert += "COMMIT;";
  std::vector<std::string> withAdded = ContentsOf(Contents.Notes);
  for (const auto& content : ContentsOf(added)) withAdded.push_back(content);
  struct Case {
    const char* Name;
    std::string JournalMode;
    // What the writer did when it was killed.
    std::string Work;
    std::vector<std::string> Read;  // the notes SQLite reads from the library then
  };
  // In the first case the 50 added notes exist only in the "-wal" file: automatic checkpoints are
  // off and a killed writer never closes its connection, which would also move them over. In the
  // second, some deletions are already in the library file and only the journal can take them
  // back. A copy of the library's bytes alone would be wrong in both, once too old and once half
  // changed.
  const std::vector<Case> cases = {
      {"commits still in the write-ahead log", "WAL", "PRAGMA wal_autocheckpoint = 0;" + insert,
       withAdded},
      // A small cache has SQLite write changed pages into the library before the commit.
      {"a transaction cut off by the kill", "DELETE",
       "PRAGMA cache_size = 2; BEGIN; DELETE FROM note_content WHERE rowid % 2 = 0;",
       ContentsOf(Contents.Notes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The side files go together with the library. SQLite finds them by name, and a log or journal
    // from the case before could be applied to the new library.
    for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(Library().string() + side);
    WriteLibrary();
    {
      const std::string library = Library().string();
      qz::test::TSecondProcess writer([&](qz::test::TSecondProcess& self) {
        sqlite3* db = nullptr;
        if (sqlite3_open(library.c_str(), &db) != SQLITE_OK) return false;
        if (!WriterSql(db, "PRAGMA journal_mode = " + c.JournalMode) || !WriterSql(db, c.Work)) {
          return false;
        }
        // The connection is left open on purpose. Closing it would tidy the library up and remove
        // the state under test.
        self.Pause();  // and killed there
        return true;
      });
      ASSERT_TRUE(writer.WaitPaused());
    }
    Export();
    EXPECT_EQ(Notes(At("kept.wvdt")), c.Read);
    EXPECT_EQ(Notes(Library()), c.Read) << "the library reads as it did";
    EXPECT_EQ(test::QueryColumn(At("kept.wvdt"), "PRAGMA integrity_check"),
              (std::vector<std::string>{"ok"}));
    EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
    fs::remove(At("My Lib.wvpk"));
  }
}

TEST_F(ExportTest, ALibraryInTheMiddleOfACommitIsWaitedForNeverCopiedHalfWritten) {
  Contents.Notes = RtfNotes(2000, "note");
  WriteLibrary();
  const std::string library = Library().string();
  const std::string changed = "{\\rtf1 changed}";
  // The writer's changed pages are in the library, its commit not yet done.
  qz::test::TSecondProcess writer([&](qz::test::TSecondProcess& self) {
    // The connection is opened inside the second process, because SQLite connections must not be
    // carried across a fork.
    sqlite3* db = nullptr;
    if (sqlite3_open(library.c_str(), &db) != SQLITE_OK) return false;
    // With a cache of two pages the update of 2000 notes spills into the library file before the
    // commit. For that the writer needs the exclusive lock and keeps it until it commits, so a
    // reader is told that the database is locked.
    if (!WriterSql(db, "PRAGMA cache_size = 2; BEGIN; UPDATE note_content SET content = " +
                           test::Quoted(changed))) {
      return false;
    }
    self.Pause();
    return WriterSql(db, "COMMIT") && sqlite3_close(db) == SQLITE_OK;
  });
  ASSERT_TRUE(writer.WaitPaused());
  // Waited for no longer than told, then refused: nothing half written goes out.
  EXPECT_RAISES_MESSAGE(Export(nullptr, 100), ELibraryFileError,
                        u"Cannot read the library: database is locked");
  EXPECT_TRUE(PackerArgs().empty());
  EXPECT_FALSE(fs::exists(At("My Lib.wvpk")));
  ExpectNoIntermediates();

  writer.Resume();
  // The writer must have committed and closed before the second export, which then finds all 2000
  // notes changed.
  ASSERT_TRUE(writer.Succeeded());
  Export();
  EXPECT_EQ(Notes(At("kept.wvdt")), std::vector<std::string>(2000, changed));
}

TEST_F(ExportTest, AWriterCommittingAllTheTimeLeavesOneCommittedStateInTheCopy) {
  Contents.Notes = RtfNotes(300, "note");
  auto generation = [](int n) { return "{\\rtf1 generation " + std::to_string(n) + "}"; };
  for (const char* journalMode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(journalMode);
    for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(Library().string() + side);
    // A stop file left from the first round would end the second writer before its first commit,
    // and it would never reach its pause.
    fs::remove(At("stop"));
    WriteLibrary();
    const std::string library = Library().string();
    const std::string stop = At("stop").string();
    // Every commit gives every note the next generation; the first one before the export.
    qz::test::TSecondProcess writer([&](qz::test::TSecondProcess& self) {
      sqlite3* db = nullptr;
      if (sqlite3_open(library.c_str(), &db) != SQLITE_OK) return false;
      // While the export reads, it can hold up the writer's commit. The writer has to wait that
      // out, as a busy error would end it and fail the test.
      sqlite3_busy_timeout(db, 60000);
      if (!WriterSql(db, std::string("PRAGMA journal_mode = ") + journalMode)) return false;
      // The writer is another process, so it is told to stop by a file and not by a variable. The
      // upper bound ends it should that file never appear.
      for (int n = 1; n < 1000000 && !fs::exists(stop); ++n) {
        // BEGIN IMMEDIATE takes the write lock at the start, so any waiting for another writer
        // happens there, before a row is changed.
        if (!WriterSql(db, "BEGIN IMMEDIATE; UPDATE note_content SET content = " +
                               test::Quoted(generation(n)) + "; COMMIT;")) {
          return false;
        }
        // The pause comes after the first commit, so an export started after it has to find at
        // least generation 1. From then on the writer commits without a break.
        if (n == 1) self.Pause();
      }
      return sqlite3_close(db) == SQLITE_OK;
    });
    ASSERT_TRUE(writer.WaitPaused());
    writer.Resume();
    Export();
    qz::test::WriteFileBytes(At("stop"), "");
    EXPECT_TRUE(writer.Succeeded());

    const std::vector<std::string> notes = Notes(At("kept.wvdt"));
    ASSERT_EQ(notes.size(), 300u);
    // All 300 notes must equal the first. Pages read from two different commits would show two
    // generation numbers.
    EXPECT_EQ(notes, std::vector<std::string>(300, notes[0])) << "one commit, whole";
    EXPECT_NE(notes[0], Contents.Notes[0].second) << "with the commit made before the export";
    EXPECT_TRUE(notes[0].starts_with("{\\rtf1 generation ")) << notes[0];
    EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
    fs::remove(At("My Lib.wvpk"));
  }
}

// A library written earlier, its notes being changed when its writer was killed: the database
// and the journal SQLite rolls back into it when it is next opened.
void WriteInterruptedDatabase(const TLibraryContents& contents, const fs::path& scratch,
                              const fs::path& database) {
  test::WriteLibrary(scratch, contents);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
  // A small cache makes SQLite write changed pages into the database before the commit.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA cache_size = 2; BEGIN; "
                         "UPDATE note_content SET content = 'changed';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Both files are copied while the transaction is open, which gives the pair a killed writer
  // would leave. The rollback must come after that, as it deletes the journal; it only tidies up
  // the scratch database.
  fs::copy_file(scratch, database);
  fs::copy_file(scratch.string() + "-journal", database.string() + "-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

TEST_F(ExportTest, AnEarlierCopysJournalStaysWithItsCopy) {
  // The earlier library was this one with other notes.
  Contents.Notes.clear();
  TLibraryContents old = Contents;
  for (int i = 0; i < 300; ++i) {
    old.Notes.push_back({i, "{\\rtf1 old note " + std::string(400, 'o') + "}"});
    // Old and new notes have the same lengths, so pages of the one database could fit into the
    // other with its structure intact. Comparing the texts is what would reveal a mixture.
    Contents.Notes.push_back({i, "{\\rtf1 new note " + std::string(400, 'n') + "}"});
  }
  // The journal lies beside the very name the new copy is to bear. If it stayed there, SQLite
  // could roll the old pages back into the new copy, and the earlier copy would keep its half-made
  // change.
  WriteInterruptedDatabase(old, At("old.qzl"), At("My Lib.wvdt"));
  ASSERT_TRUE(fs::exists(At("My Lib.wvdt-journal")));
  WriteLibrary();
  Export();
  EXPECT_EQ(test::QueryColumn(At("kept.wvdt"), "PRAGMA integrity_check"),
            (std::vector<std::string>{"ok"}));
  EXPECT_EQ(Notes(At("kept.wvdt")), SourceNotes()) << "nothing of the earlier copy came in";
  // The earlier copy moved with its journal and reads as it was before its change.
  EXPECT_FALSE(fs::exists(At("My Lib.wvdt-journal")));
  // SQLite looks for a journal under the database's name with "-journal" added, so it has to take
  // the same rotation number as its copy.
  EXPECT_TRUE(fs::exists(At("My Lib_0.wvdt-journal")));
  test::RunSql(At("My Lib_0.wvdt"), "PRAGMA quick_check");  // rolls the journal back
  std::vector<std::string> oldNotes;
  for (const auto& [item, content] : old.Notes) oldNotes.push_back(content);
  EXPECT_EQ(Notes(At("My Lib_0.wvdt")), oldNotes);
  ExpectNoIntermediates();
}

TEST_F(ExportTest, WorkFoldersOfKilledExportsAreRemovedAndHeldOnesKept) {
  WriteLibrary();
  auto workFolder = [this](const std::string& digits) {
    const fs::path folder = Root() / (std::string(kWorkFolderPrefix) + digits);
    fs::create_directories(folder / "My Lib.files");
    qz::test::WriteFileBytes(folder / "My Lib.wvdt", "half a copy");
    qz::test::WriteFileBytes(folder / "My Lib.files" / "1.dat", "attachment");
    return folder;
  };
  const fs::path abandoned = workFolder("0123456789abcdef");
  const fs::path alsoAbandoned = workFolder("00000000000000ff");
  const fs::path held = workFolder("fedcba9876543210");
  const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // flock belongs to the opened file description and not to the process. The export opens the
  // folder itself and meets this lock as it would that of another program.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  // Names of another pattern, and a link with a work folder's name, are no work folders.
  const fs::path other = Root() / ".qzexport-notours";
  fs::create_directories(other);
  // The link bears a proper work folder name and leads to a folder with a file in it. Both must be
  // there afterwards: the link is not taken for an abandoned folder, and nothing is deleted
  // through it.
  fs::create_directory_symlink(Root() / "elsewhere", Root() / ".qzexport-1111111111111111");

  Export();
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_FALSE(fs::exists(alsoAbandoned));
  EXPECT_EQ(Read(held / "My Lib.wvdt"), "half a copy") << "a running export's folder stays";
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::is_symlink(Root() / ".qzexport-1111111111111111"));
  EXPECT_EQ(Read(Root() / "elsewhere" / "linked.txt"), "linked file");
  EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
  ::close(lock);
}

TEST_F(ExportTest, AnExportHoldsItsWorkFolderWhileItRuns) {
  WriteLibrary();
  bool checked = false;
  Host.OnStep = [&](const TExportProgress& step) {
    // The notes give several steps, and the inner export must run only once. It reports to a host
    // of its own, so it does not come back into this callback.
    if (checked || step.Phase != TExportPhase::epNotes) return;
    checked = true;
    const std::vector<fs::path> folders = WorkFolders();
    ASSERT_EQ(folders.size(), 1u);
    const int fd = ::open(folders[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The folder is opened anew, so the attempt conflicts with the export's lock although both are
    // in one process.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the folder is locked";
    ::close(fd);
    // Another export of the library meanwhile leaves this one's folder alone.
    TTestHost other;
    TdmMain dataModule;
    TExportContext context{other, Processes, SysPathToWide(At("packer.sh").string()), nullptr};
    // A whole export runs here while the outer one has its notes half done. It uses the packer
    // script the outer Export has already written and finishes first, so its package takes the
    // name "My Lib.wvpk" and the outer export later finds that name in use.
    ExportLibrary(dataModule, SysPathToWide(Library().string()), context);
    // Exactly the outer folder is left: the inner export removed its own and did not take the
    // locked one for abandoned.
    EXPECT_EQ(WorkFolders(), folders);
  };
  Export();
  EXPECT_TRUE(checked);
  // The later package moved the earlier one aside.
  EXPECT_EQ(Read(At("My Lib.wvpk")), "package");
  EXPECT_EQ(Read(At("My Lib_0.wvpk")), "package");
  EXPECT_EQ(Notes(At("kept.wvdt")), SourceNotes());
  ExpectNoIntermediates();
}

// The text of the first column of rows made by DatabaseContents.
std::vector<std::string> QueryColumnOf(const std::vector<std::string>& rows) {
  std::vector<std::string> values;
  for (const std::string& row : rows) {
    const size_t colon = row.find(':');
    // The value lies between the first colon and the first bar after the type: in "3:typed|" the
    // colon is at 1 and the bar at 7, so 7 - 1 - 1 = 5 characters are taken. This holds for values
    // without a bar, such as the table names it is used for.
    values.push_back(row.substr(colon + 1, row.find('|') - colon - 1));
  }
  return values;
}

// Everything a reader of a database sees: the schema, each table's rows in rowid order with each
// value's type, and the header settings that travel with a copy.
std::map<std::string, std::vector<std::string>> DatabaseContents(const fs::path& file) {
  std::map<std::string, std::vector<std::string>> contents;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    // A failed open can still hand out a connection, which has to be released.
    sqlite3_close(db);
    return contents;
  }
  auto rows = [db](const std::string& sql) {
    std::vector<std::string> result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
      return result;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // SQLite gives a null pointer both for NULL and for a blob of no length, hence the empty
        // string in its place below. The length comes from SQLite, so zero bytes within a value
        // are kept.
        const void* bytes = sqlite3_column_blob(stmt, i);
        row += std::to_string(sqlite3_column_type(stmt, i)) + ":" +
               std::string(bytes ? static_cast<const char*>(bytes) : "",
                           static_cast<size_t>(sqlite3_column_bytes(stmt, i))) +
               "|";
      }
      result.push_back(row);
    }
    sqlite3_finalize(stmt);
    return result;
  };
  contents["schema"] = rows("select type, name, tbl_name, sql from sqlite_master order by name");
  for (const char* pragma :
       {"user_version", "application_id", "page_size", "auto_vacuum", "encoding"}) {
    // The setting's name is put before its value, so a failed comparison tells which one differs.
    contents["pragmas"].push_back(pragma + rows(std::string("PRAGMA ") + pragma)[0]);
  }
  for (const std::string& table : QueryColumnOf(rows("select name from sqlite_master where "
                                                     "type = 'table' order by name"))) {
    // The rowid is read as well, so rows that were renumbered while the copy was written would
    // show even with all other columns equal.
    contents["table " + table] = rows("select rowid, * from \"" + table + "\" order by rowid");
  }
  sqlite3_close(db);
  return contents;
}

TEST_F(ExportTest, TheCopyHoldsTheLibrarysSchemaAndRowsWithOnlyTheExportsChanges) {
  WriteLibrary();
  // The library gets things a hand-made copy could easily lose: header settings, an index, a view,
  // a trigger and columns of several types. The second row of "typed" holds values that SQLite
  // converts by the column's type, such as '1' to an integer and 4 to text. The deleted row leaves
  // a gap in "reference".
  test::RunSql(Library(),
               "PRAGMA user_version = 42; PRAGMA application_id = 1234;"
               "CREATE INDEX note_item ON note_content(item_id);"
               "CREATE VIEW titles AS SELECT title FROM reference;"
               "CREATE TRIGGER kept AFTER INSERT ON reference BEGIN SELECT 1; END;"
               "CREATE TABLE typed(i INTEGER, r REAL, t TEXT, b BLOB, n);"
               "INSERT INTO typed VALUES (1, 2.5, 'text', X'00FF', NULL), ('1', 3, 4, 'b', 5);"
               "DELETE FROM reference WHERE id = 1;");
  // What the export should make of it, done by hand on another copy.
  fs::copy_file(Library(), At("expected.db"));
  // Row 2 is the plain text note of item 11, the one row the converter below changes. Joining
  // strings in SQL gives text, so the cast is needed to match the blob the export stores.
  std::string changes =
      "UPDATE note_content SET content = CAST('{\\rtf1 ' || content || '}' AS "
      "BLOB) WHERE rowid = 2;";
  for (std::string_view table : kDroppedTables) changes += "DROP TABLE " + std::string(table) + ";";
  test::RunSql(At("expected.db"), changes);

  Host.Converter = [](std::string_view content, RawByteString& rtf) {
    if (DetectNoteForm(content) != TNoteForm::nfText) return ConvertNoteToRtf(content, rtf);
    rtf = "{\\rtf1 " + std::string(content) + "}";
    return true;
  };
  Export();
  const auto expected = DatabaseContents(At("expected.db"));
  const auto copy = DatabaseContents(At("kept.wvdt"));
  EXPECT_EQ(copy, expected);
  // The comparison would also hold if both sides had lost the table; this and the row count make
  // sure the compared data is really there.
  EXPECT_EQ(copy.count("table typed"), 1u);
  EXPECT_EQ(copy.at("table note_content").size(), 5u);
}

// Writes the seeds of fuzz/corpus/LibraryFileFuzz with the tests' library writer. Run it by hand
// after a change of what the export reads:
//   qz_tool_export_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeeds'
TEST(LibraryFuzzSeedsTest, DISABLED_WriteFuzzSeeds) {
  // The seeds go into the source tree and replace those there. The test is disabled so that an
  // ordinary run does not touch the tree.
  const fs::path corpus = fs::path(QZ_SOURCE_DIR) / "fuzz" / "corpus" / "LibraryFileFuzz";
  fs::create_directories(corpus);
  qz::test::TempDir dir;
  auto library = [&](const TLibraryContents& contents) {
    const fs::path file = dir.Path() / "seed.qzl";
    fs::remove(file);
    test::WriteLibrary(file, contents);
    return qz::test::ReadFileBytes(file);
  };
  TLibraryContents contents;
  // 512 bytes is the smallest page SQLite allows, which keeps the seeds short.
  contents.PageSize = 512;
  contents.SyncTables = false;
  contents.Settings["attach_dir"] = "Attach";
  contents.Resources = {{1, 4, "<AttachFilePath>\\paper.pdf"},
                        {2, 18, "/nowhere/linked.txt"},
                        {3, 7, "other"},
                        {4, 4, "<AttachFilePath>\\..\\outside.txt"}};
  contents.Notes = {
      {10, "{\\rtf1 note}"}, {11, "plain text"}, {12, "\x05\x00\x01\xFF"s}, {13, "NULL"}};
  const std::string plain = library(contents);
  // The first byte chooses the storage (see the fuzz target): 0 plain, 1 substituted.
  qz::test::WriteFileBytes(corpus / "plain-library", "\0"s + plain);
  qz::test::WriteFileBytes(corpus / "substituted-library", "\1"s + plain);
  // 1500 bytes are two whole pages of 512 and 476 bytes of a third, so the header is complete and
  // the cut falls inside a page.
  qz::test::WriteFileBytes(corpus / "truncated-library", "\0"s + plain.substr(0, 1500));
  TLibraryContents noDbVer = contents;
  noDbVer.Settings.erase("dbver");
  qz::test::WriteFileBytes(corpus / "no-dbver", "\0"s + library(noDbVer));
  qz::test::WriteFileBytes(corpus / "not-sqlite", "\0not a library at all"s);
  // This is the storage byte followed by the 16 bytes every SQLite file begins with, the last of
  // them zero: 17 bytes, and nothing of a database after them.
  qz::test::WriteFileBytes(corpus / "substituted-header-only", "\1SQLite format 3\0"s);
}

}  // namespace
}  // namespace qz::tools::qzexport
