// The export of one library file P (extension ".qzl") into the input of another product's
// packing step: a plain SQLite copy "P.wvdt" whose notes are RTF and whose synchronisation and
// deletion-tracking tables are dropped, and a folder "P.files" with one file "<id>.dat" per
// attachment; the packer then makes "P.wvpk" from them.
//
// An export works in a folder of its own beside the library (uExportWork.h): it copies the
// library there, makes every change to that working copy in one transaction, writes the copy
// "P.wvdt" afresh from it (so no page of a dropped table survives), and has the packer make the
// package there from the copy and "P.files". Only a complete package takes the name "P.wvpk";
// the work folder then goes. A failed or killed export leaves every name beside the library as
// it was.
//
// The working copy holds what SQLite reads from the library: it is copied through SQLite in one
// read transaction, with the commits that the library's write-ahead log still holds, without
// the changes of a transaction that a killed writer left in its journal, and one committed
// state while another program writes the library. A byte-substituted library, which SQLite
// cannot read, is copied byte by byte and undone in the copy.
//
// Earlier outputs are kept: when the package is complete, an existing "P.wvdt" (with the files
// SQLite keeps beside it), "P.files" or "P.wvpk" moves to the first free rotation name
// "P_<n>.wvdt", "P_<n>.files" or "P_<n>.wvpk", n = 0 to 9999. The package takes its name
// without ever replacing one that another export put there meanwhile; with every rotation name
// taken the export refuses. The package has the mode a new file of the user's takes, as its
// attachment folder inside has that of a new folder; the work folder stays private.
//
// The library is outside input and is not written: its header is checked before anything is
// touched, and every change is made to the copy. Only a journal that a killed writer left is
// rolled back into it, as SQLite does for whatever opens it next. A library that cannot be
// exported raises ELibraryFileError or EExportError with a message naming the file; the work
// folder is removed then.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/QZXBase.h"
#include "platform/Processes.h"
#include "tools/export/uScrambledFile.h"
#include "tools/export/udmMain.h"

namespace qz::tools::qzexport {

// An export that failed after the library was found sound: the copy, the packer, the files.
QZ_DECLARE_EXCEPTION(EExportError, Exception);

// The tables dropped from the copy, in this order.
inline constexpr std::string_view kDroppedTables[] = {
    "changedlist",
    "changedlistmirror",
    "changedlistserver",
    "dbstrings",
    "del_category",
    "del_note",
    "del_note_content",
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
    "uploadlist",
};

// The placeholder for the attachment folder at the start of an attachment's path.
inline constexpr char16_t kAttachFilePath[] = u"<AttachFilePath>";
// The packer beside the program when none is set.
inline constexpr char16_t kDefaultPackerName[] = u"pack_wvpk.sh";
// Rotation names run from 0 to this number.
inline constexpr int kLastRotation = 9999;
// The working copy of the library in the work folder.
inline constexpr char16_t kWorkLibraryName[] = u"library.work";

// The names derived from a library path P.
struct TExportNames {
  WideString Library;      // P
  WideString Copy;         // P with ".wvdt"
  WideString Package;      // P with ".wvpk"
  WideString Attachments;  // P with ".files"
  WideString Base;         // P without its extension: what the packer receives
};
// P dequoted, with the extension replaced (or appended when P has none).
TExportNames DeriveExportNames(WideStringView path);
// P with the extension "_" + n + Ext (Ext with its dot).
WideString RotationName(WideStringView path, int n, WideStringView ext);
// A path that begins with a double quote, taken out of its quotes (doubled quotes become one);
// any other path as it is.
WideString DequotePath(WideStringView path);

// Moves File to the first rotation name of Path with Ext that is free; true when it moved, else
// false with errno telling why (EEXIST: every name is taken). A name taken meanwhile by another
// process is never overwritten.
bool MoveToFreeRotationName(const WideString& file, WideStringView path, WideStringView ext);
// Deletes Folder with everything in it (links are removed, never followed).
bool DeleteDirTree(const WideString& folder);

// Where an export has got to, for the progress display.
enum class TExportPhase {
  epCopy,         // the library copied to the work folder (and its substitution undone)
  epOpen,         // the copy opened and found sound
  epAttachments,  // one attachment row handled (Done of Total)
  epNotes,        // one note handled (Done of Total)
  epDropTables,   // one table dropped (Done of Total)
  epVacuum,       // the copy written from the changed working copy
  epPacking,      // the packer is started: it may take long, and nothing steps meanwhile
  epPack,         // the packer has ended
  epDone,         // intermediates removed; the package is there
};
struct TExportProgress {
  TExportPhase Phase;
  int64_t Done = 0;
  int64_t Total = 0;
};

// The export procedure's view of its front end.
class IExportHost {
 public:
  virtual ~IExportHost() = default;
  // The RTF of a stored note: true with Rtf set; false when the note's form cannot be converted
  // (whatever is in Rtf then is not used).
  virtual bool ConvertNote(std::string_view content, RawByteString& rtf) = 0;
  virtual void StepProgress(const TExportProgress& progress) = 0;
  // The finished package, to be shown to the user.
  virtual void ShowPackage(const WideString& package) = 0;
};

struct TExportContext {
  IExportHost& Host;
  platform::IProcesses& Processes;
  // The packer program, started as {Packer, P without extension}.
  WideString Packer;
  // The table that undoes the substitution of stored libraries; nullptr refuses them.
  const TByteTable* SubstitutionTable = nullptr;
};

// Starts the argument vector and waits for it without a time-out; its exit code, or -1 when it
// cannot be started.
int RunAndWait(platform::IProcesses& processes, const std::vector<WideString>& argv);

// Exports the library at Path (see the top of this file). Raises when the export fails; a
// failed packer (it cannot start, ends with a non-zero code or leaves no package) fails it too.
// Statements that fail while tables are dropped are logged and skipped; a note that cannot be
// converted is left as it was and logged.
void ExportLibrary(TdmMain& dataModule, WideStringView path, TExportContext& context);

}  // namespace qz::tools::qzexport
