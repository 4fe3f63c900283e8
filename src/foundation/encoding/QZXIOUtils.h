// Whole-file reading and writing: text files in whatever encoding an editor left them, and the
// data files the system shares with the main application, as bytes, UTF-16 or UTF-8, each with
// optional encryption (see QZXCrypters.h).
#pragma once

#include <cstdint>
#include <string_view>

#include <string>
#include <string_view>

#include "base/QZXBase.h"
#include "base/QZXClasses.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------------------------

enum class TTextFileEncoding {
  tfeAnsi,  // bytes in the system ANSI code page (GetSystemAnsiCodePage)
  tfeUtf16LE,
  tfeUtf16BE,
  tfeUtf8,
};

// True for a stream that begins with the UTF-8 byte-order mark, or whose first 64 KiB hold a
// non-ASCII byte and only well-formed UTF-8 sequences (a sequence cut by the end of the window
// at the end of the window, but not at the end of the stream, counts as well-formed). Pure ASCII is
// not UTF-8 here. Reads from the start of the stream; the position afterwards is not defined.
bool IsUTF8Stream(TStream& stream);

// A byte-order mark or zero bytes tell UTF-16 (in streams of even size only), else IsUTF8Stream
// tells UTF-8, else the text is ANSI.
TTextFileEncoding DetectStreamEncoding(TStream& stream);
// tfeAnsi for a file that is missing or cannot be read.
TTextFileEncoding DetectFileEncoding(WideStringView fileName);

// Loads the whole file as text of the encoding: a leading byte-order mark is dropped (unless it
// is all the file holds), ill-formed UTF-8 becomes U+FFFD. False, with empty Text, when the file
// cannot be read; an empty file is empty text. Raises nothing.
bool LoadTextFileAs(WideStringView fileName, TTextFileEncoding encoding, WideString& text);
// LoadTextFileAs with the encoding that DetectFileEncoding finds.
bool LoadTextFile(WideStringView fileName, WideString& text);

// The decoders of LoadTextFileAs. Count is in UTF-16 units for the first two and in bytes for the
// third; a Count of 0 or less gives empty text. The big-endian decoder swaps every unit.
WideString UTF16LEToWide(const void* units, int32_t count);
WideString UTF16BEToWide(const void* units, int32_t count);
// Decodes standard UTF-8 (not the system's own form of UTF8ToWide): encoded surrogates are
// ill-formed. In the x86 add-in and report-sender builds any ill-formed or truncated sequence,
// and any four-byte sequence, makes the whole text empty instead.
WideString UTF8BOMToWide(const void* bytes, int32_t count);

// ---------------------------------------------------------------------------------------------
// Data files
// ---------------------------------------------------------------------------------------------

// Raised when a data file does not decrypt. The message is "Config file broken:\r\n\r\n%s\r\n\r\n
// you need to reinstall" (translated) with the file name as the caller gave it.
QZ_DECLARE_EXCEPTION(EDecodeFileError, Exception);
// That message, of every data file that cannot be read: "Config file broken:\r\n\r\n%s\r\n\r\n
// you need to reinstall" (translated) with fileName in place of %s.
WideString ConfigFileBrokenMessage(WideStringView fileName);
// Raises it as E: EDecodeFileError, or Exception where a general error is the rule.
template <class E = EDecodeFileError>
[[noreturn]] void RaiseConfigFileBroken(WideStringView fileName) {
  throw E(ConfigFileBrokenMessage(fileName));
}

// The loaders answer false, raising nothing and leaving the output as it was, when the file
// cannot be read, with errno telling why; a file that does not decrypt raises EDecodeFileError
// and also leaves the output as it was. An empty file is an empty plaintext. Files of 2 GiB and
// more are not read (EFBIG).
bool LoadFileBytes(WideStringView fileName, RawByteString& bytes, bool decrypt);
// The file holds UTF-16LE units (an odd last byte is ignored), no byte-order mark handling.
bool LoadWideFile(WideStringView fileName, WideString& text, bool decrypt);
// LoadFileBytes, then UTF8ToWide; a UTF-8 byte-order mark stays in the text.
bool LoadUTF8File(WideStringView fileName, WideString& text, bool decrypt);

// The savers write a new file beside the target, flush it and rename it over the target, so the
// target is always either the old file or the whole new one. False when the file cannot be
// written (the old file then stays as it was), also for a target that is read-only, with errno
// telling why (EACCES for a read-only target). The file is saved readable and writable by its
// owner alone (0600), whatever mode an older file had; the temporary file is so from its start.
// A symbolic link at the name is written through, as the kernel would follow it in a shared
// folder (sticky and writable by all, as /tmp): there a link that neither the saver nor the
// folder's owner owns is refused with EACCES, and what it points at stays as it was.
//
// The temporary file is named ".qzsave-" + 16 hexadecimal digits + ".tmp" and stays locked
// (flock) by its writer until it has the target's name. A save or load clears its folder of such
// files that nobody holds, the leftovers of saves that were killed; each folder at most once a
// minute, so that loading every file of a folder stays linear.
bool SaveFileBytes(WideStringView fileName, std::string_view bytes, bool encrypt);
bool SaveWideFile(WideStringView fileName, WideStringView text, bool encrypt);
// SaveFileBytes of WideToUTF8(Text), without a byte-order mark.
bool SaveUTF8File(WideStringView fileName, WideStringView text, bool encrypt);

// Saves a document of the user's as the savers above save a data file (whole or not at all, the
// same temporary file, links and refusals), but not private: documents are shared as their
// owner chose. A document that exists keeps its mode (and its group, where the user may give
// it); a new one is made as the file-creation mask makes any new file of the user's (0666 less
// the mask). Settings and data files are saved with the savers above and stay private.
bool SaveDocumentFile(WideStringView fileName, std::string_view bytes);

// Held from its making to its end: the lock across processes that guards the changes of a file,
// so that programs that each re-read, change and save one file lose none of each other's
// changes. It is a lock (flock) on a file beside the guarded one, its name with ".lock" added,
// made readable and writable by the user alone and never reached through a link. Where that
// file cannot be made (no folder yet) or the file system has no locks, nothing is held and the
// change goes on unguarded: a save is still whole.
class TFileChangeLock {
 public:
  explicit TFileChangeLock(WideStringView fileName);
  ~TFileChangeLock();
  TFileChangeLock(const TFileChangeLock&) = delete;
  TFileChangeLock& operator=(const TFileChangeLock&) = delete;

  // False when the lock file could not be made; a file system without locks still counts as
  // opened, since only the guard against a second program is lost there.
  bool Opened() const noexcept { return FHandle >= 0; }

 private:
  int FHandle = -1;
};

// Removes from Folder what runs of this user that ended without finishing left behind: entries
// whose names Matches accepts, regular files (or folders, when Folders) of this user that nobody
// holds locked. A run takes its lock (flock) on its file or folder before it puts anything in it
// and keeps it until the entry has its final name or is gone. An entry is removed only while its
// name still is the entry found free; no link is followed.
void RemoveUnlockedLeftovers(const std::string& folder, bool (*matches)(std::string_view name),
                             bool folders);

// Forgets which folders were cleared of leftovers lately, so that the next save or load in any
// folder clears it again (tests only).
void ResetSaveTempSweeps();

}  // namespace qz
