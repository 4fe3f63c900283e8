// The file-system layer under every data file: file streams opened by UTF-16 names, the folders
// of the running module and of the user, the parts of a path, existence tests, deletion, folder
// creation and a file's last-write time.
//
// Names are UTF-16 in memory and UTF-8 on the file system (see WideToSysPath). Folders that the
// system returns end with "/"; the pure path helpers split at "\" as well as "/", so names copied
// from Windows files still split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"
#include "foundation/text/WideStrings.h"
#include "base/QZXSysPath.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// File streams
// ---------------------------------------------------------------------------------------------

// Open modes of the platform's file stream: one access value, or fmCreate, combined with one
// sharing value. Sharing is kept among the processes of this system with advisory locks:
// fmShareCompat and fmShareExclusive lock the file exclusively, fmShareDenyWrite shares it with
// other readers that deny writing, fmShareDenyNone takes no lock.
constexpr uint32_t fmCreate = 0xFF00;  // create, or empty an existing file
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareCompat = 0x0000;
constexpr uint32_t fmShareExclusive = 0x0010;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmShareDenyRead = 0x0030;
constexpr uint32_t fmShareDenyNone = 0x0040;
// This system's own additions.
constexpr uint32_t fmOpenOrCreate = 0x10000;   // open, creating a missing file; never empties one
constexpr uint32_t fmNoFollowLinks = 0x20000;  // refuse a symbolic link in place of the file

QZ_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
QZ_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);    // "Cannot open file "%s". %s"
QZ_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);  // "Cannot create file "%s". %s"

// The platform's file stream: a file of the operating system, closed when the stream goes.
class TFileStream : public TStream {
 public:
  // Opens or creates FileName with Mode; Rights are the permission bits of a new file. Failure
  // raises EFOpenError or EFCreateError.
  TFileStream(const WideString& fileName, uint32_t mode, uint32_t rights = 0666);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const WideString& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

 protected:
  TFileStream() = default;
  // Opens the file into FHandle; answers 0 or the operating system's error number.
  int Open(const WideString& fileName, uint32_t mode, uint32_t rights);

  int FHandle = -1;
  WideString FFileName;
};

class TWideFileStream : public TFileStream {
 public:
  TWideFileStream(const WideString& fileName, uint32_t mode, uint32_t rights = 0666)
      : TFileStream(fileName, mode, rights) {}
  // Opens an existing file for reading and writing without sharing, or creates a missing one.
  explicit TWideFileStream(const WideString& fileName)
      : TFileStream(fileName, fmOpenReadWrite | fmOpenOrCreate) {}
};

// A file stream that never raises for a file that cannot be opened: HandleValid tells. Reads
// and writes of a stream that is not valid do nothing.
class TSilentWideFileStream : public TFileStream {
 public:
  TSilentWideFileStream(const WideString& fileName, uint32_t mode, uint32_t rights = 0666);
  // Opens an existing file for reading and writing without sharing, or creates a missing one.
  explicit TSilentWideFileStream(const WideString& fileName);

  bool HandleValid() const { return FHandleValid; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

 private:
  bool FHandleValid = false;
};

// ---------------------------------------------------------------------------------------------
// Names on the file system
// ---------------------------------------------------------------------------------------------

// The operating system's text for an error number (errno).
WideString SysErrorMessage(int error);
// The messages of a file that cannot be opened or created, naming the file and the operating
// system's reason: "Cannot open file "%s". %s" and "Cannot create file "%s". %s" (translated).
// The file streams raise them; so does whatever reads or writes a whole file and must raise.
WideString FileOpenErrorMessage(WideStringView fileName, int error);
WideString FileCreateErrorMessage(WideStringView fileName, int error);
// Raises EFCreateError "Cannot create file "%s". %s" (translated) with the file name and the
// text of the error number.
[[noreturn]] void RaiseFileCreateError(WideStringView fileName, int error);

// ---------------------------------------------------------------------------------------------
// Folders of the module and of the user (each ends with "/")
// ---------------------------------------------------------------------------------------------

// The running module: the shared library when the code runs inside one, else the program.
WideString GetThisModuleFileName();
WideString GetThisModuleFolder();
// True when the running module is a shared library loaded by another program.
bool ThisModuleIsLibrary();

// The user's private temporary folder (mode 0700); empty when there is none.
WideString GetTempFolder();

constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
// The special folder, created when missing; empty for an unknown identifier or when the user's
// folders cannot be found.
WideString GetSpecialFolderPath(int csidl);
WideString GetAppDataFolder();   // CSIDL_APPDATA
WideString GetPersonalFolder();  // CSIDL_PERSONAL

// ---------------------------------------------------------------------------------------------
// Parts of a path ("\" and "/" both separate)
// ---------------------------------------------------------------------------------------------

WideString WideExtractFilePath(WideStringView s);      // up to and including the last separator
WideString WideExtractFileName(WideStringView s);      // after the last separator
WideString WideExtractFileExt(WideStringView s);       // from the last "." of the file name
WideString WideExtractFileBaseName(WideStringView s);  // file name without extension
WideString WideChangeFileExt(WideStringView s, WideStringView ext);
WideString WideExcludeTrailingPathDelimiter(WideStringView s);
WideString WideIncludeTrailingPathDelimiter(WideStringView s);  // appends "/" when needed

// ---------------------------------------------------------------------------------------------
// Existence, deletion, creation, times
// ---------------------------------------------------------------------------------------------

bool WideFileExists(const WideString& s);        // a file that is not a folder (links followed)
bool WideFileExistsByFind(const WideString& s);  // a match of a name or mask that is no folder
bool WideDirectoryExists(const WideString& s);   // links followed
bool WideDeleteFile(const WideString& s);
// Folders are created for the user alone (0700): the system makes them only for its per-user
// data. A folder that exists keeps its mode.
bool WideCreateDir(const WideString& s);
// Creates S and every missing parent; an empty S raises EInOutError "Unable to create
// directory". Answers whether the folder exists afterwards.
bool WideForceDirectories(const WideString& s);
// The mode that a new file of the user's takes, as a document saved anew is made: 0666 less the
// process's file-creation mask. For a file that a helper made private and that is handed on.
uint32_t NewUserFileMode();

// What a folder search reports about one entry.
struct TWideFindData {
  WideString FileName;  // without folder
  bool Directory = false;
  bool Hidden = false;  // the name begins with "."
  int64_t Size = 0;
  TDateTime LastWriteTime = 0;  // local time
};
// The first match of a name or mask ("*" and "?" in the file-name part); false when none.
bool GetWideFindData(const WideString& s, TWideFindData& data);
// The last-write time of an existing file in local time, milliseconds kept; 0 when missing.
TDateTime GetFileWriteTime(const WideString& s);

// ---------------------------------------------------------------------------------------------
// Functions of the tools' builds
// ---------------------------------------------------------------------------------------------

// S without its trailing units that are U+0000..U+0020 or equal to Ch.
WideString WideTrimRightChar(WideStringView s, WideChar ch);
// Replaces LF, CR, '"', '*', '.', '/', ':', '<', '>', '?', '\' and '|' by Replacement, then
// trims trailing Replacement characters and blanks.
WideString SanitizeFileName(WideStringView s, WideChar replacement);

// Copies the file with its permission bits and last-write time. The copy is written beside Dest
// and renamed over it, so a failed copy leaves Dest as it was. Without Overwrite an existing
// Dest makes it fail.
bool WideCopyFile(const WideString& source, const WideString& dest, bool overwrite);
bool WideRemoveDir(const WideString& s);  // an empty folder
// Appends the names (or full paths) of Folder's sub-folders, hidden ones skipped; false when the
// folder cannot be read.
bool WideListSubFolders(const WideString& folder, TWideStringList& list, bool fullPath);
// Appends every file of Folder matching Mask, hidden files skipped; true when one was added.
bool WideListFiles(const WideString& folder, const WideString& mask, TWideStringList& list,
                   bool fullPath);
// Copies Source's sub-folders recursively and then its files into Dest (created when missing),
// overwriting files; false at the first failure. The folders it creates are private (0700), as
// WideCreateDir makes them. Symbolic links inside Source are copied as
// links and never followed; links inside Dest are replaced, never written through.
bool WideCopyFolder(const WideString& source, const WideString& dest);
// Deletes S with everything in it; true when S does not exist afterwards. Symbolic links are
// removed as links, never followed (S itself included).
bool WideDeleteFolder(const WideString& s);

}  // namespace qz
